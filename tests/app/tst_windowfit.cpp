#include "ScreenDesk.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/ShellRoutines.h"
#include "app/ui/frmMain.h"
#include "bookings/ui/frmAddMaxUsage.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "operators/CurrentOperator.h"
#include "platform/Registry.h"
#include "reporting/ComputerDetails.h"
#include "reporting/ComputerReportLayouts.h"
#include "reporting/PeriodReportLayouts.h"
#include "reporting/ReportData.h"
#include "reporting/ui/ReportPageView.h"
#include "reporting/ui/ReportPreview.h"
#include "reporting/ui/modReport.h"
#include "windows/MainServices.h"
#include "windows/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A desk with three screens side by side: a laptop's own in the middle and the primary, a
// small one at its right and a large one at its left.
const QRect kMain(0, 0, 1280, 800);
const QRect kRight(1280, 0, 1024, 768);
const QRect kLeft(-1920, 0, 1920, 1080);

// The main window's first size (6500 twips grown to its least size) and place (1000 twips).
const QSize kFirstSize(542, 458);
const QPoint kFirstPlace(67, 67);

} // namespace

// Every window whole where the screen has room: a child that opens, the panes that dock,
// what floats beside the main window, and a placement kept from the last run, on the screen
// that holds it.
class TestWindowFit : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;
    std::unique_ptr<frmMain> m_main;

    void registerMain()
    {
        MainWindowParts parts;
        parts.window = m_main.get();
        parts.mdiArea = m_main->mdiArea();
        parts.topPane = m_main->pane(5);
        parts.leftPane = m_main->pane(4);
        RegisterMainWindow(parts);
    }
    bool showMain(const QRect& client)
    {
        registerMain();
        m_main->setGeometry(client);
        m_main->show();
        if (!QTest::qWaitForWindowExposed(m_main.get()))
            return false;
        settle();
        return true;
    }
    QString state(const QMdiSubWindow* sub) const
    {
        QMdiArea* area = m_main->mdiArea();
        return QStringLiteral("main frame %1; window %2 in the view %3; bars %4 %5")
            .arg(rectText(m_main->frameGeometry()), rectText(sub->geometry()),
                 rectText(area->viewport()->rect()))
            .arg(area->horizontalScrollBar()->isVisible() ? "across" : "-")
            .arg(area->verticalScrollBar()->isVisible() ? "down" : "-");
    }
    // The window stands whole in the area's view, with no scroll bar.
    bool wholeInView(const QMdiSubWindow* sub) const
    {
        QMdiArea* area = m_main->mdiArea();
        return area->viewport()->rect().contains(sub->geometry()) &&
               !area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible();
    }

