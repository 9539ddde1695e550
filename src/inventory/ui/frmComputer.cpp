/*
 * The Computer Details window, with one Computer row per station, built directly on RecordForm.
 * The constructor builds and binds every control, then loads the rows. On navigation, MoveComplete
 * points the bookings grid at the station, splits the stored IP address into four boxes, shows the
 * assembly date, and while browsing may mark an unreachable station "Problem". BeforeSave checks
 * the address and its uniqueness before writing it. The Free, Restart and Shutdown buttons send
 * their action to the shown station's address through StationLink, only for a supervisor while the
 * fields are locked.
 */
#include "inventory/ui/frmComputer.h"

#include "inventory/ComputerAddress.h"
#include "inventory/StationBookingsModel.h"
#include "inventory/StationLink.h"
#include "inventory/ui/InventoryControls.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/Recordset.h"
#include "data/RecordsetModel.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "windows/EntryFilter.h"
#include "windows/GridColumns.h"
#include "windows/Twips.h"
#include "windows/UserError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {
const QString kProblem = QStringLiteral("Problem");
const QString kDisconnect = QStringLiteral("Disconnect");
// Indexed by button number, in the same order as the Free, Restart and Shutdown button texts.
const char* const kActions[] = {"FREE", "RESTART", "SHUTDOWN"};

RecordForm::Definition computerDefinition()
{
    RecordForm::Definition d;
    d.name = QStringLiteral("frmComputer");
    d.caption = QStringLiteral("Computer Details");
    d.table = QStringLiteral("Computer");
    d.keyColumn = QStringLiteral("ComNo");
    d.select = QStringLiteral("SELECT ComNo,IPAddr,AsDate,ComStatus,Pay,OPay,Remark,OLog FROM "
                              "Computer ORDER BY ComNo");
    d.printEntries = {4};
    d.minimumTwips = QSize(7020, 6480);
    d.buttonLeftsTwips = {285, 1590, 2895, 4200, 5505};
    return d;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(place);
    return l;
}
} // namespace

// The controls and bindings are built before Load, so they are in place before any row is shown.
frmComputer::frmComputer(QWidget* parent) : RecordForm(computerDefinition(), parent)
{
    buildControls();
    Load();
}

