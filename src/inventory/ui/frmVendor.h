#pragma once

#include "inventory/InventoryEntry.h"
#include "windows/RecordForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QWidget;

// "Vendor Details": the firms the café buys from, with three phone numbers each typed as
// area code and number, and the hardware and software bought from the shown vendor in two
// grids.
class frmVendor : public RecordForm
{
    Q_OBJECT
public:
    explicit frmVendor(QWidget* parent = nullptr);

protected:
    void MoveComplete(bool hasRow) override;
    void BeforeSave() override;
    void LayoutGrids(const QSize& inner) override;

private:
    void buildControls();

    QLineEdit* Text1[11] = {}; // 2 (the address) is the plain text box below
    QPlainTextEdit* txtAddress = nullptr;
    QTableView* grdDataGrid = nullptr;
    QTableView* DataGrid1 = nullptr;
    QWidget* m_gridFrames[2] = {};
    PhoneParts m_shown[3];
};
