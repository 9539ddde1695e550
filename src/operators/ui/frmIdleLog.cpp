/*
 * A frameless, stay-on-top modal dialog that keeps the program locked until a password is
 * accepted. Load opens the database and an IdleRelogin; cmdOK_Click runs an attempt through m_wait
 * and, on acceptance, sets CurrentOpCode and m_accepted and calls accept(). done closes only once
 * m_accepted is set, reject does nothing, and the close request and close image both go to
 * cmdOK_Click. The caption widget stands in for a title bar, with dragging, roll-up and close
 * handled in eventFilter, and unload runs once from done or the destructor.
 */
#include "operators/ui/frmIdleLog.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "operators/CurrentOperator.h"
#include "operators/IdleRelogin.h"
#include "platform/HelpAgent.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/WindowShape.h"
#include "windows/LocalizeForm.h"
#include "windows/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

namespace {
const QString kTitle = QStringLiteral("Login Authentication");
}

frmIdleLog::frmIdleLog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIdleLog"));
    // No system title bar: the window draws its own.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(kTitle);
    setModal(true);
    setFixedSize(TwipsSize(4725, 1965));
    setAutoFillBackground(true);

    picCaption = new QWidget(this);
    picCaption->setObjectName(QStringLiteral("picCaption"));
    picCaption->setGeometry(TwipsRect(0, 0, 4725, 300));
    picCaption->setAutoFillBackground(true);
    QFont bold = font();
    bold.setBold(true);

    const QSize imageSize = TwipsSize(240, 210);
    // Each image gets this dialog's event filter, so its clicks reach eventFilter.
    auto image = [this, &imageSize](const char* name, QStyle::StandardPixmap pixmap, int left,
                                    int top) {
        auto* l = new QLabel(picCaption);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(QRect(QPoint(Twips(left), Twips(top)), imageSize));
        l->setPixmap(style()->standardIcon(pixmap).pixmap(imageSize));
        l->installEventFilter(this);
        return l;
    };
    Image1 = image("Image1", QStyle::SP_ComputerIcon, 15, 30);
    Label1 = new QLabel(kTitle, picCaption);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(285, 45, 3345, 225));
    Label1->setFont(bold);
    Label1->installEventFilter(this);
    // Both roll-up images share one spot; rollUp shows [0] while unrolled and [1] while rolled up.
    imgRollup[0] = image("imgRollup_0", QStyle::SP_TitleBarShadeButton, 4170, 60);
    imgRollup[1] = image("imgRollup_1", QStyle::SP_TitleBarUnshadeButton, 4170, 60);
    // imgClose[1] is the normal look; imgClose[0] is the pressed look, raised over it on press.
    imgClose[1] = image("imgClose_1", QStyle::SP_TitleBarCloseButton, 4440, 60);
    imgClose[0] = image("imgClose_0", QStyle::SP_DialogCloseButton, 4440, 45);

    auto* userLabel = new QLabel(QStringLiteral("User Name:"), this);
    userLabel->setObjectName(QStringLiteral("lblLabels_0"));
    userLabel->setProperty("tag", QStringLiteral("1034"));
    userLabel->setGeometry(TwipsRect(240, 555, 1830, 255));
    auto* passLabel = new QLabel(QStringLiteral("Password:"), this);
    passLabel->setObjectName(QStringLiteral("lblLabels_1"));
    passLabel->setProperty("tag", QStringLiteral("1035"));
    passLabel->setGeometry(TwipsRect(240, 945, 1830, 255));
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtUserName->setGeometry(TwipsRect(2160, 540, 2325, 285));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setGeometry(TwipsRect(2145, 945, 2340, 285));
    userLabel->setBuddy(txtUserName);
    passLabel->setBuddy(txtPassword);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setProperty("tag", QStringLiteral("1036"));
    cmdOK->setGeometry(TwipsRect(1792, 1440, 1140, 360));
    // Enter in either box presses OK.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmIdleLog::cmdOK_Click);
    // The caption starts in the active colours.
    paintCaption(true);
}

frmIdleLog::~frmIdleLog()
{
    unload();
}

void frmIdleLog::Load()
{
    // Registered here; unload removes it.
    WindowRegistry::add(this);
    // Cleared so that each time the dialog is loaded, a new password is needed.
    m_accepted = false;
    LocalizeForm(this);
    setWindowTitle(kTitle);
    CenterOnScreen(this, screen());
    try {
        m_db = OpenDatabase();
    } catch (const DbError&) {
        // The null connection reaches IdleRelogin, whose settings then stay unreadable.
        m_db.reset(); // the logic then keeps the lock closed and says why
    }
    m_logic = std::make_unique<IdleRelogin>(m_db.get());
    // Starts in the normal close look, unrolled.
    imgClose[0]->hide();
    imgClose[1]->show();
    imgRollup[0]->show();
    imgRollup[1]->hide();
    AgentSay(QStringLiteral("Whoops! Please enter the password to activate the program."), kTitle,
             QStringLiteral("Uncertain"), false, false, false, false);
    txtUserName->setFocus();
}

