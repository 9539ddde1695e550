/*
 * Edits one operator row on RecordForm, defined by operatorDefinition. buildControls binds most
 * columns through binder(); the identity card, phone and password boxes are unbound and handled by
 * hand: MoveComplete fills them when the current row changes, and BeforeSave checks them and
 * writes them into the recordset. Seven child grids list the rows of other tables whose OLog
 * equals the operator's OCode, and LayoutGrids places them below the fields. BeginEdit,
 * BeforeDelete and BeforeSave each call requireSupervisor first. Stored password hashes are never
 * shown; a typed password is hashed on a worker while the window waits.
 */
#include "operators/ui/frmOperator.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/PasswordHash.h"
#include "data/Recordset.h"
#include "operators/OperatorRules.h"
#include "operators/TableRights.h"
#include "platform/Clock.h"
#include "platform/WorkerWait.h"
#include "windows/EntryFilter.h"
#include "windows/Twips.h"
#include "windows/UserError.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <array>

namespace {
RecordForm::Definition operatorDefinition()
{
    RecordForm::Definition d;
    d.name = QStringLiteral("frmOperator");
    d.caption = QStringLiteral("Operator Details");
    d.table = QStringLiteral("Operator");
    d.keyColumn = QStringLiteral("OCode");
    d.select = QStringLiteral("SELECT OCode,OpName,OSex,OAge,OICNum,OAddr,OPhone,OEmail,LoginName,"
                              "LoginPass,IdlePass,ORegDate FROM Operator ORDER BY OCode");
    d.printEntries = {2};
    d.minimumTwips = QSize(7860, 8790);
    d.buttonLeftsTwips = {330, 1830, 3344, 4851, 6360};
    return d;
}

constexpr int kGridTop = 3390;
constexpr int kGridCaptionHeight = 240;

struct GridDef
{
    const char* caption;
    const char* select;
    QStringList columns;
};

// Each grid lists the rows of its table stamped with the operator's code.
const GridDef kGrids[frmOperator::kGridCount] = {
    {"Booking Information",
     "SELECT BookNo,ComNo,MemNo,CustIC,BDate,OLog FROM Booking WHERE OLog=? ORDER BY BookNo",
     {"Booking ID", "Computer ID", "Membership ID", "Customer ID", "Booking Date",
      "Last Operator"}},
    {"Member Information",
     "SELECT MemNo,MName,MemIC,CurUsage,OLog FROM Member WHERE OLog=? ORDER BY MemNo",
     {"Membership ID", "Member Name", "Member IC No.", "Current Usage", "Last Operator"}},
    {"Computer Information",
     "SELECT ComNo,AsDate,IPAddr,ComStatus,Pay,OPay,OLog FROM Computer WHERE OLog=? ORDER BY "
     "ComNo",
     {"Computer ID", "Assembly Date", "IP Address", "Status", "Payment", "Overdue Payment",
      "Last Operator"}},
    {"Hardware Information",
     "SELECT HardNo,HPDate,HVNo,HCat,OLog FROM Hardware WHERE OLog=? ORDER BY HardNo",
     {"Hardware ID", "Purchase Date", "Vendor ID", "Category", "Last Operator"}},
    {"Software Information",
     "SELECT SoftNo,SPDate,SVNo,SCat,OLog FROM Software WHERE OLog=? ORDER BY SoftNo",
     {"Software ID", "Purchase Date", "Vendor ID", "Category", "Last Operator"}},
    {"Hardware Installation",
     "SELECT ComNo,HardNo,IDate,OLog FROM CompHard WHERE OLog=? ORDER BY ComNo",
     {"Computer ID", "Hardware ID", "Install Date", "Last Operator"}},
    {"Software Installation",
     "SELECT ComNo,SoftNo,IDate,OLog FROM CompSoft WHERE OLog=? ORDER BY ComNo",
     {"Computer ID", "Software ID", "Install Date", "Last Operator"}},
};

// Today's date from Clock as a day number, the form kept in ORegDate.
int today()
{
    return ToDayNumber(Clock::instance().now().date());
}
} // namespace

