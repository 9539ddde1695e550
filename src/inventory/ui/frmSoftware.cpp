/*
 * Builds the software record form in the same way as the hardware one. softwareDefinition names
 * the Software table, its SoftNo key and the select. softwareItem gives PurchaseItemForm the
 * design-date and purchase-date columns, the CompSoft install table and its captions, and sets no
 * days option. The constructor lays out six rows of captions and controls, adding a License lookup
 * and a Version box. It then adds four marks and an untitled install grid, and calls Load once all
 * of them exist.
 */
#include "inventory/ui/frmSoftware.h"

#include "inventory/ui/InventoryControls.h"

#include <QLabel>

namespace {
RecordForm::Definition softwareDefinition()
{
    RecordForm::Definition d;
    d.name = QStringLiteral("frmSoftware");
    d.caption = QStringLiteral("Software Details");
    d.table = QStringLiteral("Software");
    d.keyColumn = QStringLiteral("SoftNo");
    d.select = QStringLiteral("SELECT SoftNo,SName,SCat,SVNo,SLicense,SVer,SDDate,SPDate,SUnit,"
                              "SUCost,OLog FROM Software ORDER BY SoftNo");
    d.minimumTwips = QSize(7095, 5085);
    d.gridMarginTwips = 330;
    d.closeIsDefault = true;
    return d;
}

PurchaseItemForm::Item softwareItem()
{
    PurchaseItemForm::Item i;
    i.source = QStringLiteral("frmSoftware");
    i.lookupError = 610;
    i.lookupErrorText =
        QStringLiteral("Neither category or vendor ID or license can obtain empty value.");
    // The design date is the one typed into the date boxes; the purchase date is only shown, in a
    // label at the top right.
    i.typedDateColumn = QStringLiteral("SDDate");
    i.typedDateCaption = QStringLiteral("design date");
    // No addDaysOption is set here, whereas the hardware item names HWEPeriod.
    i.boughtDateColumn = QStringLiteral("SPDate");
    i.installTable = QStringLiteral("CompSoft");
    i.installCaptions = {QStringLiteral("Computer ID"), QStringLiteral("Software ID"),
                         QStringLiteral("Install Date"), QStringLiteral("Last Operator")};
    return i;
}
} // namespace

frmSoftware::frmSoftware(QWidget* parent)
    : PurchaseItemForm(softwareDefinition(), softwareItem(), parent)
{
    using F = FieldBinder::Kind;
    // There are six rows 375 twips apart, one more than on the hardware form, and its columns
    // start further left (field at 1575, right column at 3780).
    const int rows[] = {240, 615, 990, 1365, 1740, 2115};
    const int left = 195, field = 1575, right = 3780, value = 5070;

    MakeCaption(this, QStringLiteral("Software ID:"), left, rows[0]);
    keyLabel(0, field, rows[0], 1950);
    MakeCaption(this, QStringLiteral("Software Name:"), left, rows[1]);
    textBox(0, QStringLiteral("SName"), 50, field, rows[1] - 15, 1950);
    MakeCaption(this, QStringLiteral("Category:"), left, rows[2]);
    lookupList(0, QStringLiteral("SwCat"), QStringLiteral("CName"), QStringLiteral("SCat"), F::Text,
               field, rows[2] - 30, 1950);
    MakeCaption(this, QStringLiteral("Vendor ID:"), left, rows[3]);
    lookupList(1, QStringLiteral("Vendor"), QStringLiteral("VenNo"), QStringLiteral("SVNo"),
               F::Integer, field, rows[3] - 30, 1950);
    MakeCaption(this, QStringLiteral("License:"), left, rows[4]);
    // The third lookup list, index 2, fills SLicense from the License column of SoftLic, placed 30
    // twips above its caption row.
    lookupList(2, QStringLiteral("SoftLic"), QStringLiteral("License"), QStringLiteral("SLicense"),
               F::Text, field, rows[4] - 30, 1950);
    MakeCaption(this, QStringLiteral("Version:"), left, rows[5]);
    textBox(1, QStringLiteral("SVer"), 15, field, rows[5] - 15, 1950);

    MakeCaption(this, QStringLiteral("Design Date:"), right, rows[0]);
    dateBoxes(2, value, rows[0] - 15);
    MakeCaption(this, QStringLiteral("Purchase Date:"), right, rows[1]);
    boughtDateLabel(1, value, rows[1], 1725);
    MakeCaption(this, QStringLiteral("Unit:"), right, rows[2]);
    unitBox(5, QStringLiteral("SUnit"), value, rows[2] - 15, 900);
    MakeCaption(this, QStringLiteral("Unit Cost:"), right, rows[3]);
    unitCostBox(1, 6, QStringLiteral("SUCost"), value, rows[3] - 15, 1725);
    MakeCaption(this, QStringLiteral("Total Amount:"), right, rows[4]);
    totalLabel(0, 2, value, rows[4], 1725);
    MakeCaption(this, QStringLiteral("Last Operator:"), right, rows[5]);
    lastOperatorLabel(3, value, rows[5], 1725);

    // Marks beside the ID, the category and the vendor, and before the version.
    const QPoint stars[] = {{3555, rows[0]}, {3555, rows[2]}, {3555, rows[3]}, {90, rows[5]}};
    // There are four marks, one per point in stars; the last stands at 90, left of the Version
    // caption at 195.
    for (int i = 0; i < 4; ++i)
        MakeCaption(this, QStringLiteral("*"), stars[i].x(), stars[i].y(), 105)
            ->setObjectName(QStringLiteral("Label5_%1").arg(i));

    // The caption is empty. The grid starts at 2520 twips, below the sixth row at 2115, and is
    // 6630 wide and 1530 high.
    installGrid(QString(), 135, 2520, 6630, 1530);
    Load();
}
