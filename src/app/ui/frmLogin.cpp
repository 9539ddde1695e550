/*
 * Runs the login dialog. Load() must be called before the dialog is shown: it resets OK and
 * CurrentOpCode, stops the idle timer, sizes and centres the window, and opens the database behind
 * a LoginLogic. onOK runs the check through m_wait with both buttons passed in, insists that any
 * built-in password is replaced first, and then sets the operator, logs the login and accepts.
 * done() lets m_wait defer a close while a check runs. unload() releases the database, leaves
 * WindowRegistry, and turns the idle timer back on only after a successful login.
 */
#include "app/ui/frmLogin.h"

#include "app/LoginLogic.h"
#include "app/OperatorLog.h"
#include "app/ui/ShellRoutines.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "operators/CurrentOperator.h"
#include "operators/ui/frmSetPass.h"
#include "platform/HelpAgent.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/WindowShape.h"
#include "windows/FixedDialog.h"
#include "windows/LocalizeForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmLogin::frmLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setProperty("tag", QStringLiteral("1033"));
    setWindowTitle(QStringLiteral("Login Authentication"));
    SetFixedDialogFrame(this, Qt::WindowStaysOnTopHint);

    auto* userLabel = new QLabel(QStringLiteral("User Name:"), this);
    userLabel->setObjectName(QStringLiteral("lblLabels_0"));
    userLabel->setProperty("tag", QStringLiteral("1034"));
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    userLabel->setBuddy(txtUserName);

    auto* passLabel = new QLabel(QStringLiteral("Password:"), this);
    passLabel->setObjectName(QStringLiteral("lblLabels_1"));
    passLabel->setProperty("tag", QStringLiteral("1035"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    passLabel->setBuddy(txtPassword);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setProperty("tag", QStringLiteral("1036"));
    // OK is the default button, so Enter in either box submits; Close never takes the default,
    // even when it has focus.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Close"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setProperty("tag", QStringLiteral("1078"));
    cmdCancel->setAutoDefault(false);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Room for the message from the start, so that the fixed-size window never cuts it.
    lblMessage->setMinimumHeight(2 * lblMessage->fontMetrics().lineSpacing());
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(txtUserName, 0, 1);
    grid->addWidget(passLabel, 1, 0);
    grid->addWidget(txtPassword, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addWidget(lblMessage, 2, 0, 1, 2);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // 3900 x 1755 twips at design.
    setMinimumWidth(260);

    // textEdited fires only on the user's typing, so a message set after txtPassword->clear()
    // stays until the user types again.
    for (QLineEdit* box : {txtUserName, txtPassword})
        connect(box, &QLineEdit::textEdited, lblMessage, &QLabel::clear);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::onOK);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::onCancel);
}

frmLogin::~frmLogin()
{
    // unload() is guarded, so it does nothing here when done() has already run it.
    unload();
}

void frmLogin::Load()
{
    WindowRegistry::add(this);
    // A window that is loaded again starts with nobody logged in and OK false.
    OK = false;
    CurrentOpCode = kNobodyLoggedIn;
    EnableIdleTimer(false);
    LocalizeForm(this);
    adjustSize();
    // The window is fixed at the size the layout wants after localisation, so translated texts
    // fit.
    setFixedSize(size());
    CenterOnScreen(this, screen());
    try {
        m_db = OpenDatabase();
    } catch (const DbError&) {
        m_db.reset(); // the OK button then reports the unreadable account
    }
    if (m_db)
        m_logic = std::make_unique<LoginLogic>(*m_db);
    AgentSay(QStringLiteral("Hello! May I know what is your name?"),
             QStringLiteral("Login Authentication"), QStringLiteral("Uncertain"), false, false,
             false, false);
    txtUserName->setFocus();
}

void frmLogin::onOK()
{
    // A click, Enter or Escape that arrives while a check is under way is ignored.
    if (m_wait.running())
        return;
    const QString name = txtUserName->text();
    const QString password = txtPassword->text();
    LoginLogic::Result result;
    if (m_logic) {
        const std::optional<LoginLogic::Result> checked = m_wait.run<LoginLogic::Result>(
            {cmdOK, cmdCancel}, [&] { return m_logic->check(name, password); });
        // The window closed meanwhile, or the program ends.
        if (!checked)
            return;
        result = *checked;
        // The agent reports a failed lookup, but the result's outcome still decides what happens
        // below.
        if (result.lookupFailed)
            AgentSay(m_logic->errorText(), QStringLiteral("Internal Error"),
                     QStringLiteral("Alert"), false, true, true, true);
    } else {
        result.outcome = LoginLogic::Outcome::AccountUnreadable;
    }

    if (result.succeeded() && (result.loginPassBuiltIn || result.idlePassBuiltIn)) {
        // Nobody gets in with a password everybody can know: it is replaced first, or the
        // login window stays for another try (or Close).
        CurrentOpCode = 0;
        const bool replaced =
            ReplaceBuiltInPasswords(this, result.loginPassBuiltIn, result.idlePassBuiltIn);
        EnableIdleTimer(false); // the login window is still open
        if (m_db)
            m_logic = std::make_unique<LoginLogic>(*m_db); // the passwords as they are now
        if (!replaced) {
            CurrentOpCode = kNobodyLoggedIn;
            txtPassword->clear();
            txtPassword->setFocus();
            lblMessage->setText(QStringLiteral("The built-in first password must be replaced "
                                               "before the counter can be used."));
            return;
        }
    }
    if (result.succeeded()) {
        OK = true;
        CurrentOpCode = result.opCode;
        LogOperator(0); // a login whose log row fails still succeeds
        accept();
        return;
    }
    // A refusal leaves nobody logged in and selects the password so it can be retyped.
    CurrentOpCode = kNobodyLoggedIn;
    txtPassword->setFocus();
    txtPassword->selectAll();
    if (result.outcome == LoginLogic::Outcome::AccountUnreadable) {
        AgentSay(QStringLiteral("The supervisor's account cannot be read from the database."),
                 QStringLiteral("Database Error"), QStringLiteral("Alert"), false, true, false,
                 true);
        return;
    }
    const QString refused = QStringLiteral("Invalid username or password, please try again!");
    // Shown in the window whether or not the character also says it.
    lblMessage->setText(refused);
    AgentSay(refused, QStringLiteral("Login Error"), QStringLiteral("Alert"), false, true, false,
             false);
}

void frmLogin::onCancel()
{
    if (m_wait.running())
        return;
    OK = false;
    // The window is rejected only when AskYesNo returns 6; with any other answer it stays open and
    // OK stays false.
    if (AskYesNo(QStringLiteral("Quit the program now?"), QStringLiteral("Confirm on Exit")) == 6)
        QDialog::reject();
}

void frmLogin::keyPressEvent(QKeyEvent* event)
{
    // Esc is the Close button, with its question; the title bar's close asks nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        onCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmLogin::done(int result)
{
    // While m_wait holds the close back, nothing is closed or unloaded yet.
    if (m_wait.deferClose(result))
        return;
    QDialog::done(result);
    // Releases the database and the agent as soon as the window closes, not only when it is
    // destroyed.
    unload();
}

void frmLogin::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_logic.reset();
    m_db.reset();
    WindowRegistry::remove(this);
    AgentRestPose();
    // The idle lock runs again only after a successful login; Load() had stopped it.
    if (OK)
        EnableIdleTimer(true);
}