void frmComputer::buildControls()
{
    // A caption's index gives its name suffix, not its place in this list.
    static const struct
    {
        int index, left, top;
        const char* text;
    } captions[] = {{0, 270, 315, "Computer ID:"}, {1, 270, 693, "IP Address:"},
                    {6, 270, 1071, "Payment:"},    {7, 270, 1449, "Overdue Pay.:"},
                    {4, 270, 1830, "Remark:"},     {2, 3825, 315, "Assembly Date:"},
                    {3, 3825, 690, "Status:"},     {5, 3825, 1071, "Last Operator:"}};
    for (const auto& c : captions)
        makeLabel(this, QStringLiteral("lblLabels_%1").arg(c.index), QString::fromLatin1(c.text),
                  TwipsRect(c.left, c.top, 1200, 255));

    // Label1: the number, the assembly date, the status and the last operator.
    const QRect labelPlaces[] = {TwipsRect(1440, 315, 1815, 255), TwipsRect(5115, 315, 1455, 255),
                                 TwipsRect(5115, 690, 1455, 255), TwipsRect(5115, 1071, 1455, 255)};
    for (int i = 0; i < 4; ++i)
        Label1 << makeLabel(this, QStringLiteral("Label1_%1").arg(i), QString(), labelPlaces[i]);

    const int addressLefts[] = {1440, 1995, 2550, 3105};
    // Text1 is filled with seven nulls first, so that entries can be assigned by index. Entries 0
    // to 3 are the address boxes and 5 and 6 the money boxes. Entry 4 stays null, because the
    // remark is a QPlainTextEdit kept in m_remark.
    for (int i = 0; i < 7; ++i)
        Text1 << nullptr;
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text1_%1").arg(i));
        box->setGeometry(TwipsRect(addressLefts[i], 615, 450, 285));
        box->setAlignment(Qt::AlignCenter);
        EntryFilter::apply(box, EntryFilter::Keys::Digits, EntryFilter::Select::All,
                           EntryFilter::Leave::Nothing, 3);
        // The filter lets eventFilter tidy each part when the box loses focus.
        box->installEventFilter(this);
        // The address boxes are unbound: MoveComplete splits the stored address into them, and
        // BeforeSave joins them back.
        addSplitBox(box);
        Text1[i] = box;
        // Only three dots are placed, one between each pair of the four boxes.
        if (i < 3)
            makeLabel(this, QStringLiteral("Label2_%1").arg(i), QStringLiteral("."),
                      TwipsRect(addressLefts[i] + 470, 640, 90, 255));
    }

    // The currency label's suffix is index minus 5, so box 5 gets Label3_0 and box 6 gets
    // Label3_1.
    auto money = [this](int index, int top, const QString& tip) {
        auto* currency = makeLabel(this, QStringLiteral("Label3_%1").arg(index - 5),
                                   QStringLiteral("USD"), TwipsRect(1440, top + 60, 500, 255));
        addCurrencyLabel(currency);
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text1_%1").arg(index));
        box->setGeometry(TwipsRect(1950, top, 1605, 285));
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setToolTip(tip);
        EntryFilter::apply(box, EntryFilter::Keys::Money, EntryFilter::Select::All,
                           EntryFilter::Leave::ZeroWhenEmpty, 9);
        Text1[index] = box;
        return box;
    };
    money(5, 1005, QStringLiteral("Payment per hour"));
    money(6, 1395, QStringLiteral("Overdue payment per hour"));

    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("Text1_4"));
    m_remark->setGeometry(TwipsRect(1440, 1815, 2115, 705));
    m_remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_remark->setTabChangesFocus(true);
    EntryFilter::apply(m_remark, EntryFilter::Keys::Any, EntryFilter::Select::Nothing,
                       EntryFilter::Leave::Nothing, 100);

    // The stars sit beside the Overdue Pay., Payment and Remark captions, whose tops they share.
    const int starTops[] = {1449, 1071, 1830};
    for (int i = 0; i < 3; ++i)
        makeLabel(this, QStringLiteral("Label5_%1").arg(i), QStringLiteral("*"),
                  TwipsRect(150, starTops[i], 120, 255));

    static const char* const commandTexts[] = {"&Free", "&Restart", "&Shutdown"};
    const int commandTops[] = {1395, 1807, 2220};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(commandTexts[i]), this);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        b->setGeometry(TwipsRect(3825, commandTops[i], 1080, 330));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        Command1 << b;
    }

    // Neither the assembly date nor the address is bound. AsDateSerial and the split boxes carry
    // them, and BeforeSave writes them.
    binder().bind(Label1[0], QStringLiteral("ComNo"), FieldBinder::Kind::Integer);
    binder().bind(Label1[2], QStringLiteral("ComStatus"));
    binder().bind(Label1[3], QStringLiteral("OLog"), FieldBinder::Kind::Integer);
    binder().bind(m_remark, QStringLiteral("Remark"));
    binder().bind(Text1[5], QStringLiteral("Pay"), FieldBinder::Kind::Money, 0.0);
    binder().bind(Text1[6], QStringLiteral("OPay"), FieldBinder::Kind::Money, 0.0);

    // The three grids: installed hardware, installed software, bookings. Each shows only
    // the rows of the station the window stands on; a station's bookings, which may run
    // to tens of thousands, are read as the grid shows them.
    struct Grid
    {
        const char* select;
        QStringList columns;
    };
    const Grid installations[] = {
        {"SELECT ComNo,HardNo,IDate,OLog FROM CompHard WHERE ComNo=?1 ORDER BY HardNo",
         {QStringLiteral("Computer ID"), QStringLiteral("Hardware ID"),
          QStringLiteral("Install Date"), QStringLiteral("Last Operator")}},
        {"SELECT ComNo,SoftNo,IDate,OLog FROM CompSoft WHERE ComNo=?1 ORDER BY SoftNo",
         {QStringLiteral("Computer ID"), QStringLiteral("Software ID"),
          QStringLiteral("Install Date"), QStringLiteral("Last Operator")}},
    };
    static const char* const gridCaptions[] = {"Hardware Installation", "Software Installation",
                                               "Booking Information"};
    for (int i = 0; i < 3; ++i) {
        QTableView* view = nullptr;
        QWidget* frame = MakeCaptionedGrid(this, QStringLiteral("grdDataGrid_%1").arg(i),
                                           QString::fromLatin1(gridCaptions[i]), &view);
        // Each row is as tall as one line of the grid's font plus 4 pixels.
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
        if (i < 2) {
            addChildGrid(view, QString::fromLatin1(installations[i].select),
                         QStringLiteral("ComNo"), installations[i].columns);
            // The cast yields null for any other model, in which case the install date keeps its
            // default display.
            if (auto* model = qobject_cast<RecordsetModel*>(view->model()))
                model->setKind(QStringLiteral("IDate"), RecordsetModel::Kind::Date);
        } else {
            m_bookings = new StationBookingsModel(this);
            view->setModel(m_bookings);
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
        }
        grdDataGrid << view;
        m_gridFrames << frame;
    }
    m_gridFrames[0]->setGeometry(TwipsRect(195, 2730, 3225, 1305));
    m_gridFrames[1]->setGeometry(TwipsRect(3495, 2730, 3225, 1305));
    m_gridFrames[2]->setGeometry(TwipsRect(195, 4095, 6525, 1305));
}

