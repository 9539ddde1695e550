/*
 * Builds the hardware record form. hardwareDefinition gives RecordForm the Hardware table, its
 * HardNo key and the ordered select that fills the form. hardwareItem tells PurchaseItemForm five
 * things: the column of the typed warranty date, the column of the purchase date, the HWEPeriod
 * option, the CompHard install table and that table's grid captions. The constructor places each
 * caption with its control in two columns of five rows. It then adds the marks and the install
 * grid, and calls Load last, once every control exists.
 */
#include "inventory/ui/frmHardware.h"

#include "inventory/ui/InventoryControls.h"

#include <QLabel>

namespace {
RecordForm::Definition hardwareDefinition()
{
    RecordForm::Definition d;
    d.name = QStringLiteral("frmHardware");
    d.caption = QStringLiteral("Hardware Details");
    d.table = QStringLiteral("Hardware");
    d.keyColumn = QStringLiteral("HardNo");
    d.select = QStringLiteral("SELECT HardNo,HName,HCat,HVNo,HUnit,HUCost,HPDate,HWEDate,OLog "
                              "FROM Hardware ORDER BY HardNo");
    // Sizes and positions are in twips; the form is kept to at least 7185 by 4725 of them.
    d.minimumTwips = QSize(7185, 4725);
    d.gridMarginTwips = 270;
    d.closeIsDefault = false;
    return d;
}

PurchaseItemForm::Item hardwareItem()
{
    PurchaseItemForm::Item i;
    i.source = QStringLiteral("frmHardware");
    i.lookupError = 609;
    i.lookupErrorText = QStringLiteral("Neither category or vendor ID can obtain empty value.");
    i.typedDateColumn = QStringLiteral("HWEDate");
    i.typedDateCaption = QStringLiteral("warranty expiry date");
    i.boughtDateColumn = QStringLiteral("HPDate");
    i.addDaysOption = QStringLiteral("HWEPeriod");
    i.installTable = QStringLiteral("CompHard");
    i.installCaptions = {QStringLiteral("Computer ID"), QStringLiteral("Hardware ID"),
                         QStringLiteral("Install Date"), QStringLiteral("Last Operator")};
    return i;
}
} // namespace

frmHardware::frmHardware(QWidget* parent)
    : PurchaseItemForm(hardwareDefinition(), hardwareItem(), parent)
{
    using F = FieldBinder::Kind;
    // Rows are 375 twips apart. Text boxes sit 15 twips above their row and lookup lists sit 30
    // above, so the name box starts at 600 beside its caption at 615.
    const int rows[] = {240, 615, 990, 1365, 1740};
    const int left = 195, field = 1755, right = 3945, value = 5190;

    MakeCaption(this, QStringLiteral("Hardware ID:"), left, rows[0]);
    keyLabel(0, field, rows[0], 1950);
    MakeCaption(this, QStringLiteral("Hardware Name:"), left, rows[1]);
    textBox(0, QStringLiteral("HName"), 50, field, rows[1] - 15, 1950);
    MakeCaption(this, QStringLiteral("Category:"), left, rows[2]);
    lookupList(0, QStringLiteral("HwCat"), QStringLiteral("CName"), QStringLiteral("HCat"), F::Text,
               field, rows[2] - 30, 1950);
    MakeCaption(this, QStringLiteral("Vendor ID:"), left, rows[3]);
    lookupList(1, QStringLiteral("Vendor"), QStringLiteral("VenNo"), QStringLiteral("HVNo"),
               F::Integer, field, rows[3] - 30, 1950);
    MakeCaption(this, QStringLiteral("Warranty Exp. Date:"), left, rows[4], 1500);
    dateBoxes(3, field, rows[4] - 15);

    MakeCaption(this, QStringLiteral("Purchase Date:"), right, rows[0]);
    boughtDateLabel(2, value, rows[0], 1725);
    MakeCaption(this, QStringLiteral("Unit:"), right, rows[1]);
    unitBox(1, QStringLiteral("HUnit"), value, rows[1] - 15, 900);
    MakeCaption(this, QStringLiteral("Unit Cost:"), right, rows[2]);
    unitCostBox(1, 2, QStringLiteral("HUCost"), value, rows[2] - 15, 1725);
    MakeCaption(this, QStringLiteral("Total Amount:"), right, rows[3]);
    totalLabel(0, 3, value, rows[3], 1725);
    MakeCaption(this, QStringLiteral("Last Operator:"), right, rows[4]);
    lastOperatorLabel(4, value, rows[4], 1725);

    // Marks beside the name, the category and the warranty date.
    const QPoint stars[] = {{3735, rows[1]}, {3735, rows[2]}, {90, rows[4]}};
    // The count matches the three points in stars, and each mark is named Label5_0 to Label5_2 in
    // that order.
    for (int i = 0; i < 3; ++i)
        MakeCaption(this, QStringLiteral("*"), stars[i].x(), stars[i].y(), 105)
            ->setObjectName(QStringLiteral("Label5_%1").arg(i));

    // The install grid starts at 135 twips from the left and at 2175 from the top, below the last
    // row at 1740; it is 6780 wide and 1470 high.
    installGrid(QStringLiteral("Hardware Installation"), 135, 2175, 6780, 1470);
    Load();
}
