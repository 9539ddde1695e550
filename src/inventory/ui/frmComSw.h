#pragma once

#include "inventory/ui/InstallationForm.h"

// "Software Installation": which software titles are installed on which stations.
class frmComSw : public InstallationForm
{
    Q_OBJECT
public:
    explicit frmComSw(QWidget* parent = nullptr);
};