frmOperator::frmOperator(QWidget* parent) : RecordForm(operatorDefinition(), parent)
{
    buildControls();
    buildGrids();
    // Controls and grids are built first, so they exist when Load runs.
    Load();
}

void frmOperator::buildControls()
{
    auto caption = [this](const QString& text, int left, int top, int width) {
        auto* l = new QLabel(text, this);
        l->setGeometry(TwipsRect(left, top, width, 255));
        return l;
    };
    auto valueLabel = [this](const char* name, int left, int top, int width) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(TwipsRect(left, top, width, 240));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setIndent(3);
        return l;
    };
    // Index 5 is never made here; the address is a QPlainTextEdit named Text1_5, kept in
    // txtAddress.
    auto box = [this](int index, int left, int top, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Text1_%1").arg(index));
        e->setGeometry(TwipsRect(left, top, width, 285));
        Text1[index] = e;
        return e;
    };
    using K = EntryFilter::Keys;
    using S = EntryFilter::Select;
    using L = EntryFilter::Leave;
    using F = FieldBinder::Kind;

    // Left column.
    caption(QStringLiteral("Operator ID:"), 285, 345, 1350);
    Label1[0] = valueLabel("Label1_0", 1650, 345, 2055);
    // OCode is shown, never typed.
    binder().bind(Label1[0], QStringLiteral("OCode"), F::Integer);

    caption(QStringLiteral("Operator Name:"), 285, 720, 1350);
    box(0, 1650, 681, 2115);
    EntryFilter::apply(Text1[0], K::Any, S::Nothing, L::Nothing, 50);
    binder().bind(Text1[0], QStringLiteral("OpName"));

    caption(QStringLiteral("Sex:"), 285, 1095, 1350);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(TwipsRect(1650, 1020, 2115, 315));
    Combo1->addItems({QStringLiteral("Female"), QStringLiteral("Male")});
    // No sex is selected until a bound row sets one.
    Combo1->setCurrentIndex(-1);
    EntryFilter::apply(Combo1, K::PickList);
    binder().bind(Combo1, QStringLiteral("OSex"));

    caption(QStringLiteral("Age:"), 285, 1455, 1350);
    box(1, 1650, 1395, 795)->setAlignment(Qt::AlignRight);
    EntryFilter::apply(Text1[1], K::Digits, S::All, L::ZeroWhenEmpty, 3);
    // Age: up to three digits, bound as an integer with 0 as its default.
    binder().bind(Text1[1], QStringLiteral("OAge"), F::Integer, 0);
    caption(QStringLiteral("year(s) old"), 2565, 1455, 1000);

    caption(QStringLiteral("ID Card:"), 285, 1830, 1350);
    box(2, 1650, 1770, 885);
    caption(QStringLiteral("-"), 2565, 1815, 90);
    box(3, 2655, 1770, 375);
    caption(QStringLiteral("-"), 3045, 1815, 90);
    box(4, 3135, 1770, 630);
    // The three identity card boxes take 6, 2 and 4 digits; they are not bound to a column.
    const int icLengths[] = {6, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EntryFilter::apply(Text1[2 + i], K::Digits, S::All, L::PadZeros, icLengths[i]);
        addSplitBox(Text1[2 + i]);
    }

    caption(QStringLiteral("*"), 165, 2205, 210);
    caption(QStringLiteral("Address:"), 285, 2205, 1350);
    txtAddress = new QPlainTextEdit(this);
    txtAddress->setObjectName(QStringLiteral("Text1_5"));
    txtAddress->setGeometry(TwipsRect(1650, 2175, 2115, 960));
    txtAddress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtAddress->setTabChangesFocus(true);
    EntryFilter::apply(txtAddress, K::Any, S::Nothing, L::Nothing, 255);
    binder().bind(txtAddress, QStringLiteral("OAddr"));

    // Right column.
    caption(QStringLiteral("*"), 4005, 345, 210);
    caption(QStringLiteral("Phone No.:"), 4125, 345, 1485);
    box(6, 5565, 285, 570);
    caption(QStringLiteral("-"), 6165, 315, 90);
    box(7, 6285, 285, 1200);
    // Area code up to 3 digits and number up to 9, unbound like the card boxes.
    EntryFilter::apply(Text1[6], K::Digits, S::All, L::Nothing, 3);
    EntryFilter::apply(Text1[7], K::Digits, S::All, L::Nothing, 9);
    addSplitBox(Text1[6]);
    addSplitBox(Text1[7]);

    caption(QStringLiteral("*"), 4005, 720, 210);
    caption(QStringLiteral("Email:"), 4125, 720, 1485);
    box(8, 5565, 656, 1920);
    EntryFilter::apply(Text1[8], K::Any, S::AllFromEnd, L::Nothing, 30);
    binder().bind(Text1[8], QStringLiteral("OEmail"));

    caption(QStringLiteral("Login Name:"), 4125, 1095, 1485);
    box(9, 5565, 1027, 1920);
    EntryFilter::apply(Text1[9], K::Any, S::Nothing, L::Nothing, 20);
    binder().bind(Text1[9], QStringLiteral("LoginName"));
    // The supervisor's name is never an operator's.
    connect(Text1[9], &QLineEdit::editingFinished, this, [this] {
        // A read-only box is left as it is.
        if (Text1[9]->isReadOnly())
            return;
        // The rule is given the current supervisor name from the options.
        const QString left = OperatorRules::LeftLoginName(
            Text1[9]->text(), GetOptionText(QStringLiteral("SuperName")));
        if (left != Text1[9]->text())
            Text1[9]->setText(left);
    });

    // Password boxes set a new password; an empty box keeps the stored one, which is
    // never shown.
    caption(QStringLiteral("Login Password:"), 4125, 1455, 1485);
    box(10, 5565, 1398, 1935);
    caption(QStringLiteral("Idle Password:"), 4125, 1830, 1485);
    box(11, 5565, 1770, 1920);
    // Both boxes are masked, limited to 20 characters and unbound.
    for (int i : {10, 11}) {
        Text1[i]->setEchoMode(QLineEdit::Password);
        EntryFilter::apply(Text1[i], K::Any, S::Nothing, L::Nothing, 20);
        addSplitBox(Text1[i]);
    }

    caption(QStringLiteral("Registration Date:"), 4125, 2205, 1485);
    // Unbound; it shows m_regDay, set by MoveComplete or AddDefaults.
    Label1[1] = valueLabel("Label1_1", 5565, 2220, 1815);
}

