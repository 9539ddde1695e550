#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/AppGlobals.h"
#include "bookings/ui/frmCalculator.h"
#include "operators/ui/frmOpWiz.h"
#include "operators/ui/frmSetPass.h"
#include "platform/ui/MessageBoxPrompter.h"
#include "platform/ui/TitleFit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <functional>

using WindowMaker = std::function<QWidget*()>;
Q_DECLARE_METATYPE(WindowMaker)

// Titles a window manager would cut: every titled window is shown at least as wide as its
// title bar needs, and a hand-placed window keeps its controls in the middle.
class TestTitleFit : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;

private Q_SLOTS:
    void initTestCase() { SetUpApplication(); }
    void init() { m_fx = std::make_unique<TestDatabase>(); }
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fx.reset();
    }

    void wideEnoughForTheTitle_data()
    {
        QTest::addColumn<WindowMaker>("make");
        QTest::addColumn<QString>("title");
        QTest::newRow("password choice") << WindowMaker([] {
            auto* w = new frmPassSet;
            w->Load();
            return w;
        }) << QStringLiteral("Password Settings");
        QTest::newRow("new password")
            << WindowMaker([] { return new frmSetPass; }) << QStringLiteral("Set New Password");
        QTest::newRow("wizard selection")
            << WindowMaker([] { return new frmOpWiz(QString(), nullptr); })
            << QStringLiteral("Wizard Selection");
        QTest::newRow("convertor")
            << WindowMaker([] { return new frmCalculator; }) << QStringLiteral("KOV Convertor");
        // The message boxes of the program, with a short text under a longer title.
        QTest::newRow("error message") << WindowMaker([] {
            return new QMessageBox(QMessageBox::Warning, QStringLiteral("Error Result"),
                                   QStringLiteral("No."), QMessageBox::Ok);
        }) << QStringLiteral("Error Result");
        QTest::newRow("password status") << WindowMaker([] {
            return new QMessageBox(QMessageBox::Information, QStringLiteral("Password Status"),
                                   QStringLiteral("Done."), QMessageBox::Ok);
        }) << QStringLiteral("Password Status");
    }
    void wideEnoughForTheTitle()
    {
        QFETCH(WindowMaker, make);
        QFETCH(QString, title);
        QWidget* w = make();
        w->setAttribute(Qt::WA_DeleteOnClose);
        QCOMPARE(w->windowTitle(), title);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY2(w->width() >= TitleBarWidth(w),
                 qPrintable(QStringLiteral("%1 < %2").arg(w->width()).arg(TitleBarWidth(w))));
        // Shown again, it stays as it is.
        const int width = w->width();
        w->hide();
        w->show();
        QCOMPARE(w->width(), width);
    }

    // A window placed by hand is widened about its middle: its controls keep their centre.
    void handPlacedControlsStayCentred()
    {
        frmPassSet w;
        w.Load();
        const int before = w.width();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.width() > before);
        QCOMPARE(w.minimumWidth(), w.maximumWidth());
        auto* button = w.findChild<QPushButton*>(QStringLiteral("Command1"));
        QVERIFY(qAbs(button->geometry().center().x() - w.width() / 2) <= 2);
    }

    // The program's message boxes, shown when nothing scripts them, fit their titles too.
    void noticeFitsItsTitle()
    {
        MessageBoxPrompter prompter;
        prompter.notice(QStringLiteral("Saved."), QStringLiteral("Password Status"));
        QMessageBox* box = prompter.noticeBox();
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QVERIFY(box->width() >= TitleBarWidth(box));
        box->close();
    }

    void longerTitlesNeedMore()
    {
        QWidget a, b;
        a.setWindowTitle(QStringLiteral("Er"));
        b.setWindowTitle(QStringLiteral("Error Result"));
        QVERIFY(TitleBarWidth(&b) > TitleBarWidth(&a));
        QWidget untitled;
        QCOMPARE(TitleBarWidth(&untitled), 0);
    }
};

QTEST_MAIN(TestTitleFit)
#include "tst_titlefit.moc"
