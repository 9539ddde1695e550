/*
 * Shows one vendor at a time. vendorDefinition gives RecordForm the Vendor table and select.
 * buildControls binds the name, officer, address, e-mail and homepage to their columns, and adds
 * two grids listing the Hardware and Software rows whose vendor column equals the shown VenNo. The
 * three phone columns are not bound: each is split into an area box and a number box. MoveComplete
 * fills these boxes after each move, and BeforeSave joins them back into the row, comparing
 * against the parts kept in m_shown. LayoutGrids shares the height below kGridTop between the two
 * grids.
 */
#include "inventory/ui/frmVendor.h"

#include "inventory/ui/InventoryControls.h"

#include "data/Codecs.h"
#include "data/Recordset.h"
#include "windows/EntryFilter.h"
#include "windows/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

namespace {
RecordForm::Definition vendorDefinition()
{
    RecordForm::Definition d;
    d.name = QStringLiteral("frmVendor");
    d.caption = QStringLiteral("Vendor Details");
    d.table = QStringLiteral("Vendor");
    d.keyColumn = QStringLiteral("VenNo");
    d.select = QStringLiteral("SELECT VenNo,VName,VOfficer,VAddr,VPhone1,VPhone2,VFax,VEmail,"
                              "VHompage FROM Vendor ORDER BY VenNo");
    d.minimumTwips = QSize(7335, 6720);
    return d;
}

// Phone p uses the boxes Text1[3 + 2p] and Text1[4 + 2p], the shown parts m_shown[p] and the
// column named here at index p.
const char* const kPhoneColumns[] = {"VPhone1", "VPhone2", "VFax"};
// This is the top of the first grid in twips; both buildControls and LayoutGrids place the grids
// from here.
constexpr int kGridTop = 2865;
} // namespace

frmVendor::frmVendor(QWidget* parent) : RecordForm(vendorDefinition(), parent)
{
    buildControls();
    Load();
}

void frmVendor::buildControls()
{
    using K = EntryFilter::Keys;
    using S = EntryFilter::Select;
    using L = EntryFilter::Leave;
    auto caption = [this](int index, const QString& text, int left, int top) {
        MakeCaption(this, text, left, top, 1335)
            ->setObjectName(QStringLiteral("lblLabels_%1").arg(index));
    };
    // box stores the new line edit in Text1 before returning it, so later code reaches it by
    // index. Text1[2] is never filled, because the address is txtAddress.
    auto box = [this](int index, int left, int top, int width) {
        Text1[index] = MakeTextBox(this, QStringLiteral("Text1_%1").arg(index), left, top, width);
        return Text1[index];
    };

    caption(0, QStringLiteral("Vendor ID:"), 255, 360);
    QLabel* id = MakeValueLabel(this, QStringLiteral("Label1"), 1635, 360, 1980);
    binder().bind(id, QStringLiteral("VenNo"), FieldBinder::Kind::Integer);

    caption(1, QStringLiteral("Vendor Name:"), 255, 660);
    EntryFilter::apply(box(0, 1635, 660, 2010), K::Any, S::Nothing, L::Nothing, 100);
    binder().bind(Text1[0], QStringLiteral("VName"));
    caption(2, QStringLiteral("Officer in Charge:"), 255, 1020);
    EntryFilter::apply(box(1, 1635, 1020, 2010), K::Any, S::Nothing, L::Nothing, 50);
    binder().bind(Text1[1], QStringLiteral("VOfficer"));
    caption(3, QStringLiteral("Address:"), 255, 1395);
    // The address is a multi-line box, named Text1_2 although it is not in Text1; Tab moves focus
    // out of it instead of typing a tab.
    txtAddress = new QPlainTextEdit(this);
    txtAddress->setObjectName(QStringLiteral("Text1_2"));
    txtAddress->setGeometry(TwipsRect(1635, 1395, 2010, 1155));
    txtAddress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtAddress->setTabChangesFocus(true);
    EntryFilter::apply(txtAddress, K::Any, S::Nothing, L::Nothing, 255);
    binder().bind(txtAddress, QStringLiteral("VAddr"));

    const QString phoneCaptions[] = {QStringLiteral("Phone No.:"), QStringLiteral("Ex. Phone No.:"),
                                     QStringLiteral("Fax No.:")};
    const int phoneTops[] = {300, 663, 1026};
    // For p = 1 this makes caption 5 at top 663, area box Text1[5], number box Text1[6] and dash
    // Label2_1. The boxes go to addSplitBox instead of the binder.
    for (int p = 0; p < 3; ++p) {
        caption(4 + p, phoneCaptions[p], 4020, phoneTops[p]);
        QLineEdit* area = box(3 + 2 * p, 5175, phoneTops[p], 465);
        QLineEdit* number = box(4 + 2 * p, 5775, phoneTops[p], 1140);
        MakeCaption(this, QStringLiteral("-"), 5670, phoneTops[p] + 15, 90)
            ->setObjectName(QStringLiteral("Label2_%1").arg(p));
        // Area codes take up to 3 digits and numbers up to 9; MoveComplete raises these limits
        // when a stored part is longer.
        EntryFilter::apply(area, K::Digits, S::All, L::Nothing, 3);
        EntryFilter::apply(number, K::Digits, S::All, L::Nothing, 9);
        addSplitBox(area);
        addSplitBox(number);
    }
    caption(7, QStringLiteral("Email:"), 4020, 1389);
    EntryFilter::apply(box(9, 5175, 1389, 1740), K::Any, S::AllFromEnd, L::Nothing, 30);
    binder().bind(Text1[9], QStringLiteral("VEmail"));
    caption(8, QStringLiteral("Hompage:"), 4020, 1755);
    EntryFilter::apply(box(10, 5175, 1755, 1740), K::Any, S::AllFromEnd, L::Nothing, 100);
    binder().bind(Text1[10], QStringLiteral("VHompage"));

    const int starPlaces[][2] = {{150, 1020},  {150, 1395},  {3900, 300}, {3900, 663},
                                 {3900, 1026}, {3900, 1389}, {3900, 1755}};
    for (int i = 0; i < 7; ++i)
        MakeCaption(this, QStringLiteral("*"), starPlaces[i][0], starPlaces[i][1], 105)
            ->setObjectName(QStringLiteral("Label5_%1").arg(i));

    m_gridFrames[0] = MakeCaptionedGrid(this, QStringLiteral("grdDataGrid"),
                                        QStringLiteral("Hardware Information"), &grdDataGrid);
    m_gridFrames[1] = MakeCaptionedGrid(this, QStringLiteral("DataGrid1"),
                                        QStringLiteral("Software Information"), &DataGrid1);
    // The second grid sits 1440 twips below the first, at 4305, and each grid is 1335 high;
    // LayoutGrids sets new sizes whenever it runs.
    m_gridFrames[0]->setGeometry(TwipsRect(180, kGridTop, 6855, 1335));
    m_gridFrames[1]->setGeometry(TwipsRect(180, kGridTop + 1440, 6855, 1335));
    // The ?1 parameter takes the VenNo of the shown vendor, so this grid lists the hardware whose
    // HVNo equals it.
    addChildGrid(grdDataGrid,
                 QStringLiteral("SELECT HardNo,HName,HCat,HVNo,HUnit,HUCost,HPDate,HWEDate,OLog "
                                "FROM Hardware WHERE HVNo=?1 ORDER BY HardNo"),
                 QStringLiteral("VenNo"),
                 {QStringLiteral("Hardware ID"), QStringLiteral("Hardware Name"),
                  QStringLiteral("Category"), QStringLiteral("Vendor ID"), QStringLiteral("Unit"),
                  QStringLiteral("Unit Cost"), QStringLiteral("Purchase Date"),
                  QStringLiteral("Warranty Expiry Date"), QStringLiteral("Last Operator")});
    addChildGrid(DataGrid1,
                 QStringLiteral("SELECT SoftNo,SName,SCat,SLicense,SVer,SVNo,SUnit,SUCost,SDDate,"
                                "SPDate,OLog FROM Software WHERE SVNo=?1 ORDER BY SoftNo"),
                 QStringLiteral("VenNo"),
                 {QStringLiteral("Software ID"), QStringLiteral("Software Name"),
                  QStringLiteral("Category"), QStringLiteral("License"), QStringLiteral("Version"),
                  QStringLiteral("Vendor ID"), QStringLiteral("Unit"), QStringLiteral("Unit Cost"),
                  QStringLiteral("Design Date"), QStringLiteral("Purchase Date"),
                  QStringLiteral("Last Operator")});
}

