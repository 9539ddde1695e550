/*
 * Shows and edits members of the Member table on top of RecordForm. buildControls places the
 * controls and binds most of them to columns, while the identity card, the phone and the expiry
 * date are spread over several boxes and are split in MoveComplete and joined in BeforeSave by
 * hand. A child grid lists the member's bookings by MemNo. The maximum usage box is open only to
 * supervisors; other operators add credit through the frmAddMaxUsage strip, and expiry renewals go
 * straight to the database through RenewExpiry, which keeps each new day in m_renewed until the
 * rows are read again.
 */
#include "bookings/ui/frmMember.h"

#include "bookings/ui/frmAddMaxUsage.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/Recordset.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "windows/EntryFilter.h"
#include "windows/Twips.h"
#include "windows/UserError.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {
RecordForm::Definition memberDefinition()
{
    RecordForm::Definition d;
    d.name = QStringLiteral("frmMember");
    d.caption = QStringLiteral("Membership Details");
    d.table = QStringLiteral("Member");
    d.keyColumn = QStringLiteral("MemNo");
    d.select = QStringLiteral(
        "SELECT MemNo,MName,MSex,MAge,MemIC,MPass,MAddr,MPhone,MEmail,MHompage,BonusPoint,"
        "CurUsage,MaxUsage,Discount,MEDate,OLog FROM Member ORDER BY MemNo");
    d.printEntries = {1, 5};
    d.minimumTwips = QSize(7710, 6150);
    d.gridMarginTwips = 240;
    d.buttonLeftsTwips = {270, 1770, 3270, 4770, 6270};
    return d;
}

// Top of the booking grid caption in twips; buildControls and LayoutGrids both place the grid
// below it, so the two layouts agree.
constexpr int kGridTop = 3750;
constexpr int kGridCaptionHeight = 255;

// Today's date as a day number, the form in which the expiry is stored and shown.
int today()
{
    return ToDayNumber(Clock::instance().now().date());
}
} // namespace

frmMember::frmMember(QWidget* parent) : RecordForm(memberDefinition(), parent)
{
    // Must come before Load: MoveComplete and the other handlers write into the boxes and labels
    // it creates.
    buildControls();
    Load();
}

