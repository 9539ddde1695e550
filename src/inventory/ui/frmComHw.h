#pragma once

#include "inventory/ui/InstallationForm.h"

// "Hardware Installation": which hardware items are installed on which stations.
class frmComHw : public InstallationForm
{
    Q_OBJECT
public:
    explicit frmComHw(QWidget* parent = nullptr);
};