void frmVendor::MoveComplete(bool hasRow)
{
    Recordset* rs = primaryRecordset();
    for (int p = 0; p < 3; ++p) {
        // With no row or no recordset, every phone pair is emptied and m_shown holds empty parts.
        const PhoneParts parts =
            hasRow && rs ? ShowPhone(rs->value(QLatin1String(kPhoneColumns[p]))) : PhoneParts{};
        // A stored part longer than its box is shown whole.
        QLineEdit* area = Text1[3 + 2 * p];
        QLineEdit* number = Text1[4 + 2 * p];
        // The limit is raised before setText because QLineEdit cuts text beyond its maximum
        // length. For example, a stored 11-digit number gives the number box a limit of 11.
        area->setMaxLength(std::max(3, int(parts.area.size())));
        number->setMaxLength(std::max(9, int(parts.number.size())));
        area->setText(parts.area);
        number->setText(parts.number);
        // m_shown keeps what was shown, so that BeforeSave can tell which pairs were changed.
        m_shown[p] = parts;
    }
}

void frmVendor::BeforeSave()
{
    Recordset& rs = requireRecordset();
    for (int p = 0; p < 3; ++p) {
        const PhoneParts typed{Text1[3 + 2 * p]->text(), Text1[4 + 2 * p]->text()};
        // A new vendor gets all three; a shown one only those whose boxes were changed.
        if (state() == State::Adding)
            rs.setValue(QLatin1String(kPhoneColumns[p]), JoinPhoneNo(typed.area, typed.number));
        else if (const auto text = PhoneToStore(m_shown[p], typed))
            rs.setValue(QLatin1String(kPhoneColumns[p]), *text);
    }
}

void frmVendor::LayoutGrids(const QSize& inner)
{
    // Nothing is moved until both frames exist.
    if (!m_gridFrames[0] || !m_gridFrames[1])
        return;
    const int top = Twips(kGridTop);
    // Each grid gets half the height left below kGridTop after a 60-twip gap, the button strip and
    // the status box, and never less than 0. With 340 pixels left, for example, each grid is 170
    // high and the second starts 30 twips below the first.
    const int h = std::max(
        (inner.height() - top - Twips(60) - picButtons->height() - picStatBox->height()) / 2, 0);
    // This leaves 180 twips of margin on each side.
    const int w = std::max(inner.width() - Twips(360), 0);
    m_gridFrames[0]->setGeometry(Twips(180), top, w, h);
    m_gridFrames[1]->setGeometry(Twips(180), top + h + Twips(30), w, h);
}