void frmMember::buildControls()
{
    auto caption = [this](const QString& text, int left, int top, int width = 1335) {
        auto* l = new QLabel(text, this);
        l->setGeometry(TwipsRect(left, top, width, 255));
        return l;
    };
    auto valueLabel = [this](const char* name, int left, int top, int width) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(TwipsRect(left, top, width, 255));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setIndent(3);
        return l;
    };
    // Stores each box in Text1 by index. Index 6 is never filled here: the address is a
    // QPlainTextEdit kept in txtAddress, which only borrows the name Text1_6.
    auto box = [this](int index, int left, int top, int width, int height = 285) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Text1_%1").arg(index));
        e->setGeometry(TwipsRect(left, top, width, height));
        Text1[index] = e;
        return e;
    };
    using K = EntryFilter::Keys;
    using S = EntryFilter::Select;
    using L = EntryFilter::Leave;
    using F = FieldBinder::Kind;

    // Left column.
    caption(QStringLiteral("Membership ID:"), 225, 285);
    Label1[0] = valueLabel("Label1_0", 1650, 285, 1515);
    binder().bind(Label1[0], QStringLiteral("MemNo"), F::Integer);

    caption(QStringLiteral("Member Name:"), 225, 622);
    box(0, 1650, 622, 2115);
    EntryFilter::apply(Text1[0], K::Any, S::Nothing, L::Nothing, 50);
    binder().bind(Text1[0], QStringLiteral("MName"));

    caption(QStringLiteral("Sex:"), 225, 989);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(TwipsRect(1650, 989, 2115, 315));
    Combo1->addItems({QStringLiteral("Female"), QStringLiteral("Male")});
    // No sex is selected until a row or the operator picks one.
    Combo1->setCurrentIndex(-1);
    EntryFilter::apply(Combo1, K::PickList);
    binder().bind(Combo1, QStringLiteral("MSex"));

    caption(QStringLiteral("Age:"), 225, 1386);
    box(1, 1650, 1386, 600)->setAlignment(Qt::AlignRight);
    EntryFilter::apply(Text1[1], K::Digits, S::All, L::ZeroWhenEmpty, 3);
    binder().bind(Text1[1], QStringLiteral("MAge"), F::Integer);
    caption(QStringLiteral("year(s) old"), 2310, 1400, 1000);

    caption(QStringLiteral("ID Card:"), 225, 1753);
    box(2, 1650, 1753, 765);
    caption(QStringLiteral("-"), 2460, 1770, 100);
    box(3, 2580, 1753, 390);
    caption(QStringLiteral("-"), 3010, 1770, 100);
    box(4, 3120, 1753, 615);
    // The three identity card boxes take 6, 2 and 4 digits, padded with zeros on leaving; they are
    // not bound to a column, so BeforeSave joins them into MemIC.
    const int icLengths[] = {6, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EntryFilter::apply(Text1[2 + i], K::Digits, S::All, L::PadZeros, icLengths[i]);
        addSplitBox(Text1[2 + i]);
    }

    caption(QStringLiteral("Login Password:"), 225, 2120);
    box(5, 1650, 2120, 2115)->setEchoMode(QLineEdit::Password);
    EntryFilter::apply(Text1[5], K::Password, S::Nothing, L::Nothing, 20);
    binder().bind(Text1[5], QStringLiteral("MPass"));

    caption(QStringLiteral("*"), 105, 2487, 100);
    caption(QStringLiteral("Address:"), 225, 2487);
    txtAddress = new QPlainTextEdit(this);
    txtAddress->setObjectName(QStringLiteral("Text1_6"));
    txtAddress->setGeometry(TwipsRect(1650, 2487, 2115, 1020));
    txtAddress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtAddress->setTabChangesFocus(true);
    EntryFilter::apply(txtAddress, K::Any, S::Nothing, L::Nothing, 255);
    binder().bind(txtAddress, QStringLiteral("MAddr"));

    // Right column.
    caption(QStringLiteral("*"), 4020, 225, 100);
    caption(QStringLiteral("Phone No.:"), 4140, 225);
    box(7, 5475, 225, 480);
    caption(QStringLiteral("-"), 6000, 240, 100);
    box(8, 6120, 225, 1200);
    // The phone boxes are not bound either: MoveComplete splits MPhone into them and BeforeSave
    // joins them back.
    EntryFilter::apply(Text1[7], K::Digits, S::All, L::Nothing, 3);
    EntryFilter::apply(Text1[8], K::Digits, S::All, L::Nothing, 9);
    addSplitBox(Text1[7]);
    addSplitBox(Text1[8]);

    caption(QStringLiteral("*"), 4020, 585, 100);
    caption(QStringLiteral("Email:"), 4140, 585);
    box(9, 5475, 585, 1845);
    EntryFilter::apply(Text1[9], K::Any, S::AllFromEnd, L::Nothing, 30);
    binder().bind(Text1[9], QStringLiteral("MEmail"));

    caption(QStringLiteral("*"), 4020, 960, 100);
    caption(QStringLiteral("Homepage:"), 4140, 960);
    box(10, 5475, 960, 1845);
    EntryFilter::apply(Text1[10], K::Any, S::AllFromEnd, L::Nothing, 100);
    binder().bind(Text1[10], QStringLiteral("MHompage"));

    caption(QStringLiteral("*"), 4020, 1335, 100);
    caption(QStringLiteral("Bonus Point:"), 4140, 1335);
    box(13, 5475, 1335, 1845)->setAlignment(Qt::AlignRight);
    Text1[13]->setToolTip(QStringLiteral("This will use for promotion purpose."));
    EntryFilter::apply(Text1[13], K::Digits, S::All, L::ZeroWhenEmpty, 9);
    binder().bind(Text1[13], QStringLiteral("BonusPoint"), F::Integer, 0);

    caption(QStringLiteral("Current Usage:"), 4140, 1785);
    Label2[0] = caption(QStringLiteral("USD"), 5475, 1785, 450);
    Label2[0]->setObjectName(QStringLiteral("Label2_0"));
    Label1[1] = valueLabel("Label1_1", 5955, 1785, 1350);
    Label1[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    binder().bind(Label1[1], QStringLiteral("CurUsage"), F::Money, 0);

    caption(QStringLiteral("Maximum Usage:"), 4140, 2100);
    Label2[1] = caption(QStringLiteral("USD"), 5475, 2115, 450);
    Label2[1]->setObjectName(QStringLiteral("Label2_1"));
    box(11, 5940, 2100, 1020)->setAlignment(Qt::AlignRight);
    // Disabled from the start; applyRightsRule opens it for supervisors when a member is added or
    // edited.
    Text1[11]->setEnabled(false);
    EntryFilter::apply(Text1[11], K::Money, S::All, L::ZeroWhenEmpty, 13);
    binder().bind(Text1[11], QStringLiteral("MaxUsage"), F::Money, 0);
    cmdAddUsage = new QPushButton(QStringLiteral("+"), this);
    cmdAddUsage->setObjectName(QStringLiteral("cmdAddUsage"));
    cmdAddUsage->setGeometry(TwipsRect(7020, 2100, 300, 300));
    cmdAddUsage->setToolTip(
        QStringLiteral("Click on this button to add usage to the membership account."));
    addChangeButton(cmdAddUsage);
    addCurrencyLabel(Label2[0]);
    addCurrencyLabel(Label2[1]);

    caption(QStringLiteral("*"), 4020, 2475, 100);
    caption(QStringLiteral("Discount:"), 4140, 2475);
    box(12, 5475, 2475, 690)->setAlignment(Qt::AlignRight);
    Text1[12]->setToolTip(QStringLiteral("Discount given to each usage."));
    // A percentage with three decimals ("12.345") fits: it is kept as typed, not in cents.
    EntryFilter::apply(Text1[12], K::Decimal, S::All, L::ZeroWhenEmpty, 6);
    binder().bind(Text1[12], QStringLiteral("Discount"), F::Percent, 0);
    caption(QStringLiteral("%"), 6210, 2490, 200);

    caption(QStringLiteral("Expiry Date:"), 4140, 2928);
    // Not bound: MoveComplete and RenewExpiry fill it from m_expiryDay.
    Label1[2] = valueLabel("Label1_2", 5475, 2928, 1125);
    cmdRenew = new QPushButton(QStringLiteral("+"), this);
    cmdRenew->setObjectName(QStringLiteral("cmdRenew"));
    cmdRenew->setGeometry(TwipsRect(7020, 2880, 300, 300));
    cmdRenew->setToolTip(QStringLiteral("Click on this button to renew the membership period."));
    addChangeButton(cmdRenew);

    caption(QStringLiteral("Last Operator:"), 4140, 3300);
    Label1[3] = valueLabel("Label1_3", 5475, 3300, 1515);
    binder().bind(Label1[3], QStringLiteral("OLog"), F::Integer);

    for (QLabel* l : {Label1[1], Label1[3]})
        l->setAlignment(l == Label1[1] ? Qt::AlignRight | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);

    // The member's bookings.
    lblGridCaption = new QLabel(QStringLiteral("Booking Information"), this);
    lblGridCaption->setObjectName(QStringLiteral("lblGridCaption"));
    lblGridCaption->setAlignment(Qt::AlignCenter);
    lblGridCaption->setAutoFillBackground(true);
    lblGridCaption->setBackgroundRole(QPalette::Dark);
    lblGridCaption->setForegroundRole(QPalette::BrightText);
    grdDataGrid = new QTableView(this);
    grdDataGrid->setObjectName(QStringLiteral("grdDataGrid"));
    grdDataGrid->setGeometry(
        TwipsRect(120, kGridTop + kGridCaptionHeight, 7365, 1305 - kGridCaptionHeight));
    lblGridCaption->setGeometry(TwipsRect(120, kGridTop, 7365, kGridCaptionHeight));
    // Bookings whose MemNo matches the current member's MemNo; the ten captions follow the ten
    // selected columns in order.
    addChildGrid(grdDataGrid,
                 QStringLiteral("SELECT BookNo,ComNo,MemNo,BDate,BDur,BStart,BEnd,Pay,OPay,OLog "
                                "FROM Booking WHERE MemNo=? ORDER BY BookNo"),
                 QStringLiteral("MemNo"),
                 {QStringLiteral("Booking ID"), QStringLiteral("Computer ID"),
                  QStringLiteral("Membership ID"), QStringLiteral("Booking Date"),
                  QStringLiteral("Booking Duration"), QStringLiteral("Time Start"),
                  QStringLiteral("Time End"), QStringLiteral("Payment"),
                  QStringLiteral("Overdue Payment"), QStringLiteral("Last Operator")},
                 QStringLiteral("BookNo"));

    connect(cmdAddUsage, &QPushButton::clicked, this, &frmMember::cmdAddUsage_Click);
    connect(cmdRenew, &QPushButton::clicked, this, &frmMember::cmdRenew_Click);
}

