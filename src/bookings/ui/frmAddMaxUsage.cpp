#include "bookings/ui/frmAddMaxUsage.h"

#include "bookings/ExpiryRenewal.h"
#include "data/Options.h"
#include "operators/CurrentOperator.h"
#include "platform/HelpAgent.h"
#include "windows/EntryFilter.h"
#include "windows/LocalizeForm.h"
#include "windows/MainServices.h"
#include "windows/RecordForm.h"
#include "windows/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {
QPointer<frmAddMaxUsage> g_strip;
} // namespace

frmAddMaxUsage* frmAddMaxUsage::instance()
{
    if (!g_strip)
        g_strip = new frmAddMaxUsage;
    return g_strip;
}

frmAddMaxUsage* frmAddMaxUsage::loaded()
{
    return g_strip;
}

frmAddMaxUsage::frmAddMaxUsage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAddMaxUsage"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(TwipsSize(6330, 465));

    lblLabels = new QLabel(QStringLiteral("Desired Amount:"), this);
    lblLabels->setObjectName(QStringLiteral("lblLabels"));
    lblLabels->setGeometry(TwipsRect(165, 120, 1335, 255));
    Label1 = new QLabel(QStringLiteral("USD"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(1485, 120, 495, 255));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(2010, 75, 1755, 300));
    Command1 = new QPushButton(QStringLiteral("&Add"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(3960, 75, 1020, 330));
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(TwipsRect(5160, 75, 1020, 330));
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);

    // Entering the box selects its text; the keys it takes depend on the mode and on who
    // is logged in at the moment, so they are filtered here.
    EntryFilter::apply(Text1, EntryFilter::Keys::Any, EntryFilter::Select::All);
    EntryFilter::setMoney(Text1);
    Text1->installEventFilter(this);
    connect(Text1, &QLineEdit::returnPressed, this, &frmAddMaxUsage::Command1_Click);
    connect(Command1, &QPushButton::clicked, this, &frmAddMaxUsage::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmAddMaxUsage::Command2_Click);
    // Leaving an empty box for one of the buttons puts 0 in it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old == Text1 && (now == Command1 || now == Command2) && Text1->text().isEmpty())
            Text1->setText(QStringLiteral("0"));
    });
    LocalizeForm(this);
}

void frmAddMaxUsage::retarget(Mode mode, QObject* target, const QVariant& key)
{
    if (mode != m_mode || target != m_target || key != m_renewKey)
        Text1->clear();
    m_mode = mode;
    m_target = target;
    follow(target);
}

RecordForm* frmAddMaxUsage::owner() const
{
    return m_owner.data();
}

void frmAddMaxUsage::follow(QObject* target)
{
    RecordForm* form = nullptr;
    for (QObject* o = target; o && !form; o = o->parent())
        form = qobject_cast<RecordForm*>(o);
    if (form == m_owner && m_owned == (form != nullptr))
        return;
    if (m_owner)
        disconnect(m_owner, nullptr, this, nullptr);
    m_owner = form;
    m_owned = form != nullptr;
    // The edit that opened or re-pointed the strip ended: the strip goes with it, unused.
    if (form)
        connect(form, &RecordForm::changeEnded, this, [this] { closeStrip(false); });
}

bool frmAddMaxUsage::ownerStillChanging() const
{
    if (!m_owned)
        return true;
    return m_owner && m_owner->state() != RecordForm::State::Browsing;
}

void frmAddMaxUsage::SetTopUpTarget(QLineEdit* box)
{
    retarget(Mode::TopUp, box);
    m_txtAdd = box;
    m_renewWindow.clear();
    m_renewKey.clear();
}

void frmAddMaxUsage::SetMinutesTarget(QLineEdit* box)
{
    retarget(Mode::Minutes, box);
    m_txtAdd = box;
    m_renewWindow.clear();
    m_renewKey.clear();
}

void frmAddMaxUsage::SetRenewalTarget(QWidget* window, const QVariant& memNo, QLabel* label)
{
    retarget(Mode::Renewal, window, memNo);
    m_renewWindow = window;
    m_renewKey = memNo;
    m_lblAdd = label;
    m_txtAdd.clear();
}

void frmAddMaxUsage::ModifyGUI()
{
    const QRect prompt = lblLabels->geometry();
    if (m_mode == Mode::Renewal) {
        lblLabels->setText(QStringLiteral("Desired Period:"));
        Text1->setText(QString::number(GetOptionInt(QStringLiteral("MEPeriod"))));
        Text1->move(prompt.right() + 1 + Twips(20), Text1->y());
        Label1->setText(QStringLiteral("day(s)"));
        Label1->move(Text1->geometry().right() + 1 + Twips(50), Label1->y());
    } else {
        lblLabels->setText(QStringLiteral("Desired Amount:"));
        Label1->setText(GetOptionText(QStringLiteral("CurSym")));
        Label1->move(prompt.right() + 1 + Twips(20), Label1->y());
        Text1->move(Label1->geometry().right() + 1 + Twips(30), Text1->y());
    }
}

