/*
 * Shows one row of the Booking table in a RecordForm window. The customer card is split over three
 * boxes and the date over three, while station and member come from lookup lists, and buttons lock
 * or recover the session at its station. RecordForm drives the row cycle and calls back
 * MoveComplete to show a row, AddDefaults for a new one, and BeforeSave to check the boxes and
 * write them into the recordset. Edit and Delete are rewired so the booking rules can refuse
 * first. Station commands go through a program-wide StationControl, or one built per window on its
 * connection.
 */
#include "bookings/ui/frmBook.h"

#include "bookings/BookingActions.h"
#include "bookings/BookingRow.h"
#include "bookings/BookingRules.h"
#include "bookings/BookingStations.h"
#include "bookings/ui/frmAddMaxUsage.h"
#include "data/Codecs.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/Recordset.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "windows/EntryFilter.h"
#include "windows/MainServices.h"
#include "windows/Twips.h"
#include "windows/UserError.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// This is shared by every frmBook window. While it is null, each window builds its own
// BookingStations.
StationControl* g_stations = nullptr;

// Names this window as the source of each UserError it throws.
const QString kSource = QStringLiteral("frmBook");

RecordForm::Definition bookDefinition()
{
    RecordForm::Definition d;
    d.name = QStringLiteral("frmBook");
    d.caption = QStringLiteral("Booking Details");
    d.table = QStringLiteral("Booking");
    d.keyColumn = QStringLiteral("BookNo");
    // column() indexes this order: 0 BookNo, 1 ComNo, 2 MemNo, 3 CustIC, 4 BDate, 5 BDur, 6
    // BStart, 7 BEnd, 8 Pay, 9 OPay, 10 OLog, 11 BDone.
    d.select = QStringLiteral("select BookNo,ComNo,MemNo,CustIC,BDate,BDur,BStart,BEnd,Pay,OPay,"
                              "OLog,BDone from Booking Order by BookNo");
    d.printEntries = {3};
    d.minimumTwips = QSize(7125, 4305);
    return d;
}
} // namespace

// The pointer is not owned and must outlive every station command of every frmBook. Passing
// nullptr goes back to per-window stations.
void frmBook::setStationControl(StationControl* stations)
{
    g_stations = stations;
}

frmBook::frmBook(QWidget* parent) : RecordForm(bookDefinition(), parent)
{
    // Must run first: the binds and connections below use the widgets it creates.
    buildFields();

    // Label1 0 to 5 show BookNo, OLog, BStart, BEnd, Pay and OPay. Text1[6] is the duration. Text1
    // 0 to 5 stay unbound: MoveComplete fills them and BeforeSave reads them back.
    binder().bind(Label1[0], QStringLiteral("BookNo"), FieldBinder::Kind::Integer);
    binder().bind(Label1[1], QStringLiteral("OLog"), FieldBinder::Kind::Integer);
    binder().bind(Label1[2], QStringLiteral("BStart"), FieldBinder::Kind::TimeOfDay);
    binder().bind(Label1[3], QStringLiteral("BEnd"), FieldBinder::Kind::TimeOfDay);
    binder().bind(Label1[4], QStringLiteral("Pay"), FieldBinder::Kind::Money);
    binder().bind(Label1[5], QStringLiteral("OPay"), FieldBinder::Kind::Money);
    binder().bind(Text1[6], QStringLiteral("BDur"), FieldBinder::Kind::Integer);
    for (int i = 0; i < 6; ++i)
        addSplitBox(Text1[i]);
    // A number may be typed as well as picked: a café's members are too many to scroll to.
    addLookupList(DataCombo1[0], QStringLiteral("Computer"), QStringLiteral("ComNo"),
                  QStringLiteral("Computer ID %1 does not exist."));
    addLookupList(DataCombo1[1], QStringLiteral("Member"), QStringLiteral("MemNo"),
                  QStringLiteral("Membership ID %1 does not exist."));
    addChangeButton(Command3);
    for (QLabel* l : Label3)
        addCurrencyLabel(l);

    // Edit and Delete carry the booking's own refusals before the common steps.
    disconnect(cmdEdit, nullptr, this, nullptr);
    disconnect(cmdDelete, nullptr, this, nullptr);
    // Without the disconnects above, RecordForm's own handler would also run on each click, and
    // the booking's refusal would come too late.
    connect(cmdEdit, &QPushButton::clicked, this, &frmBook::bookEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmBook::bookDelete_Click);
    connect(Command1, &QPushButton::clicked, this, &frmBook::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmBook::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmBook::Command3_Click);

    // Load runs last, once every widget, binding and connection is in place.
    Load();
}