void frmMember::LayoutGrids(const QSize& inner)
{
    // The grid is null until buildControls has made it, so a layout call arriving earlier does
    // nothing.
    if (!grdDataGrid)
        return;
    const int width = inner.width() - Twips(definition().gridMarginTwips);
    // Grid height is what remains below kGridTop after a 30-twip gap, the button strip and the
    // status box; both sizes are clamped at zero so a small window gives no negative size.
    const int height =
        inner.height() - Twips(kGridTop) - Twips(30) - picButtons->height() - picStatBox->height();
    lblGridCaption->setGeometry(Twips(120), Twips(kGridTop), std::max(width, 0),
                                Twips(kGridCaptionHeight));
    grdDataGrid->setGeometry(Twips(120), Twips(kGridTop + kGridCaptionHeight), std::max(width, 0),
                             std::max(height - Twips(kGridCaptionHeight), 0));
}

void frmMember::MoveComplete(bool hasRow)
{
    // Identity card: six digits, two and four, joined by hyphens.
    const QVariant ic = current(QStringLiteral("MemIC"));
    // Example: "123456-78-9012" gives left(6) "123456", mid(7,2) "78" and right(4) "9012". A value
    // under four characters goes whole into the last box.
    if (hasRow && !ic.isNull() && ic.isValid()) {
        const QString s = ic.toString();
        Text1[2]->setText(s.left(6));
        Text1[3]->setText(s.mid(7, 2));
        Text1[4]->setText(s.size() >= 4 ? s.right(4) : s);
    } else {
        for (int i = 2; i <= 4; ++i)
            Text1[i]->clear();
    }

    // Phone: area code and number around the first hyphen; a phone without one is all
    // number, so that saving the member keeps it.
    QString area, number;
    const QString phone = current(QStringLiteral("MPhone")).toString();
    // SplitPhoneNo runs only for a real value; an empty phone or a bare "-" leaves both boxes
    // empty.
    if (hasRow && !phone.isEmpty() && phone != QLatin1String("-"))
        SplitPhoneNo(phone, area, number);
    Text1[7]->setText(area);
    Text1[8]->setText(number);
    // The shown parts are remembered so that BeforeSave writes MPhone only when the operator
    // changed one of the boxes.
    m_shownArea = area;
    m_shownNumber = number;

    // Expiry.
    if (hasRow) {
        const QVariant key = currentKey();
        const QVariant stored = current(QStringLiteral("MEDate"));
        // A renewal made since the rows were read wins, because the recordset still holds the old
        // MEDate. The label stays empty only when the stored expiry is null and no renewal exists.
        if (key.isValid() && m_renewed.contains(key.toLongLong()))
            m_expiryDay = m_renewed.value(key.toLongLong());
        else
            m_expiryDay = stored.toInt();
        Label1[2]->setText(stored.isNull() && !m_renewed.contains(key.toLongLong())
                               ? QString()
                               : FormatDayNumber(m_expiryDay));
    } else {
        m_expiryDay = 0;
        Label1[2]->clear();
    }
}

