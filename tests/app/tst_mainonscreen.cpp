#include "ScreenDesk.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/ShellRoutines.h"
#include "app/ui/frmMain.h"
#include "platform/Registry.h"
#include "windows/MainServices.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The café's screen as the headless platform is told to have it.
constexpr QSize kScreen(1280, 800);

QString frameIn(const QWidget* window, const QRect& room)
{
    return QStringLiteral("frame %1, client %2, screen's room %3")
        .arg(rectText(window->frameGeometry()), rectText(window->geometry()), rectText(room));
}
} // namespace

// The main window's frame, title bar included, stays on the screen whenever the program
// grows or places it. The headless platform draws a frame of a few pixels around a window:
// a client area kept inside the screen still puts that frame over its edges.
class TestMainOnScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;
    std::unique_ptr<frmMain> m_main;

    QRect room() const { return m_main->screen()->availableGeometry(); }

private Q_SLOTS:
    void initTestCase()
    {
        SetUpApplication();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen);
    }
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        m_main = std::make_unique<frmMain>();
    }
    void cleanup()
    {
        RegisterMainWindow({});
        SetLoginRunner({});
        SetEndProgramHandler({});
        QuitFlag = false;
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_prompts.reset();
        m_fx.reset();
    }

    // A child larger than the room the main window has makes it grow, as far as the screen
    // lets its frame.
    void growingKeepsTheFrameOnTheScreen_data()
    {
        QTest::addColumn<QRect>("main"); // its client area as the user left it
        QTest::addColumn<QSize>("child");
        const QRect nearFull(90, 40, 1100, 700);
        QTest::newRow("a tall window") << nearFull << QSize(600, 900);
        QTest::newRow("a wide window") << nearFull << QSize(1400, 300);
        QTest::newRow("a window larger than the screen") << nearFull << QSize(1500, 1000);
        QTest::newRow("a tall window, the main window low")
            << QRect(90, 95, 1100, 700) << QSize(600, 900);
        QTest::newRow("a wide window, the main window at the right")
            << QRect(175, 40, 1100, 700) << QSize(1400, 300);
        QTest::newRow("a tall window, the main window small at the top")
            << QRect(300, 2, 700, 500) << QSize(500, 900);
    }
    void growingKeepsTheFrameOnTheScreen()
    {
        QFETCH(QRect, main);
        QFETCH(QSize, child);
        MainWindowParts parts;
        parts.window = m_main.get();
        parts.mdiArea = m_main->mdiArea();
        RegisterMainWindow(parts);
        m_main->setGeometry(main);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        settle();
        QVERIFY2(room().contains(m_main->frameGeometry()),
                 qPrintable(frameIn(m_main.get(), room())));

        ShowChildWindow(new SizeableWindow(child));
        settle();
        const QRect frame = m_main->frameGeometry();
        QVERIFY2(room().contains(frame), qPrintable(frameIn(m_main.get(), room())));
        // It grew as far as the screen lets it, where the child asked for more than that.
        if (child.width() >= room().width())
            QCOMPARE(frame.width(), room().width());
        if (child.height() >= room().height())
            QCOMPARE(frame.height(), room().height());
    }

    // The station list floating against the main window's right edge stays on the screen
    // beside it when the main window grows; the main window is never made narrower for it.
    void growingLeavesRoomForTheStationList_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("child");
        QTest::addColumn<int>("width"); // the main window's client width after
        QTest::newRow("a tall window") << QRect(175, 40, 1100, 600) << QSize(600, 900) << 1100;
        QTest::newRow("a wide window")
            << QRect(90, 40, 1000, 600) << QSize(1400, 300) << kScreen.width() - 4 - 140;
        QTest::newRow("a wide window, the main window wider than the room left")
            << QRect(20, 40, 1200, 600) << QSize(1400, 300) << 1200;
    }
    void growingLeavesRoomForTheStationList()
    {
        QFETCH(QRect, main);
        QFETCH(QSize, child);
        QFETCH(int, width);
        QWidget list(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        MainWindowParts parts;
        parts.window = m_main.get();
        parts.mdiArea = m_main->mdiArea();
        parts.besideRight = [&list] { return list.frameGeometry(); };
        RegisterMainWindow(parts);
        m_main->setGeometry(main);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        settle();
        list.setGeometry(m_main->frameGeometry().right() + 1, m_main->frameGeometry().top(), 140,
                         m_main->frameGeometry().height());
        list.show();
        settle();

        ShowChildWindow(new SizeableWindow(child));
        settle();
        const QRect frame = m_main->frameGeometry();
        QVERIFY2(room().contains(frame), qPrintable(frameIn(m_main.get(), room())));
        QCOMPARE(m_main->width(), width);
        if (width + 4 + 140 <= room().width())
            QVERIFY2(frame.right() + 140 <= room().right(),
                     qPrintable(frameIn(m_main.get(), room())));
    }

    // A window that cannot be made as small as the room the screen leaves opens whole, at its
    // least size, and the area scrolls it: nothing of it is cut off at its frame's edge.
    void aWindowTallerThanTheRoomIsScrolledNotCut()
    {
        MainWindowParts parts;
        parts.window = m_main.get();
        parts.mdiArea = m_main->mdiArea();
        RegisterMainWindow(parts);
        m_main->setGeometry(90, 40, 1100, 700);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        settle();

        auto* child = new SizeableWindow(QSize(600, 900));
        child->setMinimumSize(500, 850);
        ShowChildWindow(child);
        settle();
        auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
        QVERIFY(sub);
        QVERIFY2(room().contains(m_main->frameGeometry()),
                 qPrintable(frameIn(m_main.get(), room())));
        QVERIFY2(sub->rect().contains(child->geometry()),
                 qPrintable(QStringLiteral("window %1 in its frame %2")
                                .arg(rectText(child->geometry()), rectText(sub->rect()))));
        // Its bottom edge comes into sight with the area's scroll bar.
        QWidget* viewport = m_main->mdiArea()->viewport();
        QScrollBar* bar = m_main->mdiArea()->verticalScrollBar();
        QVERIFY(bar->isVisible());
        bar->setValue(bar->maximum());
        settle();
        const QRect shown(sub->mapTo(viewport, QPoint(0, 0)), sub->size());
        QVERIFY2(viewport->rect().contains(shown.bottomLeft()) &&
                     viewport->rect().contains(shown.bottomRight()),
                 qPrintable(rectText(shown) + QStringLiteral(" in ") + rectText(viewport->rect())));
    }

    // The placement kept from the last run comes up whole on this screen, also when it was
    // saved on a larger one; one that fits stays as it was.
    void theKeptPlacementComesUpOnTheScreen_data()
    {
        QTest::addColumn<QRect>("kept");  // Left1, Top1 (the frame's), Width1, Height1: pixels
        QTest::addColumn<QRect>("frame"); // empty: anywhere on the screen
        QTest::newRow("larger than the screen") << QRect(0, 0, 1600, 1000) << QRect();
        QTest::newRow("as tall as the screen") << QRect(100, 0, 1000, 800) << QRect();
        QTest::newRow("below and right of the screen") << QRect(1000, 600, 1100, 700) << QRect();
        QTest::newRow("above and left of the screen") << QRect(-300, -200, 900, 600) << QRect();
        QTest::newRow("the whole screen, saved on it")
            << QRect(0, 0, kScreen.width() - 4, kScreen.height() - 4)
            << QRect(QPoint(0, 0), kScreen);
        QTest::newRow("inside the screen") << QRect(90, 40, 1000, 600) << QRect(90, 40, 1004, 604);
    }
    void theKeptPlacementComesUpOnTheScreen()
    {
        QFETCH(QRect, kept);
        QFETCH(QRect, frame);
        const int twips = 15;
        SetRegValue(kRegScreen, QStringLiteral("Left1"), kept.x() * twips, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Top1"), kept.y() * twips, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Width1"), kept.width() * twips, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Height1"), kept.height() * twips, REG_DWORD);
        // Only the placement is wanted here: the login is refused after it.
        SetLoginRunner([] { return false; });
        SetEndProgramHandler([] {});
        m_main->Load();
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        settle();
        QVERIFY2(room().contains(m_main->frameGeometry()),
                 qPrintable(frameIn(m_main.get(), room())));
        if (!frame.isNull())
            QCOMPARE(m_main->frameGeometry(), frame);
    }
};

int main(int argc, char** argv)
{
    // The headless platform with a screen of the café's size; its windows get a frame.
    QTemporaryDir dir;
    if (!UseScreens(dir, {QRect(QPoint(0, 0), kScreen)}))
        return 1;
    QApplication app(argc, argv);
    TestMainOnScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainonscreen.moc"