// Returns 0 while Adding, with no recordset, or when the key is not an integer.
int frmComputer::GetComNo() const
{
    if (state() == State::Adding || !primaryRecordset())
        return 0;
    bool ok = false;
    const int n = currentKey().toInt(&ok);
    return ok ? n : 0;
}

// While Adding, the key is an invalid QVariant, which never matches, so the grid is always reset.
// A valid key equal to the model's station skips the read.
void frmComputer::showBookings()
{
    const QVariant key = state() == State::Adding ? QVariant() : currentKey();
    if (key.isValid() && key == m_bookings->station())
        return;
    m_bookings->setStation(connection(), key);
    FitColumnsToContents(grdDataGrid.value(2));
}

// showBookings skips the read only when the model's station() equals the current key.
void frmComputer::RefreshBookings()
{
    m_bookings->clear();
    showBookings();
}

void frmComputer::closeEvent(QCloseEvent* event)
{
    // The grid reads through the window's connection, which closes with the window.
    m_bookings->clear();
    RecordForm::closeEvent(event);
}

void frmComputer::ClearIPBoxes()
{
    for (int i = 0; i < 4; ++i)
        Text1[i]->setText(QStringLiteral("0"));
}

// An AsDateSerial of 0 means no assembly date, shown as an empty label.
void frmComputer::showAsDate()
{
    Label1[1]->setText(AsDateSerial != 0 ? FormatDayNumber(AsDateSerial) : QString());
}

// The bookings grid is updated before the row checks, so it follows even a move to no row. The
// status check runs only while browsing, never in the middle of an edit or an Add.
void frmComputer::MoveComplete(bool hasRow)
{
    Recordset* rs = primaryRecordset();
    showBookings();
    if (!hasRow || !rs) {
        ClearIPBoxes();
        AsDateSerial = 0;
        showAsDate();
        return;
    }
    const QStringList parts = SplitIPAddr(rs->value(QStringLiteral("IPAddr")).toString());
    for (int i = 0; i < 4; ++i)
        Text1[i]->setText(parts[i]);
    // A row saved without an assembly date keeps none; the label stays empty.
    const QVariant asDate = rs->value(QStringLiteral("AsDate"));
    AsDateSerial = asDate.isNull() ? 0 : asDate.toInt();
    showAsDate();
    if (state() == State::Browsing)
        checkStatus();
}

// A shown station without a live connection is marked "Problem" at once, whatever the
// user does next. Only that one column is written, guarded by the status as read, so a
// status the station server wrote meanwhile is never overwritten; any failure is silent.
void frmComputer::checkStatus()
{
    Recordset* rs = primaryRecordset();
    const QVariant status = rs->value(QStringLiteral("ComStatus"));
    // A null status, or one already "Problem" or "Disconnect", needs no link check.
    if (status.isNull())
        return;
    const QString text = status.toString();
    if (text == kProblem || text == kDisconnect)
        return;
    if (StationLink::instance().ChkExistIP(rs->value(QStringLiteral("IPAddr")).toString()))
        return;
    try {
        rs->setValue(QStringLiteral("ComStatus"), kProblem);
        rs->update();
        // The bound controls are refilled from the row, so the new status shows at once.
        binder().fill(*rs);
    } catch (const std::exception&) {
        // The pending value is dropped, so the row is not left half edited.
        rs->cancelUpdate();
    }
}

// A new station is assembled today, starts "Free", and takes its hourly rates from the PayUnit and
// OPayUnit options.
void frmComputer::AddDefaults()
{
    AsDateSerial = ToDayNumber(Clock::instance().now().date());
    showAsDate();
    Label1[2]->setText(QStringLiteral("Free"));
    Label1[3]->setText(QString::number(CurrentOpCode));
    ClearIPBoxes();
    Text1[5]->setText(FormatMoney(GetOptionDouble(QStringLiteral("PayUnit"))));
    Text1[6]->setText(FormatMoney(GetOptionDouble(QStringLiteral("OPayUnit"))));
}