void frmOperator::buildGrids()
{
    for (int i = 0; i < kGridCount; ++i) {
        lblGridCaption[i] = new QLabel(QLatin1String(kGrids[i].caption), this);
        lblGridCaption[i]->setObjectName(QStringLiteral("lblGridCaption_%1").arg(i));
        lblGridCaption[i]->setAlignment(Qt::AlignCenter);
        lblGridCaption[i]->setAutoFillBackground(true);
        lblGridCaption[i]->setBackgroundRole(QPalette::Dark);
        lblGridCaption[i]->setForegroundRole(QPalette::BrightText);
        grdDataGrid[i] = new QTableView(this);
        grdDataGrid[i]->setObjectName(QStringLiteral("grdDataGrid_%1").arg(i));
        QStringList captions;
        for (const QString& c : kGrids[i].columns)
            captions << c;
        // Each select has one placeholder, filled from the OCode column of the current row.
        addChildGrid(grdDataGrid[i], QLatin1String(kGrids[i].select), QStringLiteral("OCode"),
                     captions);
    }
}

void frmOperator::LayoutGrids(const QSize& inner)
{
    // Returns while the grids are not yet built.
    if (!grdDataGrid[0])
        return;
    // Grid 0 spans the window; two rows of three share its width below it, all seven as
    // high as each other.
    const int innerW = FromPixels(inner.width());
    const int innerH = FromPixels(inner.height());
    // Heights in twips: with an inner area of 7860x8790 and bars of 600 and 300, h =
    // 8790-3390-120-600-300 = 4380, gridH = (4380-60)/3 = 1440 and, with w = 7440, rowW =
    // (7440-60)/3 = 2460.
    const int h = std::max(innerH - kGridTop - 120 - FromPixels(picButtons->height()) -
                               FromPixels(picStatBox->height()),
                           0);
    const int w = std::max(innerW - 420, 0);
    const int gridH = std::max((h - 60) / 3, 0);
    const int rowW = std::max((w - 60) / 3, 0);
    auto place = [this](int i, int left, int top, int width, int height) {
        lblGridCaption[i]->setGeometry(TwipsRect(left, top, width, kGridCaptionHeight));
        grdDataGrid[i]->setGeometry(TwipsRect(left, top + kGridCaptionHeight, width,
                                              std::max(height - kGridCaptionHeight, 0)));
    };
    // Grid 0 is w+15 wide, so its right edge, 210+7455 = 7665, meets the third column's, 5205+2460
    // = 7665.
    place(0, 210, kGridTop, w + 15, gridH);
    const int top1 = kGridTop + gridH + 30;
    const int top2 = top1 + gridH + 45;
    // Column gaps are 45 and 30 twips: 210, 2715 and 5205 for rowW 2460.
    const int lefts[3] = {210, 210 + rowW + 45, 210 + 2 * rowW + 75};
    for (int c = 0; c < 3; ++c) {
        place(1 + c, lefts[c], top1, rowW, gridH);
        place(4 + c, lefts[c], top2, rowW, gridH);
    }
}