private Q_SLOTS:
    void initTestCase()
    {
        SetUpApplication();
        QCOMPARE(QGuiApplication::screens().size(), 3);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), kMain);
    }
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        m_main = std::make_unique<frmMain>();
        CurrentOpCode = 0;
    }
    void cleanup()
    {
        if (frmAddMaxUsage* s = frmAddMaxUsage::loaded())
            s->Command2_Click();
        settle();
        RegisterMainWindow({});
        SetLoginRunner({});
        SetEndProgramHandler({});
        QuitFlag = false;
        CurrentOpCode = kNobodyLoggedIn;
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_prompts.reset();
        m_fx.reset();
    }

    // Which screen holds a rectangle: the one with the largest part of it.
    void screenHolding_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("screen"); // 0 the middle one, 1 right, 2 left
        QTest::newRow("inside the middle one") << QRect(100, 100, 500, 400) << 0;
        QTest::newRow("inside the right one") << QRect(2000, 100, 542, 458) << 1;
        QTest::newRow("inside the left one") << QRect(-1500, 100, 542, 458) << 2;
        QTest::newRow("across two, more on the right") << QRect(1100, 100, 542, 458) << 1;
        QTest::newRow("across two, more on the middle") << QRect(1000, 100, 542, 458) << 0;
        QTest::newRow("across the middle and the short right one's foot, more on the middle")
            << QRect(1100, 700, 300, 400) << 0;
        QTest::newRow("across the middle and the short right one's foot, more on the right")
            << QRect(1200, 700, 400, 400) << 1;
        QTest::newRow("far right of all") << QRect(5000, 100, 542, 458) << 1;
        QTest::newRow("far below the left one") << QRect(-1500, 3000, 542, 458) << 2;
    }
    void screenHolding()
    {
        QFETCH(QRect, rect);
        QFETCH(int, screen);
        QCOMPARE(ScreenHolding({kMain, kRight, kLeft}, rect), screen);
        QCOMPARE(ScreenHolding({}, rect), -1);
    }

    // A child larger than the room opens whole where the screen has room: the main window
    // grows from its first size across as down, and the room a scroll bar takes at one side
    // is counted in the growth at the other.
    void aChildOpensWhole_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("child");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<bool>("whole"); // false: larger than the screen both ways
        for (const QRect& s : {kMain, kRight}) {
            const QString on = QStringLiteral("%1x%2: ").arg(s.width()).arg(s.height());
            // Operator Details: as narrow as it can be, taller than any laptop's screen.
            QTest::newRow(qPrintable(on + "taller than the screen"))
                << s << QSize(620, 900) << QSize(620, 850) << true;
            QTest::newRow(qPrintable(on + "taller than the screen, narrower at need"))
                << s << QSize(620, 900) << QSize(560, 850) << true;
            QTest::newRow(qPrintable(on + "wider than the screen"))
                << s << QSize(s.width() + 100, 500) << QSize(s.width() + 40, 500) << true;
            QTest::newRow(qPrintable(on + "a wide and tall one that fits"))
                << s << QSize(s.width() - 60, s.height() - 140) << QSize(400, 300) << true;
            QTest::newRow(qPrintable(on + "larger both ways"))
                << s << QSize(1500, 1000) << QSize(1400, 900) << false;
        }
    }
    void aChildOpensWhole()
    {
        QFETCH(QRect, screen);
        QFETCH(QSize, child);
        QFETCH(QSize, least);
        QFETCH(bool, whole);
        QVERIFY(showMain(QRect(screen.topLeft() + kFirstPlace, kFirstSize)));
        auto* window = new SizeableWindow(child);
        window->setMinimumSize(least);
        ShowChildWindow(window);
        settle();
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(sub);
        QVERIFY2(screen.contains(m_main->frameGeometry()), qPrintable(state(sub)));
        QMdiArea* area = m_main->mdiArea();
        QScrollBar* across = area->horizontalScrollBar();
        QScrollBar* down = area->verticalScrollBar();
        const QRect view = area->viewport()->rect();
        if (!whole) {
            // The screen is the limit both ways: the frame takes it all.
            QCOMPARE(m_main->frameGeometry(), screen);
            return;
        }
        // Whole across where only its height is cut by the screen, and the other way round.
        if (child.height() > screen.height()) {
            QVERIFY2(!across->isVisible(), qPrintable(state(sub)));
            QVERIFY2(sub->x() >= 0 && sub->geometry().right() <= view.right(),
                     qPrintable(state(sub)));
            QCOMPARE(sub->widget()->width(), child.width()); // not made narrower for a bar
            QCOMPARE(m_main->frameGeometry().height(), screen.height());
        } else if (child.width() > screen.width()) {
            QVERIFY2(!down->isVisible(), qPrintable(state(sub)));
            QVERIFY2(sub->y() >= 0 && sub->geometry().bottom() <= view.bottom(),
                     qPrintable(state(sub)));
            QCOMPARE(sub->widget()->height(), child.height());
            QCOMPARE(m_main->frameGeometry().width(), screen.width());
        } else {
            QVERIFY2(wholeInView(sub), qPrintable(state(sub)));
            QCOMPARE(sub->widget()->size(), child);
        }
    }

    // A report opens wide enough for its page at the zoom it opens at, with no bar across
    // its page or the area: the main window grows for it where the screen has room.
    void aReportOpensAtItsPagesWidth_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QString>("report");
        for (const QRect& s : {kMain, kRight, kLeft}) {
            const QString on = QStringLiteral("%1x%2: ").arg(s.width()).arg(s.height());
            QTest::newRow(qPrintable(on + "bookings")) << s << QStringLiteral("bookings");
            QTest::newRow(qPrintable(on + "computer hardware")) << s << QStringLiteral("hardware");
        }
    }
    void aReportOpensAtItsPagesWidth()
    {
        QFETCH(QRect, screen);
        QFETCH(QString, report);
        const int today = ToDayNumber(QDate::currentDate());
        m_fx->db().execute(
            QStringLiteral("INSERT INTO Booking (ComNo, CustIC, BDate, BDur, BStart, "
                           "BEnd, Pay, BDone) VALUES (1, '800101-14-0001', ?, 60, "
                           "36000, 39600, 2.5, 1)"),
            {today});
        auto data = std::make_shared<ReportData>();
        const bool bookings = report == QLatin1String("bookings");
        if (bookings)
            LoadPeriodReport(m_fx->db(), 1, today, today, *data);
        else
            LoadComputerDetails(m_fx->db(), InstalledItems::Hardware, std::nullopt, *data);
        QVERIFY(showMain(QRect(screen.topLeft() + kFirstPlace, kFirstSize)));
        auto* preview = new ReportPreview(bookings ? drBookDet() : drComDet(), data);
        ShowChildWindow(preview);
        settle();
        auto* sub = qobject_cast<QMdiSubWindow*>(preview->parentWidget());
        QVERIFY(sub);
        QVERIFY2(screen.contains(m_main->frameGeometry()), qPrintable(state(sub)));
        QVERIFY2(wholeInView(sub), qPrintable(state(sub)));
        auto* pages = preview->findChild<QScrollArea*>(QStringLiteral("scrPages"));
        QVERIFY(pages);
        const QString page = QStringLiteral("page %1 in the view %2")
                                 .arg(rectText(preview->pageView()->geometry()),
                                      rectText(pages->viewport()->rect()));
        QVERIFY2(!pages->horizontalScrollBar()->isVisible(), qPrintable(page));
        QVERIFY2(pages->viewport()->width() >= preview->pageView()->width(), qPrintable(page));
        QCOMPARE(preview->pageView()->zoom(), double(preview->logicalDpiX()));
    }

    // A pane docked at the top (the credit top-up strip) or the left (the search pane) takes
    // room from the area: the main window grows for it, and the window open in the area
    // stays whole.
    void aDockedPaneGrowsTheMainWindow_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QSize>("child");
        for (const QRect& s : {kMain, kRight}) {
            const QString on = QStringLiteral("%1x%2: ").arg(s.width()).arg(s.height());
            QTest::newRow(qPrintable(on + "the top-up strip"))
                << s << QStringLiteral("top") << QSize(600, 560);
            QTest::newRow(qPrintable(on + "the search pane"))
                << s << QStringLiteral("left") << QSize(700, 500);
        }
    }
    void aDockedPaneGrowsTheMainWindow()
    {
        QFETCH(QRect, screen);
        QFETCH(QString, pane);
        QFETCH(QSize, child);
        QVERIFY(showMain(QRect(screen.topLeft() + kFirstPlace, kFirstSize)));
        auto* window = new SizeableWindow(child);
        window->setMinimumSize(child);
        ShowChildWindow(window);
        settle();
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(sub);
        QVERIFY2(wholeInView(sub), qPrintable(state(sub)));
        const QSize before = m_main->size();

        QLineEdit box;
        QWidget findPane;
        if (pane == QLatin1String("top")) {
            frmAddMaxUsage* strip = frmAddMaxUsage::instance();
            strip->SetTopUpTarget(&box);
            strip->Dock();
        } else {
            findPane.resize(132, 400);
            SetFindPane(&findPane);
            ShowFindRec();
        }
        settle();
        QVERIFY2(screen.contains(m_main->frameGeometry()), qPrintable(state(sub)));
        QVERIFY2(wholeInView(sub), qPrintable(state(sub)));
        if (pane == QLatin1String("top"))
            QCOMPARE(m_main->height(), before.height() + m_main->pane(5)->height());
        else
            QCOMPARE(m_main->width(), before.width() + m_main->pane(4)->width());
        if (pane != QLatin1String("top"))
            SetFindPane(nullptr);
    }

    // The station list floating beside the main window stays on the screen when the main
    // window moves: beside it where the screen has room, else over its edge.
    void theStationListStaysOnTheScreen_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<int>("left"); // of the main window's frame, from the screen's left
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("where"); // right, left or over
        for (const QRect& s : {kMain, kRight}) {
            const QString on = QStringLiteral("%1x%2: ").arg(s.width()).arg(s.height());
            QTest::newRow(qPrintable(on + "room at the right"))
                << s << 50 << 600 << QStringLiteral("right");
            QTest::newRow(qPrintable(on + "against the right edge"))
                << s << s.width() - 706 << 702 << QStringLiteral("left");
            QTest::newRow(qPrintable(on + "as wide as the screen"))
                << s << 0 << s.width() - 4 << QStringLiteral("over");
        }
    }
    void theStationListStaysOnTheScreen()
    {
        QFETCH(QRect, screen);
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(QString, where);
        QVERIFY(showMain(QRect(screen.topLeft() + kFirstPlace, QSize(600, 500))));
        // Off, as the load leaves it; then Extra > Computer List.
        QAction* item = m_main->menuItem(QStringLiteral("mnuComStatList"));
        item->setChecked(false);
        item->trigger();
        settle();
        QWidget* list = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmComList") && w->isVisible())
                list = w;
        QVERIFY(list && list->isVisible());

        // The frame is moved by the user to where the row says: the list follows.
        m_main->setGeometry(screen.left() + left + 2, screen.top() + 100, width, 597 - 4);
        settle();
        auto listState = [&] {
            return QStringLiteral("list %1, main frame %2")
                .arg(rectText(list->frameGeometry()), rectText(m_main->frameGeometry()));
        };
        const QRect frame = m_main->frameGeometry();
        QTRY_VERIFY2(screen.contains(list->frameGeometry()), qPrintable(listState()));
        QCOMPARE(list->frameGeometry().top(), frame.top());
        QCOMPARE(list->frameGeometry().height(), frame.height());
        if (where == QLatin1String("right"))
            QCOMPARE(list->frameGeometry().left(), frame.right() + 1);
        else if (where == QLatin1String("left"))
            QCOMPARE(list->frameGeometry().right(), frame.left() - 1);
        else
            QCOMPARE(list->frameGeometry().right(), screen.right());
    }

    // A placement kept from the last run comes back on the screen that holds most of it,
    // fitted into that screen; on none (a screen since unplugged), on the nearest.
    void aPlacementComesBackOnItsScreen_data()
    {
        QTest::addColumn<QRect>("kept");  // Left1, Top1 (the frame's), Width1, Height1: pixels
        QTest::addColumn<QRect>("frame"); // where the frame comes up
        const QSize size(542, 458);
        const QSize frameSize = size + QSize(4, 4);
        QTest::newRow("on the right screen")
            << QRect(QPoint(1500, 100), size) << QRect(QPoint(1500, 100), frameSize);
        QTest::newRow("on the right screen, over its right edge")
            << QRect(QPoint(2000, 100), size)
            << QRect(QPoint(kRight.right() + 1 - frameSize.width(), 100), frameSize);
        QTest::newRow("on the left screen")
            << QRect(QPoint(-1500, 100), size) << QRect(QPoint(-1500, 100), frameSize);
        QTest::newRow("across the middle and the right one, more on the right")
            << QRect(QPoint(1100, 100), size) << QRect(QPoint(kRight.left(), 100), frameSize);
        QTest::newRow("on the middle screen")
            << QRect(QPoint(300, 200), size) << QRect(QPoint(300, 200), frameSize);
        QTest::newRow("below the right screen, taller than it")
            << QRect(1400, 500, 600, 900) << QRect(1400, 0, 604, kRight.height());
        QTest::newRow("right of every screen")
            << QRect(QPoint(5000, 100), size)
            << QRect(QPoint(kRight.right() + 1 - frameSize.width(), 100), frameSize);
    }
    void aPlacementComesBackOnItsScreen()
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
        QCOMPARE(m_main->frameGeometry(), frame);
    }
};

int main(int argc, char** argv)
{
    // The headless platform with the desk's three screens; its windows get a frame.
    QTemporaryDir dir;
    if (!UseScreens(dir, {kMain, kRight, kLeft}))
        return 1;
    QApplication app(argc, argv);
    TestWindowFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowfit.moc"