void frmMember::applyOperatorRights()
{
    // While browsing the box is left as it is; otherwise only a supervisor may type in it.
    if (state() != State::Browsing)
        Text1[11]->setEnabled(IsSupervisor());
}

void frmMember::applyRightsRule()
{
    // Operators raise a member's credit only through the top-up strip.
    Text1[11]->setEnabled(IsSupervisor());
    // Also records the maximum usage at the start of the add or edit as the floor BeforeSave
    // checks against; text that does not parse counts as 0.
    bool ok = false;
    const double v = Text1[11]->text().toDouble(&ok);
    m_maxUsageAtStart = ok ? v : 0;
}

// A new member starts with today as expiry, no usage, the current operator, the MaxUsg option as
// credit and zero discount and bonus points.
void frmMember::AddDefaults()
{
    m_expiryDay = today();
    Label1[1]->setText(QStringLiteral("0.00"));
    Label1[2]->setText(FormatDayNumber(m_expiryDay));
    Label1[3]->setText(QString::number(CurrentOpCode));
    Text1[11]->setText(FormatMoney(GetOptionDouble(QStringLiteral("MaxUsg"))));
    Text1[12]->setText(QStringLiteral("0.00"));
    Text1[13]->setText(QStringLiteral("0"));
    // Runs after the MaxUsg default is written, so that default becomes the floor a non-supervisor
    // cannot go below.
    applyRightsRule();
}

