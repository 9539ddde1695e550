/*
 * Checks, with Qt Test, the frames and key handling of the program's small windows. Each data slot
 * fills a table of factories, one window per row, and the matching test builds that window, shows
 * it and checks its flags, its password echo or its Escape handling. Every row gets a fresh
 * TestDatabase and ScriptedPrompter from init; cleanup closes whatever is still shown and delivers
 * the deferred deletes before dropping both. The modal-box tests install a MessageBoxPrompter as
 * the Prompter instance and inspect the box from a zero timer that fires while the box runs.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/frmLogin.h"
#include "app/ui/frmOpDB.h"
#include "app/ui/frmTip.h"
#include "bookings/ui/frmCalculator.h"
#include "bookings/ui/frmMember.h"
#include "operators/ui/frmIdleLog.h"
#include "operators/ui/frmOpDef.h"
#include "operators/ui/frmOpWiz.h"
#include "operators/ui/frmOperator.h"
#include "operators/ui/frmPrintOCard.h"
#include "operators/ui/frmSetPass.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/MessageBoxPrompter.h"
#include "reporting/ui/frmGphOpt.h"
#include "reporting/ui/frmRptOpt.h"
#include "server/ui/frmSetServer.h"
#include "windows/FixedDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QWindow>
#include <QtTest>
#include <functional>

using WindowMaker = std::function<QWidget*()>;
// Lets a factory be a column of a data table; QFETCH copies it out for each row.
Q_DECLARE_METATYPE(WindowMaker)
// Shows a modal box; returns when the box has been answered.
using BoxShower = std::function<void()>;
Q_DECLARE_METATYPE(BoxShower)

namespace {
// A title bar with the close box only, on the widget and on its native window.
void verifyCloseBoxOnly(QWidget* w)
{
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Customised, so that the toolkit adds no button of its own.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowFullscreenButtonHint));
    // windowHandle is null until the widget has a native window, so every caller shows the widget
    // or waits for it first.
    QVERIFY(w->windowHandle());
    // The native window must carry the same flags, so that they reached the platform and not only
    // the widget.
    QCOMPARE(w->windowHandle()->flags(), flags);
    // The X11 type that Openbox draws without minimise and maximise, kept when shown.
    QCOMPARE(w->windowHandle()->property(kX11WindowTypeProperty).toInt(), kFixedDialogX11Type);
}
} // namespace

// A dialog of fixed size has a title bar with the close box only: no minimise or maximise
// button, also under window managers that would draw them on any dialog.
class TestDialogFrames : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    // Rebuilt for each row by init; modalBoxesCloseBoxOnly drops it before installing a
    // MessageBoxPrompter.
    std::unique_ptr<ScriptedPrompter> m_prompts;

private Q_SLOTS:
    void initTestCase() { SetUpApplication(); }
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        // Closing a window with WA_DeleteOnClose only posts a DeferredDelete; the next call
        // delivers those, so one row's windows are gone before the next row starts.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_prompts.reset();
        m_fx.reset();
    }

    void closeBoxOnly_data()
    {
        QTest::addColumn<WindowMaker>("make");
        // The only row of this table that calls Load before the window is shown.
        QTest::newRow("login") << WindowMaker([] {
            auto* w = new frmLogin;
            w->Load();
            return w;
        });
        QTest::newRow("password choice") << WindowMaker([] { return new frmPassSet; });
        QTest::newRow("new password") << WindowMaker([] { return new frmSetPass; });
        QTest::newRow("convertor") << WindowMaker([] { return new frmCalculator; });
        QTest::newRow("default settings") << WindowMaker([] { return new frmOpDef; });
        QTest::newRow("wizard selection")
            << WindowMaker([] { return new frmOpWiz(QString(), nullptr); });
        QTest::newRow("database options") << WindowMaker([] { return new frmOpDB; });
        QTest::newRow("tip of the day") << WindowMaker([] { return new frmTip; });
        QTest::newRow("server settings") << WindowMaker([] { return new frmSetServer; });
        QTest::newRow("report filter") << WindowMaker([] { return new frmRptOpt; });
        QTest::newRow("graph filter") << WindowMaker([] { return new frmGphOpt; });
    }
    void closeBoxOnly()
    {
        QFETCH(WindowMaker, make);
        QWidget* w = make();
        // Lets cleanup's close delete the window, so no row leaves it behind.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        // The frame is only settled once the window manager has mapped the window.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        verifyCloseBoxOnly(w);
        // A failing QVERIFY returns only from verifyCloseBoxOnly, so the failure is checked here
        // before going on.
        if (QTest::currentTestFailed())
            return;
        // Equal minimum and maximum sizes keep the user from resizing the dialog.
        QCOMPARE(w->minimumSize(), w->maximumSize());
    }

    // Every password box of the program hides what is typed behind "*".
    void passwordBoxesShowStars_data()
    {
        QTest::addColumn<WindowMaker>("make");
        QTest::newRow("login") << WindowMaker([] { return new frmLogin; });
        QTest::newRow("idle re-login") << WindowMaker([] { return new frmIdleLog; });
        QTest::newRow("new password") << WindowMaker([] { return new frmSetPass; });
        QTest::newRow("operator window") << WindowMaker([] { return new frmOperator; });
        QTest::newRow("member window") << WindowMaker([] { return new frmMember; });
    }
    void passwordBoxesShowStars()
    {
        QFETCH(WindowMaker, make);
        // Never shown; the unique_ptr deletes the window when the row ends.
        std::unique_ptr<QWidget> w(make());
        QList<QLineEdit*> boxes;
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->echoMode() == QLineEdit::Password)
                boxes << e;
        // A window with no password box fails the row instead of passing with nothing checked.
        QVERIFY(!boxes.isEmpty());
        for (QLineEdit* e : boxes) {
            // The style hint gives the mask character as an int code point, hence the comparison
            // with int('*').
            QCOMPARE(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e),
                     int('*'));
            // Seven characters typed must show as seven stars, proving the hint is what the box
            // really displays.
            e->setText(QStringLiteral("Wendrix"));
            QCOMPARE(e->displayText(), QStringLiteral("*******"));
        }
    }

    // Escape closes a small window of the program wherever its keyboard is, as the desktop's
    // habit is.
    void escapeClosesTheWindow_data()
    {
        QTest::addColumn<WindowMaker>("make");
        QTest::addColumn<QString>("control"); // that has the keyboard
        QTest::newRow("convertor, minute box")
            << WindowMaker([] { return new frmCalculator; }) << "Text1";
        QTest::newRow("convertor, rate box")
            << WindowMaker([] { return new frmCalculator; }) << "Text3";
        QTest::newRow("help contents, the page")
            << WindowMaker([] { return new HelpViewer; }) << "txtHelp";
        QTest::newRow("help contents, its Contents button")
            << WindowMaker([] { return new HelpViewer; }) << "cmdContents";
        // An empty name keeps the keyboard wherever the window puts it when it is shown.
        QTest::newRow("tip of the day") << WindowMaker([] { return new frmTip; }) << "";
    }
    void escapeClosesTheWindow()
    {
        QFETCH(WindowMaker, make);
        QFETCH(QString, control);
        // QPointer turns null if the window deletes itself on close, so the final check holds
        // whether it was deleted or only hidden.
        QPointer<QWidget> w = make();
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        w->activateWindow();
        // Focus set on a control only takes effect once its window is active.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QWidget* keyboard = control.isEmpty() ? w->focusWidget() : w->findChild<QWidget*>(control);
        QVERIFY(keyboard);
        keyboard->setFocus(Qt::OtherFocusReason);
        QVERIFY(keyboard->hasFocus());
        QTest::keyClick(keyboard, Qt::Key_Escape);
        // Delivers the deletion that a close has posted, so w reads as null if the window was
        // deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w || !w->isVisible());
    }

    // The program's message boxes of every kind, and the print dialog, have the frame of its
    // dialogs.
    void modalBoxesCloseBoxOnly_data()
    {
        QTest::addColumn<BoxShower>("show");
        using I = Prompter::Icon;
        const std::pair<const char*, I> icons[] = {{"message, exclamation", I::Exclamation},
                                                   {"message, information", I::Information},
                                                   {"message, critical", I::Critical},
                                                   {"message, no icon", I::None}};
        for (const auto& [name, icon] : icons)
            QTest::newRow(name) << BoxShower([icon] {
                Prompter::instance().message(QStringLiteral("Invalid username or password."),
                                             QStringLiteral("Login Error"), icon);
            });
        QTest::newRow("question") << BoxShower([] {
            Prompter::instance().question(QStringLiteral("Quit the program now?"),
                                          QStringLiteral("Confirm on Exit"));
        });
        QTest::newRow("print dialog") << BoxShower([] {
            // The card is built from an empty request, and the dialog it opens is what the timer
            // inspects.
            frmPrintOCard card{OperatorCardRequest{}};
            card.PrintDumpPicture(QStringLiteral("Print Card"));
        });
    }
    void modalBoxesCloseBoxOnly()
    {
        QFETCH(BoxShower, show);
        // The ScriptedPrompter is dropped so that only the real message-box prompter answers.
        m_prompts.reset();
        MessageBoxPrompter prompter;
        Prompter::setInstance(&prompter);
        QString seen;
        // Looked at and answered from the box's own event loop, as soon as it runs.
        QTimer::singleShot(0, qApp, [&seen] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = QString::fromLatin1(box->metaObject()->className());
            box->done(QDialog::Rejected); // never left open, whatever is found
            // done only ends the box's event loop later, so the box is still alive here; a failure
            // is recorded against the running test.
            verifyCloseBoxOnly(box);
        });
        show();
        // Cleared before any check can return, so the Prompter never keeps pointing at the local
        // prompter after it goes out of scope.
        Prompter::setInstance(nullptr);
        QVERIFY(!seen.isEmpty());
    }
    void noticeBoxCloseBoxOnly()
    {
        MessageBoxPrompter prompter;
        prompter.notice(QStringLiteral("The station could not be told."), QStringLiteral("Notice"));
        // notice returns without waiting for an answer, so the box it shows is fetched afterward
        // and waited for.
        QMessageBox* box = prompter.noticeBox();
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        verifyCloseBoxOnly(box);
        // Closed while the prompter that owns it is still in scope.
        box->close();
    }
};

// Supplies main, which builds the QApplication and runs every private slot as a test.
QTEST_MAIN(TestDialogFrames)
#include "tst_dialogframes.moc"
