#pragma once

#include "inventory/ui/PurchaseItemForm.h"

// "Software Details": the café's software titles with category, vendor, licence, version,
// units, unit cost, design and purchase dates, and the stations each is installed on.
class frmSoftware : public PurchaseItemForm
{
    Q_OBJECT
public:
    explicit frmSoftware(QWidget* parent = nullptr);
};
