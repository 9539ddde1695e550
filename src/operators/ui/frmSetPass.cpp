/*
 * Two dialogs let the logged-in person change their own login or idle password. frmPassSet only
 * chooses which one, by writing the static SetPassType (1 login, 2 idle, 0 on close). frmSetPass
 * reads that type and passes the old, new and confirmed passwords to a PasswordChange, which runs
 * through m_wait while the window waits. Load registers the window, pauses the idle timer and
 * opens a connection. unload undoes all of that exactly once, called from done or from the
 * destructor. ShowPasswordDialogs chains the chooser to the dialog, and ReplaceBuiltInPasswords
 * runs the dialog once for each password that is still the built-in one.
 */
#include "operators/ui/frmSetPass.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "operators/CurrentOperator.h"
#include "operators/PasswordChange.h"
#include "operators/ui/frmIdleTimer.h"
#include "platform/HelpAgent.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/WindowShape.h"
#include "windows/EntryFilter.h"
#include "windows/FixedDialog.h"
#include "windows/LocalizeForm.h"
#include "windows/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Shared by both dialogs and by the two free functions; it stays 0 until a choice or a caller sets
// it.
int frmSetPass::SetPassType = 0;

namespace {
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& r)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    return b;
}
} // namespace

frmPassSet::frmPassSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassSet"));
    setWindowTitle(QStringLiteral("Password Settings"));
    SetFixedDialogFrame(this);
    setFixedSize(TwipsSize(2475, 1800));
    Command1 =
        button(this, "Command1", QStringLiteral("&Login Password"), TwipsRect(270, 315, 1950, 315));
    Command2 =
        button(this, "Command2", QStringLiteral("&Idle Password"), TwipsRect(270, 817, 1950, 315));
    CancelButton =
        button(this, "CancelButton", QStringLiteral("Cl&ose"), TwipsRect(270, 1320, 1950, 315));
    CancelButton->setProperty("tag", QStringLiteral("1046"));
    CancelButton->setDefault(true);
    // The type is stored before accept, so ShowPasswordDialogs can read it once exec returns.
    connect(Command1, &QPushButton::clicked, this, [this] {
        frmSetPass::SetPassType = 1;
        QDialog::accept();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        frmSetPass::SetPassType = 2;
        QDialog::accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &frmPassSet::reject);
}

void frmPassSet::Load()
{
    LocalizeForm(this);
    CenterOnScreen(this, screen());
}

void frmPassSet::reject()
{
    // Close and the close box choose nothing, whatever was chosen before.
    frmSetPass::SetPassType = 0;
    QDialog::reject();
}

frmSetPass::frmSetPass(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetPass"));
    setWindowTitle(QStringLiteral("Set New Password"));
    SetFixedDialogFrame(this);
    setFixedSize(TwipsSize(5850, 2130));
    // Builds one caption and box pair and returns the box; every box echoes as a password, and the
    // caption is set as its buddy.
    auto row = [this](const char* labelName, const QString& caption, const char* boxName,
                      int labelTop, int boxTop) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(labelName));
        l->setGeometry(TwipsRect(330, labelTop, 1590, 270));
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(boxName));
        e->setGeometry(TwipsRect(1950, boxTop, 2160, 315));
        e->setEchoMode(QLineEdit::Password);
        l->setBuddy(e);
        return e;
    };
    Text1 = row("Label1", QStringLiteral("Old Password:"), "Text1", 375, 330);
    Text2 = row("Label2", QStringLiteral("New Password:"), "Text2", 930, 885);
    Text3 = row("Label3", QStringLiteral("Confirm Password:"), "Text3", 1500, 1440);
    // The old password only gets a plain limit of 20 characters, while the two new boxes get the
    // same limit through the entry filter.
    Text1->setMaxLength(20);
    // The new password refuses the two characters the station cannot take.
    EntryFilter::apply(Text2, EntryFilter::Keys::Password, EntryFilter::Select::Nothing,
                       EntryFilter::Leave::Nothing, 20);
    EntryFilter::apply(Text3, EntryFilter::Keys::Password, EntryFilter::Select::Nothing,
                       EntryFilter::Leave::Nothing, 20);
    OKButton = button(this, "OKButton", QStringLiteral("&OK"), TwipsRect(4320, 315, 1215, 375));
    OKButton->setProperty("tag", QStringLiteral("1036"));
    OKButton->setDefault(true);
    CancelButton =
        button(this, "CancelButton", QStringLiteral("&Cancel"), TwipsRect(4320, 870, 1215, 375));
    CancelButton->setProperty("tag", QStringLiteral("1037"));
    // Enter then stays with OK, which is the default button.
    CancelButton->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, &frmSetPass::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmSetPass::reject);
}

// unload is guarded, so a dialog destroyed without passing through done still releases its
// connection and restarts the idle timer.
frmSetPass::~frmSetPass()
{
    unload();
}