void frmOperator::MoveComplete(bool hasRow)
{
    // Identity card: six digits, two and four.
    QString p1, p2, p3;
    const QString ic = current(QStringLiteral("OICNum")).toString();
    // When SplitICNo fails, the text is cut by fixed positions: six characters, two from index 7,
    // and the last four; a text shorter than four goes whole into the third box.
    if (hasRow && !ic.isEmpty() && !SplitICNo(ic, p1, p2, p3)) {
        p1 = ic.left(6);
        p2 = ic.mid(7, 2);
        p3 = ic.size() >= 4 ? ic.right(4) : ic;
    }
    Text1[2]->setText(p1);
    Text1[3]->setText(p2);
    Text1[4]->setText(p3);

    // Phone: area code and number around the first hyphen; a phone without one is all
    // number, so that saving the operator keeps it.
    QString area, number;
    const QString phone = current(QStringLiteral("OPhone")).toString();
    if (hasRow && !phone.isEmpty())
        SplitPhoneNo(phone, area, number);
    Text1[6]->setText(area);
    Text1[7]->setText(number);
    // The shown parts are kept so that BeforeSave writes the phone only when a box differs from
    // them.
    m_shownArea = area;
    m_shownNumber = number;

    // Passwords are never shown; the boxes only say whether one is set.
    for (int i : {10, 11}) {
        Text1[i]->clear();
        // The placeholder tells whether the row holds a value in the password column; without a
        // row it is blank.
        const bool set =
            hasRow && !current(i == 10 ? QStringLiteral("LoginPass") : QStringLiteral("IdlePass"))
                           .toString()
                           .isEmpty();
        Text1[i]->setPlaceholderText(
            hasRow ? (set ? QStringLiteral("(set)") : QStringLiteral("(not set)")) : QString());
    }

    // Without a row the date label is cleared, but m_regDay keeps its value.
    if (!hasRow) {
        Label1[1]->clear();
        return;
    }
    const QVariant reg = current(QStringLiteral("ORegDate"));
    // A null date keeps the earlier m_regDay, so the label still shows a date.
    if (!reg.isNull() && reg.isValid())
        m_regDay = reg.toInt();
    Label1[1]->setText(FormatDayNumber(m_regDay));
}

// A non-empty refusal from RefuseTableChange becomes a UserError with number 606 and that text.
void frmOperator::requireSupervisor() const
{
    // The menu offers this window to the supervisor only; its writes check again.
    if (const QString refusal = RefuseTableChange(QStringLiteral("Operator")); !refusal.isEmpty())
        throw UserError(606, refusal, objectName());
}