// An empty part is refused before anything else. When the address is written, it is checked
// against every other row: while Adding, -1 is used as the excluded number. For example, editing
// station 7 to an address that station 3 holds fails with 611, naming computer 3.
void frmComputer::BeforeSave()
{
    Recordset& rs = requireRecordset();
    const QString source = QStringLiteral("frmComputer");
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << Text1[i]->text();
    for (const QString& p : parts)
        if (p.isEmpty())
            throw UserError(604, QStringLiteral("Invalid IP address."), source);
    // A row being edited keeps its stored address while the boxes still show it, whatever
    // that address is: only a new or changed address is checked and written.
    const bool changed = state() == State::Adding ||
                         IPAddrChanged(rs.value(QStringLiteral("IPAddr")).toString(), parts);
    std::optional<QString> ip;
    if (changed) {
        // Each part is a number up to 255: the station server matches the text of a real
        // peer address, which no other station may carry.
        ip = JoinIPAddr(parts);
        if (!ip)
            throw UserError(604, QStringLiteral("Invalid IP address."), source);
        const QVariant self = state() == State::Adding ? QVariant(-1) : currentKey();
        const QVariant other = connection()->scalar(
            QStringLiteral("SELECT ComNo FROM Computer WHERE IPAddr=?1 AND ComNo<>?2 LIMIT 1"),
            {*ip, self});
        if (other.isValid())
            throw UserError(611,
                            QStringLiteral("The IP address %1 is already used by computer %2.")
                                .arg(*ip, other.toString()),
                            source);
    }

    // A stored assembly date is never replaced; only a row without one, as on Add, gets
    // AsDateSerial.
    if (rs.value(QStringLiteral("AsDate")).isNull() && AsDateSerial != 0)
        rs.setValue(QStringLiteral("AsDate"), AsDateSerial);
    Label1[3]->setText(QString::number(CurrentOpCode));
    // ip has a value only when the address is new or changed, so an untouched address is never
    // rewritten.
    if (ip && (rs.value(QStringLiteral("IPAddr")).toString() != *ip ||
               rs.value(QStringLiteral("IPAddr")).isNull()))
        rs.setValue(QStringLiteral("IPAddr"), *ip);
}

// The lock state is remembered, because the command buttons follow it together with the operator's
// rights.
void frmComputer::LockFields(bool locked)
{
    RecordForm::LockFields(locked);
    m_fieldsLocked = locked;
    applyOperatorRights();
}

void frmComputer::applyOperatorRights()
{
    for (QPushButton* b : Command1)
        b->setEnabled(m_fieldsLocked && IsSupervisor());
}

// After the request is sent, RefreshRec reads the row again so that the shown status can follow
// the station.
void frmComputer::Command1_Click(int index)
{
    if (index < 0 || index > 2)
        return;
    // The buttons are the supervisor's; a call that reaches here some other way is
    // refused all the same.
    if (!IsSupervisor()) {
        ShowErrorResult(QStringLiteral("Only the supervisor can send commands to the stations."));
        return;
    }
    if (state() != State::Browsing || !hasCurrentRow())
        return;
    const QString ip = primaryRecordset()->value(QStringLiteral("IPAddr")).toString();
    if (ip.isEmpty())
        return;
    StationLink::instance().AskRemote(ip, QString::fromLatin1(kActions[index]), QString());
    RefreshRec();
}

// Each address box is tidied as it loses focus, unless it is read-only. The text is reset only
// when NormalizeIPPart changes it. Every event still reaches RecordForm.
bool frmComputer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < 4; ++i)
            if (watched == Text1[i] && !Text1[i]->isReadOnly()) {
                const QString fixed = NormalizeIPPart(Text1[i]->text());
                if (fixed != Text1[i]->text())
                    Text1[i]->setText(fixed);
            }
    }
    return RecordForm::eventFilter(watched, event);
}

// The width is the inner width less 390 twips. The upper half holds grids 0 and 1 side by side,
// with a gap between them, and grid 2 spans the full width below. For example, with w at 1000
// pixels and a 2-pixel gap, grid 0 is 500 wide and grid 1 starts 502 to the right, 498 wide.
void frmComputer::LayoutGrids(const QSize& inner)
{
    if (m_gridFrames.size() < 3)
        return;
    const int top = m_gridFrames[0]->y();
    const int left = m_gridFrames[0]->x();
    const int w = inner.width() - Twips(390);
    const int h = inner.height() - top - Twips(60) - picButtons->height() - picStatBox->height();
    const int gap = Twips(30);
    m_gridFrames[0]->setGeometry(left, top, std::max(w / 2, 0), std::max(h / 2, 0));
    m_gridFrames[1]->setGeometry(left + w / 2 + gap, top, std::max(w / 2 - gap, 0),
                                 std::max(h / 2, 0));
    m_gridFrames[2]->setGeometry(left, top + h / 2 + gap, std::max(w, 0), std::max(h / 2, 0));
}