void frmMember::BeginEdit()
{
    applyRightsRule();
}

void frmMember::BeforeSave()
{
    Recordset& rs = requireRecordset();

    // Identity card.
    const QString p1 = Text1[2]->text(), p2 = Text1[3]->text(), p3 = Text1[4]->text();
    // Any of these throws stops the save. Example: "12345", "67", "8901" fails because the first
    // part has five digits.
    if (p1.size() != 6 || p2.size() != 2 || p3.size() != 4 || !IsDigits(p1 + p2 + p3))
        throw UserError(602, QStringLiteral("Invalid identification card format."), objectName());
    const QString ic = JoinICNo(p1, p2, p3);
    // MemIC is written only when it differs or is null, so saving an unchanged member leaves that
    // column alone.
    if (rs.value(QStringLiteral("MemIC")).toString() != ic ||
        rs.value(QStringLiteral("MemIC")).isNull())
        rs.setValue(QStringLiteral("MemIC"), ic);

    // Operators can only add credit: the box is closed to them, and checked again here.
    if (!IsSupervisor()) {
        QVariant v;
        // Compared with the floor rounded to cents, less 0.001. Example: floor 100.004 rounds to
        // 100.00, so 99.99 is refused and 100.00 passes; text that does not parse is not refused
        // here.
        if (FieldBinder::parse(Text1[11]->text(), FieldBinder::Kind::Money, 0, v) && v.isValid() &&
            !v.isNull() && v.toDouble() < RoundToCent(m_maxUsageAtStart) - 0.001)
            throw UserError(611, QStringLiteral("Only the supervisor can lower the maximum usage."),
                            objectName());
    }

    // A member gets the day of its adding as its expiry at its first save.
    if (rs.value(QStringLiteral("MEDate")).isNull())
        rs.setValue(QStringLiteral("MEDate"), m_expiryDay);

    // Phone: written when its boxes were changed; an empty number clears it.
    if (Text1[7]->text() != m_shownArea || Text1[8]->text() != m_shownNumber)
        rs.setValue(QStringLiteral("MPhone"), JoinPhoneNo(Text1[7]->text(), Text1[8]->text()));

    // The operator stamp.
    Label1[3]->setText(QString::number(CurrentOpCode));
}