void frmIdleLog::cmdOK_Click()
{
    // A press during a running attempt, or after acceptance, does nothing.
    if (m_accepted || m_wait.running())
        return;
    // A database that could not be opened when the lock fell is tried again at each press.
    if (!m_db) {
        try {
            m_db = OpenDatabase();
        } catch (const DbError&) {
            m_db.reset();
        }
    }
    // m_logic may have been cleared by unload; it is made again.
    if (!m_logic)
        m_logic = std::make_unique<IdleRelogin>(m_db.get());
    // The connection is passed on at every press, since m_db may have just been opened.
    m_logic->setConnection(m_db.get());
    const std::optional<IdleRelogin::Result> attempted =
        m_wait.run<IdleRelogin::Result>({cmdOK}, [this] {
            // The operator whose session is locked is read at the time of the press.
            return m_logic->attempt(txtUserName->text(), txtPassword->text(), CurrentOpCode);
        });
    // The program ends meanwhile.
    if (!attempted)
        return;
    const IdleRelogin::Result& r = *attempted;
    // A failed look-up is reported in addition to the outcome's own message.
    if (r.lookupFailed)
        AgentSay(m_logic->errorText(), QStringLiteral("Internal Error"), QStringLiteral("Alert"),
                 false, true, true, true);
    if (r.accepted()) {
        // The session continues under the code the logic accepted: the operator's own, or the
        // supervisor's.
        CurrentOpCode = r.opCode;
        m_accepted = true;
    } else if (r.outcome == IdleRelogin::Outcome::SettingsUnreadable) {
        txtPassword->setFocus();
        txtPassword->selectAll();
        AgentSay(QStringLiteral("The settings cannot be read from the database, so the counter "
                                "stays locked: ") +
                     m_logic->errorText(),
                 kTitle, QStringLiteral("Alert"), false, true, false, true);
    } else {
        // The result chooses whether the password or the name is selected for retyping.
        QLineEdit* box = r.selectPassword ? txtPassword : txtUserName;
        box->setFocus();
        box->selectAll();
        AgentSay(QStringLiteral("Invalid username or password, please try again!"), kTitle,
                 QStringLiteral("Decline"), false, true, false, true);
    }
    // The warning comes independently of the outcome.
    if (r.warn)
        AgentSay(QStringLiteral("Hey! Don't try cheat me. I know what u are doing now."), kTitle,
                 QStringLiteral("Surprised"), false, true, false, false);
    // accept() comes after every message and passes through done, where m_accepted lets it close.
    if (m_accepted)
        accept();
}

void frmIdleLog::done(int result)
{
    // Only an accepted password closes the window.
    if (!m_accepted)
        return;
    QDialog::done(result);
    // The m_unloaded guard keeps the destructor's later call from repeating this.
    unload();
}

void frmIdleLog::reject()
{
    // Esc does nothing here.
}

void frmIdleLog::closeEvent(QCloseEvent* event)
{
    // A close request (Alt+F4, the window manager) is an unlock attempt like OK.
    if (!m_accepted && isVisible())
        cmdOK_Click();
    // If that attempt was accepted, the close goes ahead.
    if (m_accepted)
        event->accept();
    else
        event->ignore();
}

void frmIdleLog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The caption follows activation, like a system title bar.
    if (event->type() == QEvent::ActivationChange)
        paintCaption(isActiveWindow());
}

void frmIdleLog::paintCaption(bool active)
{
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    QPalette p = picCaption->palette();
    // The highlight colours of the active or inactive group paint the caption as a title bar.
    p.setColor(QPalette::Window, palette().color(group, QPalette::Highlight));
    p.setColor(QPalette::WindowText, palette().color(group, QPalette::HighlightedText));
    picCaption->setPalette(p);
    Label1->setPalette(p);
}

void frmIdleLog::rollUp(bool up)
{
    if (up) {
        // The full height is kept for unrolling; rolled up, the dialog keeps the caption and a
        // 15-pixel strip.
        m_fullHeight = height();
        setFixedHeight(picCaption->height() + 15);
    } else if (m_fullHeight > 0) {
        setFixedHeight(m_fullHeight);
    }
    imgRollup[0]->setVisible(!up);
    imgRollup[1]->setVisible(up);
}

bool frmIdleLog::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove)
        return QDialog::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Global positions keep the offset right while the window moves under the mouse.
    const QPoint global = mouse->globalPosition().toPoint();
    if (watched == Label1) {
        if (type == QEvent::MouseButtonPress) {
            m_drag = true;
            m_ptDrag = global;
        } else if (type == QEvent::MouseMove && m_drag) {
            // Moves by the mouse's shift since the last event, then takes that point as the new
            // base.
            move(pos() + (global - m_ptDrag));
            m_ptDrag = global;
        } else if (type == QEvent::MouseButtonRelease) {
            m_drag = false;
        }
        // Every mouse event on the title label is consumed.
        return true;
    }
    if (type == QEvent::MouseButtonRelease && watched == imgRollup[0]) {
        rollUp(true);
        return true;
    }
    if (type == QEvent::MouseButtonRelease && watched == imgRollup[1]) {
        rollUp(false);
        return true;
    }
    // Only a press on the normal image shows the pressed look; a release on either image restores
    // it.
    if (watched == imgClose[1] && type == QEvent::MouseButtonPress) {
        // The pressed look over the close image, which keeps the mouse until release.
        imgClose[0]->show();
        imgClose[0]->raise();
        return true;
    }
    if ((watched == imgClose[0] || watched == imgClose[1]) && type == QEvent::MouseButtonRelease) {
        imgClose[0]->hide();
        imgClose[1]->show();
        // Closing needs the password: the close image is the OK button.
        cmdOK_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmIdleLog::unload()
{
    // unload runs only once.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The logic goes before the connection, since it holds a plain pointer to m_db.
    m_logic.reset();
    m_db.reset();
    WindowRegistry::remove(this);
    AgentRestPose();
}