frmBook::~frmBook() = default;

void frmBook::buildFields()
{
    auto label = [this](const QString& name, const QString& text, const QRect& r) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(r);
        return l;
    };
    auto indexed = [](const char* name, int i) {
        // Gives names such as "lblLabels_3", one per array slot.
        return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i);
    };

    // Captions: the left column at 300, the right one at 3870, each at its field's top.
    const char* captions[12] = {
        "Booking ID:",   "Computer ID:",      "Membership ID:", "Customer ID:",
        "Booking Date:", "Booking Duration:", "Time Start:",    "Time End:",
        "Payment:",      "Overdue Payment:",  "Last Operator:", "Total Payment:"};
    // Captions 10 (Last Operator) and 11 (Total Payment) share the top 2235, one in each column.
    const int tops[12] = {300, 600, 990, 1410, 1800, 240, 690, 1080, 1455, 1845, 2235, 2235};
    for (int i = 0; i < 12; ++i) {
        // Indexes 5 to 9 and 11 go in the right column at 3870; 0 to 4 and 10 go in the left
        // column at 300, which is narrower.
        const bool right = (i >= 5 && i <= 9) || i == 11;
        lblLabels[i] =
            label(indexed("lblLabels", i), QString::fromLatin1(captions[i]),
                  right ? TwipsRect(3870, tops[i], 1485, 255) : TwipsRect(300, tops[i], 1335, 255));
    }

    // "*" before the fields that a booking needs one of.
    const int starTops[4] = {600, 990, 1410, 240};
    // By their tops, the stars mark Computer ID, Membership ID, Customer ID and, in the right
    // column, Booking Duration.
    const int starLefts[4] = {150, 150, 150, 3720};
    for (int i = 0; i < 4; ++i)
        Label5[i] = label(indexed("Label5", i), QStringLiteral("*"),
                          TwipsRect(starLefts[i], starTops[i], 150, 255));

    // Plain labels bound to their columns.
    const QRect label1[6] = {TwipsRect(1635, 300, 1485, 255), TwipsRect(1635, 2235, 1485, 255),
                             TwipsRect(5295, 690, 1395, 255), TwipsRect(5295, 1080, 1395, 255),
                             TwipsRect(5790, 1455, 900, 255), TwipsRect(5790, 1845, 900, 255)};
    for (int i = 0; i < 6; ++i) {
        Label1[i] = label(indexed("Label1", i), QString(), label1[i]);
        // The times and amounts (2 to 5) are right-aligned; BookNo and OLog are not.
        if (i >= 2)
            Label1[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Label4 holds the total that showTotal computes.
    Label4 = label(QStringLiteral("Label4"), QString(), TwipsRect(5790, 2235, 900, 255));
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // These currency labels sit beside Overdue Payment (1845), Payment (1455) and the total
    // (2235).
    const int currencyTops[3] = {1845, 1455, 2235};
    for (int i = 0; i < 3; ++i)
        Label3[i] = label(indexed("Label3", i), QStringLiteral("USD"),
                          TwipsRect(5310, currencyTops[i], 480, 255));

    // The lookups: pick-only lists of stations and members.
    for (int i = 0; i < 2; ++i) {
        DataCombo1[i] = new QComboBox(this);
        DataCombo1[i]->setObjectName(indexed("DataCombo1", i));
        DataCombo1[i]->setGeometry(TwipsRect(1650, i == 0 ? 600 : 990, 1920, 315));
        EntryFilter::apply(DataCombo1[i], EntryFilter::Keys::None);
    }

    // The identity card in three parts, the date in three, the minutes.
    struct Box
    {
        int left, top, width, length;
    };
    // The last field is the box's digit limit: card 6, 2 and 4; date 2, 2 and 4; duration 4.
    const Box boxes[7] = {{1650, 1410, 765, 6}, {2520, 1410, 390, 2}, {3015, 1410, 555, 4},
                          {1650, 1800, 390, 2}, {2145, 1800, 390, 2}, {2640, 1800, 555, 4},
                          {5295, 240, 675, 4}};
    for (int i = 0; i < 7; ++i) {
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(indexed("Text1", i));
        Text1[i]->setGeometry(TwipsRect(boxes[i].left, boxes[i].top, boxes[i].width, 285));
        // The three card boxes select their text on entry and pad with zeros on leaving. The date
        // boxes do neither.
        if (i < 3)
            EntryFilter::apply(Text1[i], EntryFilter::Keys::Digits, EntryFilter::Select::All,
                               EntryFilter::Leave::PadZeros, boxes[i].length);
        else if (i < 6)
            EntryFilter::apply(Text1[i], EntryFilter::Keys::Digits, EntryFilter::Select::Nothing,
                               EntryFilter::Leave::Nothing, boxes[i].length);
        else
            // No length limit on the box itself: the top-up strip may write more than four
            // digits, which must not be cut; typing is held to four digits below.
            EntryFilter::apply(Text1[i], EntryFilter::Keys::Digits, EntryFilter::Select::All);
    }
    Text1[6]->setAlignment(Qt::AlignRight);
    // Adds the four-digit typing limit and the minimum of 1 to the duration box.
    attachDurationRules();
    // The dashes between the card parts and between the date parts.
    const QRect dashes[4] = {TwipsRect(2445, 1440, 60, 255), TwipsRect(2940, 1440, 60, 255),
                             TwipsRect(2055, 1830, 60, 255), TwipsRect(2550, 1830, 60, 255)};
    for (int i = 0; i < 4; ++i)
        Label2[i] = label(indexed("Label2", i), QStringLiteral("-"), dashes[i]);
    Label2[4] = label(indexed("Label2", 4), QStringLiteral("min."), TwipsRect(6000, 270, 400, 255));

    Command3 = new QPushButton(QStringLiteral("+"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(TwipsRect(6405, 225, 285, 300));
    Command3->setToolTip(
        QStringLiteral("Click on this button to convert the payment to minute(s)."));
    Command1 = new QPushButton(QStringLiteral("&Transaction Done"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(1185, 2670, 2040, 330));
    Command1->setToolTip(
        QStringLiteral("This will ask the remote PC for finishing the transaction."));
    Command2 = new QPushButton(QStringLiteral("Transaction Reco&very"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(TwipsRect(3855, 2685, 2040, 330));
    Command2->setToolTip(QStringLiteral(
        "This is used to finish the transaction due to power failure on the remote side."));
    // None of the three becomes the default button when it takes the focus.
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setAutoDefault(false);
    // MoveComplete enables the station buttons only for a running session.
    Command1->setEnabled(false);
    Command2->setEnabled(false);
}

StationControl& frmBook::stations()
{
    // The program-wide control wins. Otherwise one BookingStations is made on first use, on this
    // window's connection, and kept with the window.
    if (g_stations)
        return *g_stations;
    if (!m_ownStations)
        m_ownStations = std::make_unique<BookingStations>(*connection());
    return *m_ownStations;
}

QVariant frmBook::column(int index) const
{
    Recordset* rs = primaryRecordset();
    // With no recordset or no row, the result is an invalid QVariant, which the receipt shows as
    // empty.
    if (!rs || !hasCurrentRow())
        return {};
    return rs->value(index);
}

BookingRow frmBook::currentRow() const
{
    Recordset* rs = primaryRecordset();
    // The row is not checked here, so callers test hasCurrentRow first.
    return rs ? BookingRow::fromRecordset(*rs) : BookingRow{};
}

// --- getters of the receipt -------------------------------------------------------------

QVariant frmBook::GetBookNo() const
{
    return column(0);
}
QVariant frmBook::GetUserID() const
{
    // The receipt's user is the member number when set, and otherwise the customer card.
    const QVariant mem = column(2);
    return IsEmptyColumn(mem) ? column(3) : mem;
}
QVariant frmBook::GetBDate() const
{
    return column(4);
}
QVariant frmBook::GetBDur() const
{
    return column(5);
}
QVariant frmBook::GetBStart() const
{
    return column(6);
}
QVariant frmBook::GetBEnd() const
{
    return column(7);
}
QVariant frmBook::GetBPay() const
{
    return column(8);
}
QVariant frmBook::GetBOPay() const
{
    return column(9);
}

// --- the row display ---------------------------------------------------------------------

void frmBook::showLookup(QComboBox* box, const QVariant& value)
{
    // Blocked signals keep the clearing and setting below from reading as a choice typed by the
    // user.
    const QSignalBlocker block(box);
    QLineEdit* edit = box->lineEdit();
    if (edit)
        edit->setPlaceholderText(QString());
    // Emptied first, so no value or greyed placeholder from the previous row stays behind.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    if (IsEmptyColumn(value))
        return;
    const QString text = value.toString();
    if (lookupHolds(box, text))
        FieldBinder::setText(box, text);
    else if (edit)
        // A station or member deleted since: shown greyed, and a save leaves it as it is.
        edit->setPlaceholderText(text);
}

void frmBook::showTotal()
{
    // Adds the texts as displayed, so the total agrees with the labels: 2.50 and 1.25 give 3.75.
    // Either one empty clears the total.
    const QString pay = Label1[4]->text(), oPay = Label1[5]->text();
    if (pay.isEmpty() || oPay.isEmpty()) {
        Label4->clear();
        return;
    }
    // The sum of the two amounts as shown above it.
    Label4->setText(FormatMoney(RoundToCent(pay.toDouble()) + RoundToCent(oPay.toDouble())));
}

void frmBook::MoveComplete(bool hasRow)
{
    if (!hasRow) {
        // Without a row, the lookups and total are emptied and the station buttons and Edit are
        // switched off.
        showLookup(DataCombo1[0], {});
        showLookup(DataCombo1[1], {});
        Label4->clear();
        Command1->setEnabled(false);
        Command2->setEnabled(false);
        setEditEnabled(false);
        toolbarButtons(3, 3, false);
        return;
    }
    const BookingRow row = currentRow();

    if (!IsEmptyColumn(row.bDate)) {
        // The day number is formatted as ddMMyyyy and cut into its day, month and year boxes.
        const QString dmy = FromDayNumber(row.bDate.toInt()).toString(QStringLiteral("ddMMyyyy"));
        Text1[3]->setText(dmy.mid(0, 2));
        Text1[4]->setText(dmy.mid(2, 2));
        Text1[5]->setText(dmy.mid(4, 4));
    } else {
        for (int i = 3; i < 6; ++i)
            Text1[i]->clear();
    }

    const QString ic = row.custIC.toString();
    if (!ic.isEmpty()) {
        // Assumes the stored card form with one character after the sixth and ninth digit:
        // "123456-78-9012" gives 123456, 78 and 9012.
        Text1[0]->setText(ic.left(6));
        Text1[1]->setText(ic.mid(7, 2));
        Text1[2]->setText(ic.right(4));
    } else {
        for (int i = 0; i < 3; ++i)
            Text1[i]->clear();
    }

    // A running session may be locked or recovered and not edited; a waiting one edited.
    const bool running = IsRunningSession(row);
    Command1->setEnabled(running);
    Command2->setEnabled(running);
    // Edit is allowed only when the session is not running and the booking rules allow the edit.
    setEditEnabled(!running && IsEditableBooking(row));
    // The toolbar follows Edit, but only while browsing.
    toolbarButtons(3, 3, state() == State::Browsing && cmdEdit->isEnabled());

    showLookup(DataCombo1[0], row.comNo);
    showLookup(DataCombo1[1], row.memNo);
    showTotal();
}

// --- Add, Edit, Update, Delete -----------------------------------------------------------

void frmBook::AddDefaults()
{
    // A new row starts with a zeroed card, today's date from Clock, the BookDur option as its
    // duration, and the current operator.
    Text1[0]->setText(QStringLiteral("000000"));
    Text1[1]->setText(QStringLiteral("00"));
    Text1[2]->setText(QStringLiteral("0000"));
    const QString dmy = Clock::instance().now().date().toString(QStringLiteral("ddMMyyyy"));
    Text1[3]->setText(dmy.mid(0, 2));
    Text1[4]->setText(dmy.mid(2, 2));
    Text1[5]->setText(dmy.mid(4, 4));
    Text1[6]->setText(GetOptionText(QStringLiteral("BookDur")));
    Label1[1]->setText(QString::number(CurrentOpCode));
    Label1[2]->setText(QStringLiteral("00:00"));
    Label1[3]->setText(QStringLiteral("00:00"));
    Label1[4]->setText(QStringLiteral("0.00"));
    Label1[5]->setText(QStringLiteral("0.00"));
    Label4->setText(QStringLiteral("0.00"));
    showLookup(DataCombo1[0], {});
    showLookup(DataCombo1[1], {});
    Command1->setEnabled(false);
    Command2->setEnabled(false);
}

void frmBook::EditRec()
{
    bookEdit_Click();
}

void frmBook::bookEdit_Click()
{
    // A click while adding or editing does nothing.
    if (state() != State::Browsing)
        return;
    // Only a booking whose session has not started may change; Edit is simply greyed out.
    if (hasCurrentRow() && !IsWaitingBooking(currentRow())) {
        setEditEnabled(false);
        toolbarButtons(3, 3, false);
        return;
    }
    cmdEdit_Click();
}

void frmBook::BeforeSave()
{
    Recordset& rs = requireRecordset();
    if (state() == State::Editing) {
        // The station may have started the session since the row was read: its start must
        // not be written over.
        const auto stored = BookingRow::load(*connection(), currentKey());
        if (!stored)
            throw UserError(0,
                            QStringLiteral("Booking %1 was deleted since it was read; the changes "
                                           "were not saved.")
                                .arg(currentKey().toString()),
                            kSource);
        // Throwing here stops BeforeSave before any value is written into the recordset.
        const QString refusal = RefuseSaveOfStarted(*stored);
        if (!refusal.isEmpty())
            throw UserError(0, refusal, kSource);
    }

    // The member text and the six boxes go to ValidateBookingEntry, which fills custIC and bDate
    // or returns an error with its number and text.
    const BookingEntry entry{DataCombo1[1]->currentText(),
                             Text1[0]->text(),
                             Text1[1]->text(),
                             Text1[2]->text(),
                             Text1[3]->text(),
                             Text1[4]->text(),
                             Text1[5]->text()};
    BookingValues values;
    if (const auto error = ValidateBookingEntry(entry, values))
        throw UserError(error->number, error->text, kSource);
    const auto minutes = BookingMinutes(Text1[6]->text());
    if (!minutes)
        throw UserError(0,
                        QStringLiteral("Booking duration \"%1\" is not a number of minutes.")
                            .arg(Text1[6]->text()),
                        kSource);
    // Written back so the box bound to BDur holds the number BookingMinutes accepted.
    Text1[6]->setText(QString::number(*minutes));

    // Stamps OLog, through its bound label, with the operator who saves.
    Label1[1]->setText(QString::number(CurrentOpCode));
    rs.setValue(QStringLiteral("CustIC"), values.custIC);
    rs.setValue(QStringLiteral("BDate"), values.bDate);
    // An empty lookup leaves the column as read. A station or member that was deleted, and is
    // shown only as a placeholder, is therefore kept.
    if (!DataCombo1[0]->currentText().isEmpty())
        rs.setValue(QStringLiteral("ComNo"), DataCombo1[0]->currentText().toInt());
    if (!DataCombo1[1]->currentText().isEmpty())
        rs.setValue(QStringLiteral("MemNo"), DataCombo1[1]->currentText().toInt());
    // BDone follows Command1's state, which MoveComplete sets from whether the shown row was
    // running.
    rs.setValue(QStringLiteral("BDone"), Command1->isEnabled() ? 1 : 0);
    if (state() == State::Editing) {
        // Written with their read values, so that the save is refused when the station has
        // started or ended the session meanwhile.
        rs.setValue(QStringLiteral("BStart"), 0);
        rs.setValue(QStringLiteral("BEnd"), 0);
    }
}

void frmBook::DeleteRec()
{
    bookDelete_Click();
}

void frmBook::bookDelete_Click()
{
    if (state() != State::Browsing)
        return;
    bool allowed = true;
    if (hasCurrentRow()) {
        // allowed stays true only when runCommand reports that the check went through without a
        // refusal.
        allowed = runCommand([this] {
            // As stored now: a session may have started since the row was read.
            const QString refusal = RefuseBookingDelete(*connection(), currentKey());
            if (!refusal.isEmpty())
                throw UserError(0, refusal, kSource);
        });
    }
    if (allowed)
        cmdDelete_Click();
}

// --- station commands --------------------------------------------------------------------

void frmBook::Command1_Click()
{
    // Station commands run only while browsing a row.
    if (state() != State::Browsing || !hasCurrentRow())
        return;
    const BookingRow row = currentRow();
    // A booking without a station gets no lock, and nothing is shown.
    if (row.comNo.toInt() <= 0)
        return;
    BookingActionResult result;
    {
        // The inner scope ends the busy cursor before any error message is shown.
        BusyCursor busy; // the arrow with the hourglass while a station command runs
        try {
            // The lock goes only to a session that still runs: once it has ended, the station
            // may already serve the next customer.
            const auto stored = BookingRow::load(*connection(), row.bookNo);
            if (!stored || !IsRunningSession(*stored))
                result.message = QStringLiteral("Booking %1 is no longer running; the lock was "
                                                "not sent.")
                                     .arg(row.bookNo.toString());
            else
                result = TransactionDone(stations(), *stored);
        } catch (const DbError& e) {
            result.message = e.text();
        }
        // The refresh runs after success or failure, so the window shows the row as stored now.
        cmdRefresh_Click();
    }
    if (!result.message.isEmpty())
        ShowErrorResult(result.message);
}

void frmBook::Command2_Click()
{
    if (state() != State::Browsing || !hasCurrentRow())
        return;
    const BookingRow row = currentRow();
    // A booking marked done, or without a station, is not recovered, and nothing is shown.
    if (row.comNo.toInt() <= 0 || row.bDone.toInt() != 0)
        return;
    BookingActionResult result;
    {
        BusyCursor busy; // the arrow with the hourglass while a station command runs
        try {
            // The key names the booking's date; the station server counts from the day the
            // session really started when it knows it.
            result = TransactionRecovery(stations(), row, row.bDate.toInt());
        } catch (const DbError& e) {
            result.message = e.text();
        }
        cmdRefresh_Click();
    }
    if (!result.message.isEmpty())
        ShowErrorResult(result.message);
}

// --- minutes from money -------------------------------------------------------------------

void frmBook::Command3_Click()
{
    // The strip converts into the duration box only while a row is being added or edited.
    if (state() == State::Browsing)
        return;
    pointStrip(true);
}

void frmBook::ActivatedWhileChanging()
{
    // Activation re-points an already loaded strip at this window's box but never opens one.
    pointStrip(false);
}

void frmBook::pointStrip(bool open)
{
    // The one strip serves the window that pointed it last; activation re-points it only
    // when it is loaded.
    frmAddMaxUsage* strip = open ? frmAddMaxUsage::instance() : frmAddMaxUsage::loaded();
    if (!strip)
        return;
    // Re-targeting empties the strip's box when it served another box or mode. ModifyGUI then lays
    // it out for minutes.
    strip->SetMinutesTarget(Text1[6]);
    strip->ModifyGUI();
    // Only the "+" click docks and shows the strip.
    if (open)
        strip->Dock();
}

// --- entry rules of the duration box ---------------------------------------------------

namespace {
// Typing is held to four digits, and leaving the box empty or below 1 makes it 1.
class DurationRules : public QObject
{
public:
    // Parented to the box, so the rules are deleted with it.
    explicit DurationRules(QLineEdit* box) : QObject(box), m_box(box)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A read-only box, such as while browsing, gets no rules.
        if (watched != m_box || m_box->isReadOnly())
            return false;
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            const QString t = ke->text();
            // Only digits typed without Ctrl or Alt are limited; editing keys and shortcuts pass.
            const bool typed = !t.isEmpty() && t.at(0).isDigit() &&
                               !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            // "1234" with nothing selected leaves 4, so the digit is swallowed. With "34" selected
            // it leaves 2, so the digit replaces the selection.
            return typed && m_box->text().size() - m_box->selectedText().size() >= 4;
        }
        if (event->type() == QEvent::FocusOut) {
            // A text that is no number stays as it is, to be refused when the row is saved.
            const QString t = m_box->text().trimmed();
            bool ok = false;
            const double v = t.toDouble(&ok);
            // "" and "0.5" become "1"; "90" and "abc" stay as they are.
            if (t.isEmpty() || (ok && v < 1))
                m_box->setText(QStringLiteral("1"));
        }
        // The box still gets every event, focus-out included.
        return false;
    }

private:
    QLineEdit* m_box;
};
} // namespace

void frmBook::attachDurationRules()
{
    // The rules object is owned by the box it is parented to.
    new DurationRules(Text1[6]);
}