void frmMember::AfterRefresh()
{
    // The rows were read again: they hold every renewal.
    m_renewed.clear();
    MoveComplete(hasCurrentRow());
}

void frmMember::ActivatedWhileChanging()
{
    // loaded, not instance: the strip is retargeted to this window's maximum usage box only when
    // it is already open, and is never created here.
    if (frmAddMaxUsage* strip = frmAddMaxUsage::loaded()) {
        strip->SetTopUpTarget(Text1[11]);
        strip->ModifyGUI();
    }
}

void frmMember::cmdAddUsage_Click()
{
    // Nothing happens while browsing; otherwise the strip is created when needed and docked with
    // this window's box as its target.
    if (state() == State::Browsing)
        return;
    frmAddMaxUsage* strip = frmAddMaxUsage::instance();
    strip->SetTopUpTarget(Text1[11]);
    strip->Dock();
}

void frmMember::cmdRenew_Click()
{
    if (state() == State::Browsing)
        return;
    frmAddMaxUsage* strip = frmAddMaxUsage::instance();
    // The member on screen when the strip opens is the one renewed, whatever happens to
    // this window's row afterwards; a member not yet saved has none.
    strip->SetRenewalTarget(this, currentKey(), Label1[2]);
    strip->Dock();
}

std::optional<int> frmMember::RenewExpiry(const QVariant& memNo, int days)
{
    std::optional<int> result;
    // result stays empty whenever nothing is written: no key, no connection, a key not found in
    // the rows, or a member with no expiry yet.
    runCommand([&] {
        Recordset& rs = requireRecordset();
        if (!memNo.isValid() || !connection())
            return;
        const qlonglong key = memNo.toLongLong();
        QVariant stored;
        // A remembered renewal is the base, so a second renewal adds to the first instead of to
        // the value read from the rows.
        if (m_renewed.contains(key)) {
            stored = m_renewed.value(key);
        } else {
            const int position = rs.positionOfKey(memNo);
            // positionOfKey gives 0 for a key not found; other positions count from 1, hence
            // position - 1 for valueAt.
            if (position == 0)
                return;
            stored = rs.valueAt(position - 1, rs.fieldIndex(QStringLiteral("MEDate")));
        }
        if (stored.isNull() || !stored.isValid())
            return; // a member without an expiry yet is renewed after its first save
        const int newDay = stored.toInt() + days;
        // The expiry column alone, by key, guarded by the expiry this window read.
        const int changed = connection()->execute(
            QStringLiteral("UPDATE Member SET MEDate=? WHERE MemNo=? AND MEDate IS ?"),
            {newDay, key, stored});
        if (changed == 0)
            throw DbError(QStringLiteral("The record was changed or deleted by another user since "
                                         "it was read. Refresh to see it, then try again."));
        m_renewed.insert(key, newDay);
        // The label and m_expiryDay change only when this window still shows the renewed member.
        if (currentKey() == memNo) {
            m_expiryDay = newDay;
            Label1[2]->setText(FormatDayNumber(newDay));
        }
        result = newDay;
    });
    return result;
}

QVariant frmMember::GetMID() const
{
    return current(QStringLiteral("MemNo"));
}

QVariant frmMember::GetMName() const
{
    return current(QStringLiteral("MName"));
}

QVariant frmMember::GetMCon() const
{
    return currentContact(QStringLiteral("MPhone"), QStringLiteral("MEmail"));
}

QVariant frmMember::GetMUsg() const
{
    return current(QStringLiteral("MaxUsage"));
}

QVariant frmMember::GetMRec() const
{
    // A member being added has no position yet, so no position is given while adding.
    if (!hasCurrentRow() || state() == State::Adding)
        return {};
    return primaryRecordset()->absolutePosition();
}
