#pragma once

#include "inventory/ui/PurchaseItemForm.h"

// "Hardware Details": the café's hardware items with category, vendor, units, unit cost,
// purchase and warranty expiry dates, and the stations each is installed on.
class frmHardware : public PurchaseItemForm
{
    Q_OBJECT
public:
    explicit frmHardware(QWidget* parent = nullptr);
};