void frmSetPass::Load()
{
    WindowRegistry::add(this);
    m_loaded = true;
    // The timer is turned back on only in unload, and only because m_loaded records that it was
    // turned off here.
    frmIdleTimer::Enable(false);
    LocalizeForm(this);
    CenterOnScreen(this, screen());
    try {
        m_db = OpenDatabase();
        m_change = std::make_unique<PasswordChange>(*m_db, CurrentOpCode);
    } catch (const DbError&) {
        m_change.reset(); // every OK then answers the old-password error
    }
    Text1->setFocus();
}

void frmSetPass::OKButton_Click()
{
    // Clicks are ignored when no password type was chosen, or while an earlier change is still
    // running.
    if ((SetPassType != 1 && SetPassType != 2) || m_wait.running())
        return;
    auto report = [](const QString& text) {
        AgentSay(text, QStringLiteral("Password Error"), QStringLiteral("Alert"), false, true,
                 false, true);
    };
    if (!m_change) {
        report(QStringLiteral("Invalid old password, please try again!"));
        return;
    }
    // m_builtIn is set only by ReplaceBuiltIn, so this refusal applies only in that mode.
    if (!m_builtIn.isEmpty() && Text2->text() == m_builtIn) {
        report(QStringLiteral("The new password must not be the built-in first one."));
        return;
    }
    try {
        // Type 1 changes the login password; any other type that gets here (only 2) changes the
        // idle password.
        const PasswordChange::Kind kind =
            SetPassType == 1 ? PasswordChange::Kind::Login : PasswordChange::Kind::Idle;
        const std::optional<PasswordChange::Result> changed =
            m_wait.run<PasswordChange::Result>({OKButton, CancelButton}, [&] {
                return m_change->change(kind, Text1->text(), Text2->text(), Text3->text());
            });
        // The window closed meanwhile, or the program ends.
        if (!changed)
            return;
        const PasswordChange::Result& r = *changed;
        // A refused change keeps the dialog open with its reason shown, so the user can try again;
        // only a saved change reaches accept.
        if (!r.saved()) {
            report(r.text);
            return;
        }
        AgentSay(r.text, QStringLiteral("Password Status"), QStringLiteral("Announce"), false, true,
                 false, true);
    } catch (const DbError& e) {
        report(e.text());
        return;
    }
    accept();
}

// SetPassType must already be set when this runs, since it chooses the note's wording.
void frmSetPass::ReplaceBuiltIn(const QString& builtIn)
{
    m_builtIn = builtIn;
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setText(
        SetPassType == 2
            ? QStringLiteral("The idle password, which unlocks the counter after idle time, is "
                             "still the built-in first one that anybody can know. Choose your "
                             "own before the counter opens.")
            : QStringLiteral("The login password is still the built-in first one that anybody "
                             "can know. Choose your own before the counter opens."));
    // The note goes above the boxes, which move down to make room for it.
    const int noteWidth = Twips(5850 - 2 * 330);
    const int noteHeight = lblNote->heightForWidth(noteWidth);
    // For example, a note 40 pixels high gives a shift of 40 pixels plus Twips(150). Every other
    // direct child moves down by that amount, and the dialog grows by the same amount.
    const int shift = noteHeight + Twips(150);
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != lblNote)
            w->move(w->x(), w->y() + shift);
    lblNote->setGeometry(Twips(330), Twips(200), noteWidth, noteHeight);
    setFixedSize(width(), height() + shift);
    CenterOnScreen(this, screen());
    // The built-in password is filled in as the old one and locked, so typing starts in the
    // new-password box.
    Text1->setText(builtIn);
    Text1->setReadOnly(true);
    Text1->setFocusPolicy(Qt::NoFocus);
    Text2->setFocus();
}

// While m_wait defers the close, the dialog stays open. Otherwise it closes and releases its
// resources at once, without waiting for destruction.
void frmSetPass::done(int result)
{
    if (m_wait.deferClose(result))
        return;
    QDialog::done(result);
    unload();
}

// m_unloaded makes a second call, such as from the destructor after done, do nothing.
void frmSetPass::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_change.reset();
    m_db.reset();
    WindowRegistry::remove(this);
    if (m_loaded)
        frmIdleTimer::Enable(true);
}

// Type 0 lets the chooser set SetPassType; closing the chooser leaves it at 0, and then nothing
// more is shown.
void ShowPasswordDialogs(int type, QWidget* owner)
{
    if (type == 0) {
        frmPassSet chooser(owner);
        chooser.Load();
        chooser.exec();
    } else {
        frmSetPass::SetPassType = type;
    }
    if (frmSetPass::SetPassType == 0)
        return;
    frmSetPass dialog(owner);
    dialog.Load();
    dialog.exec();
}

bool ReplaceBuiltInPasswords(QWidget* owner, bool login, bool idle)
{
    const QString builtIn = BuiltInSuperPass();
    // The login password comes before the idle one, and a password whose flag is false is skipped.
    // Cancelling either dialog returns false at once, so the idle password is not asked for after
    // a cancelled login dialog.
    for (const int type : {1, 2}) {
        if (!(type == 1 ? login : idle))
            continue;
        // The type is set before the dialog is built, because both ReplaceBuiltIn and
        // OKButton_Click read it.
        frmSetPass::SetPassType = type;
        frmSetPass dialog(owner);
        dialog.Load();
        dialog.ReplaceBuiltIn(builtIn);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    return true;
}