void frmOperator::AddDefaults()
{
    // A new row is dated today; BeforeSave writes the date only into an empty ORegDate.
    m_regDay = today();
    Label1[1]->setText(FormatDayNumber(m_regDay));
}

void frmOperator::BeginEdit()
{
    requireSupervisor();
}

void frmOperator::BeforeDelete()
{
    requireSupervisor();
}

void frmOperator::BeforeSave()
{
    requireSupervisor();
    // Each check below throws before any column is set, so a refused save leaves the recordset
    // unchanged.
    Recordset& rs = requireRecordset();

    // The login name: never the supervisor's, never another operator's (any letter case).
    const OperatorRules::Refusal name = OperatorRules::CheckLoginName(
        *connection(), Text1[9]->text(), currentKey(), GetOptionText(QStringLiteral("SuperName")));
    if (!name.accepted())
        throw UserError(name.number, name.text, objectName());

    // Identity card.
    const OperatorRules::Refusal ic =
        OperatorRules::CheckICNo(Text1[2]->text(), Text1[3]->text(), Text1[4]->text());
    if (!ic.accepted())
        throw UserError(ic.number, ic.text, objectName());

    // A typed password replaces the stored one by its hash, made on a worker while the window
    // waits, before anything is written into the row.
    using Hashes = std::array<QString, 2>;
    const Hashes typed = {Text1[10]->text(), Text1[11]->text()};
    Hashes hashes;
    // With both boxes empty no worker runs and both hashes stay empty.
    if (!typed[0].isEmpty() || !typed[1].isEmpty()) {
        const std::optional<Hashes> made =
            slowWork().run<Hashes>({picButtons, picStatBox}, [&typed]() -> std::optional<Hashes> {
                // The worker gets its own copy of both texts and hashes only the non-empty ones.
                return WorkerWait::run<Hashes>([typed] {
                    Hashes h;
                    for (int k : {0, 1})
                        if (!typed[k].isEmpty())
                            h[k] = HashPassword(typed[k]);
                    return h;
                });
            });
        // A wait with no result stops the save with this message.
        if (!made)
            throw DbError(QStringLiteral("The program is ending: the operator was not saved."));
        hashes = *made;
    }
    // A typed password whose hash came back empty stops the save before anything is written.
    for (int k : {0, 1})
        if (!typed[k].isEmpty() && hashes[k].isEmpty())
            throw DbError(QStringLiteral("The password could not be hashed."));

    const QString icNo = JoinICNo(Text1[2]->text(), Text1[3]->text(), Text1[4]->text());
    // The joined card number is written only when the column is null or holds a different text.
    if (rs.value(QStringLiteral("OICNum")).isNull() ||
        rs.value(QStringLiteral("OICNum")).toString() != icNo)
        rs.setValue(QStringLiteral("OICNum"), icNo);

    // An existing registration date is never replaced.
    if (rs.value(QStringLiteral("ORegDate")).isNull())
        rs.setValue(QStringLiteral("ORegDate"), m_regDay);

    // Phone: written when its boxes were changed; an empty number clears it.
    if (Text1[6]->text() != m_shownArea || Text1[7]->text() != m_shownNumber)
        rs.setValue(QStringLiteral("OPhone"), JoinPhoneNo(Text1[6]->text(), Text1[7]->text()));

    // Only a typed password is written; an empty box leaves the stored hash as it is.
    for (int k : {0, 1})
        if (!typed[k].isEmpty())
            rs.setValue(k == 0 ? QStringLiteral("LoginPass") : QStringLiteral("IdlePass"),
                        hashes[k]);
}

QVariant frmOperator::GetOID() const
{
    // The getters read the current row's columns; GetOCon combines the phone and email through
    // currentContact.
    return current(QStringLiteral("OCode"));
}

QVariant frmOperator::GetOName() const
{
    return current(QStringLiteral("OpName"));
}

QVariant frmOperator::GetOLogName() const
{
    return current(QStringLiteral("LoginName"));
}

QVariant frmOperator::GetOCon() const
{
    return currentContact(QStringLiteral("OPhone"), QStringLiteral("OEmail"));
}