void frmAddMaxUsage::Dock()
{
    QWidget* pane = MainWindow().topPane;
    if (pane) {
        pane->setFixedHeight(height());
        pane->show();
        setParent(pane);
        setWindowFlags(Qt::Widget);
        move(0, 0);
        resize(pane->width(), pane->height());
        pane->installEventFilter(this); // the strip follows the pane's width
    }
    // The button that opened the strip gets the focus back when the strip closes.
    m_opener = QApplication::focusWidget();
    show();
    ModifyGUI();
    // The strip takes its height from the window area: the main window grows for it.
    if (pane)
        FitChildWindows();
    if (QWidget* main = MainWindow().window)
        main->activateWindow();
    // The "+" asked for a number: the box has the keyboard, its text selected to be typed over.
    Text1->setFocus(Qt::OtherFocusReason);
}

bool frmAddMaxUsage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        resize(parentWidget()->size());
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QString t = ke->text();
        if (t.isEmpty() || ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier) ||
            ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter ||
            ke->key() == Qt::Key_Escape || t.at(0) < QChar(0x20) || t.at(0) == QChar(0x7f))
            return false;
        QString into = EntryFilter::textKeptByTyping(Text1);
        for (QChar c : t) {
            if (!CreditTopUp::KeyAllowed(c, into, m_mode, IsSupervisor()))
                return true;
            into += c;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmAddMaxUsage::apply()
{
    // Only into the edit the strip belongs to.
    if (!ownerStillChanging())
        return;
    const QString typed = Text1->text();
    switch (m_mode) {
    case Mode::Minutes: {
        if (!m_txtAdd)
            return;
        const double rate = GetOptionDouble(QStringLiteral("PayUnit"));
        // The duration box holds whole minutes: what it gets is what it would take typed.
        if (const auto minutes = CreditTopUp::WholeMinutesText(typed, rate))
            m_txtAdd->setText(*minutes);
        return;
    }
    case Mode::Renewal: {
        auto* renewal = qobject_cast<ExpiryRenewal*>(m_renewWindow.data());
        const auto days = CreditTopUp::RenewalDays(typed);
        if (!renewal || !days || !m_renewKey.isValid())
            return;
        // Only the supervisor may shorten a membership, whatever reached the box.
        if (*days < 0 && !IsSupervisor()) {
            ShowErrorResult(QStringLiteral("Only the supervisor can shorten a membership."));
            return;
        }
        renewal->RenewExpiry(m_renewKey, *days);
        return;
    }
    case Mode::TopUp: {
        if (!m_txtAdd)
            return;
        const auto amount = CreditTopUp::TopUpAmount(typed);
        if (amount && *amount < 0 && !IsSupervisor()) {
            ShowErrorResult(QStringLiteral("Only the supervisor can take credit away."));
            return;
        }
        if (const auto sum = CreditTopUp::TopUpText(typed, m_txtAdd->text()))
            m_txtAdd->setText(*sum);
        return;
    }
    }
}

void frmAddMaxUsage::Command1_Click()
{
    apply();
    closeStrip();
}

void frmAddMaxUsage::Command2_Click()
{
    closeStrip();
}

namespace {
QMdiSubWindow* subWindowOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}
} // namespace

void frmAddMaxUsage::returnFocus()
{
    // The focus goes back into the window the strip served before the strip goes: left to
    // itself it would move on to whichever window comes next, which would then take the
    // toolbar and the search pane while this one is still being edited.
    QWidget* served = m_txtAdd ? static_cast<QWidget*>(m_txtAdd.data()) : m_renewWindow.data();
    QMdiSubWindow* sub = subWindowOf(served);
    if (!sub)
        return;
    auto usable = [sub](QWidget* w) {
        return w && sub->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
               w->focusPolicy() != Qt::NoFocus;
    };
    QWidget* to = usable(m_txtAdd) ? m_txtAdd.data() : usable(m_opener) ? m_opener.data() : sub;
    if (QMdiArea* area = sub->mdiArea(); area && area->activeSubWindow() != sub)
        area->setActiveSubWindow(sub);
    to->setFocus(Qt::OtherFocusReason);
}

void frmAddMaxUsage::closeStrip(bool giveFocusBack)
{
    if (giveFocusBack)
        returnFocus();
    m_renewWindow.clear();
    m_renewKey.clear();
    if (m_owner)
        disconnect(m_owner, nullptr, this, nullptr);
    if (QWidget* pane = MainWindow().topPane)
        pane->hide();
    // The next opening loads the strip afresh, with an empty box.
    if (g_strip == this)
        g_strip.clear();
    close();
}
