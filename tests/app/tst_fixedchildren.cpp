#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/AppGlobals.h"
#include "bookings/ui/frmBook.h"
#include "bookings/ui/frmMember.h"
#include "bookings/ui/frmPrintBRcpt.h"
#include "bookings/ui/frmPrintMCard.h"
#include "operators/ui/frmPrintOCard.h"
#include "reporting/ui/frmFindRec.h"
#include "server/StationProperties.h"
#include "server/ui/frmComProp.h"
#include "windows/MainServices.h"
#include "windows/RecordCommands.h"

#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QtTest>
#include <functional>

using ChildOpener = std::function<QWidget*()>;
Q_DECLARE_METATYPE(ChildOpener)

namespace {
// A window that can be resized and asks for a size of its own.
class SizeableWindow : public QWidget
{
public:
    explicit SizeableWindow(const QSize& size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

QMdiSubWindow* frameOf(QWidget* child)
{
    return child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
}

// Where a window stands in the area, for a failure's message.
QString placeIn(const QWidget* sub, const QRect& area)
{
    return QStringLiteral("%1,%2 %3x%4 in %5x%6")
        .arg(sub->x())
        .arg(sub->y())
        .arg(sub->width())
        .arg(sub->height())
        .arg(area.width())
        .arg(area.height());
}
} // namespace

// A child window of fixed size cannot fill the area: it opens in its own frame, at its own
// size, inside the area, also while a table window is maximised, which stays so behind it.
class TestFixedChildren : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;
    std::unique_ptr<QMainWindow> m_main;
    QMdiArea* m_area = nullptr;
    QWidget* m_leftPane = nullptr;

    // The table window a café keeps open all day, maximised.
    QMdiSubWindow* maximisedMembers()
    {
        auto* members = new frmMember;
        ShowChildWindow(members);
        QMdiSubWindow* sub = frameOf(members);
        sub->showMaximized();
        return sub;
    }

    // Members opened first, then Bookings, the window in use, maximised or not: their frames.
    std::pair<QMdiSubWindow*, QMdiSubWindow*> membersThenBookings(bool maximised)
    {
        auto* members = new frmMember;
        ShowChildWindow(members);
        auto* bookings = new frmBook;
        ShowChildWindow(bookings);
        if (maximised)
            frameOf(bookings)->showMaximized();
        return {frameOf(members), frameOf(bookings)};
    }

    // The windows of fixed size: the four previews and Computer Properties.
    static QList<std::pair<const char*, ChildOpener>> fixedWindows()
    {
        auto shown = [](QWidget* w) {
            ShowChildWindow(w);
            return w;
        };
        return {
            {"booking receipt",
             [shown] {
                 BookingReceiptRequest r;
                 r.BookNum = 31;
                 return shown(new frmPrintBRcpt(r));
             }},
            {"membership card",
             [shown] {
                 MemberCardRequest r;
                 r.nCardType = 1;
                 return shown(new frmPrintMCard(r));
             }},
            {"prepaid card",
             [shown] {
                 MemberCardRequest r;
                 r.nCardType = 0;
                 return shown(new frmPrintMCard(r));
             }},
            {"operator card", [shown] { return shown(new frmPrintOCard(OperatorCardRequest{})); }},
            {"computer properties",
             [] {
                 StationPropertyValues values;
                 values.nodeName = QStringLiteral("PC01");
                 return static_cast<QWidget*>(ShowComProp(values));
             }},
        };
    }
    static void addFixedWindowRows()
    {
        QTest::addColumn<ChildOpener>("open");
        for (const auto& [name, open] : fixedWindows())
            QTest::newRow(name) << open;
    }

    // A frame of its own, not maximised, with its title bar and close box only.
    static void verifyOwnFrame(QMdiSubWindow* sub)
    {
        QVERIFY(!sub->isMaximized());
        QVERIFY(!(sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)));
        const Qt::WindowFlags flags = sub->windowFlags();
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::FramelessWindowHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    }

private Q_SLOTS:
    void initTestCase()
    {
        SetUpApplication();
        frmFindRec::Install();
    }
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        // The main window's parts as it registers them: an area that scrolls what is outside,
        // the search pane's place beside it, hidden until a Find.
        m_main = std::make_unique<QMainWindow>();
        auto* central = new QWidget;
        auto* row = new QHBoxLayout(central);
        row->setContentsMargins(0, 0, 0, 0);
        m_leftPane = new QWidget;
        m_leftPane->hide();
        m_area = new QMdiArea;
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        row->addWidget(m_leftPane);
        row->addWidget(m_area, 1);
        m_main->setCentralWidget(central);
        m_main->resize(1100, 800);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        MainWindowParts parts;
        parts.window = m_main.get();
        parts.mdiArea = m_area;
        parts.leftPane = m_leftPane;
        RegisterMainWindow(parts);
    }
    void cleanup()
    {
        RegisterMainWindow({});
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_prompts.reset();
        m_fx.reset();
    }

    void opensInItsOwnFrameBesideAMaximisedWindow_data() { addFixedWindowRows(); }
    void opensInItsOwnFrameBesideAMaximisedWindow()
    {
        QFETCH(ChildOpener, open);
        QMdiSubWindow* members = maximisedMembers();
        QVERIFY(members->isMaximized());

        QWidget* child = open();
        QMdiSubWindow* sub = frameOf(child);
        QVERIFY(sub);
        const QSize own = child->maximumSize();
        QCOMPARE(child->minimumSize(), own); // a window of fixed size
        QCOMPARE(m_area->activeSubWindow(), sub);

        // Not maximised: a frame of its own with its title bar and close box only.
        verifyOwnFrame(sub);
        if (QTest::currentTestFailed())
            return;
        // At its own size, its frame around it, whole inside the area, not at its corner.
        QCOMPARE(child->size(), own);
        QVERIFY(sub->width() > own.width());
        QVERIFY(sub->height() > own.height());
        QCOMPARE(sub->minimumSize(), sub->maximumSize());
        const QRect area = m_area->viewport()->rect();
        QVERIFY2(area.contains(sub->geometry()), qPrintable(placeIn(sub, area)));
        QVERIFY(sub->geometry().center() != area.topLeft());
        // Centred in the area.
        QVERIFY(qAbs(sub->geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(sub->geometry().center().y() - area.center().y()) <= 1);

        // The table window stays maximised behind it, and when the user goes back to it.
        QVERIFY(members->isMaximized());
        m_area->setActiveSubWindow(members);
        QVERIFY(members->isMaximized());
        QVERIFY(!sub->isMaximized());
        // Back to the fixed window: still in its own frame, at its own place.
        const QPoint place = sub->pos();
        m_area->setActiveSubWindow(sub);
        QVERIFY(!sub->isMaximized());
        QCOMPARE(sub->pos(), place);
        QCOMPARE(child->size(), own);
        QVERIFY(members->isMaximized());
    }

    // The maximised window behind it closes, by its close box or the toolbar's Close: the
    // area would maximise the window that comes forward, which a window of fixed size never is.
    void keepsItsFrameWhenTheMaximisedWindowBehindCloses_data()
    {
        QTest::addColumn<ChildOpener>("open");
        QTest::addColumn<bool>("byToolbar");
        for (const auto& [name, open] : fixedWindows()) {
            QTest::addRow("%s, close box", name) << open << false;
            QTest::addRow("%s, toolbar's Close", name) << open << true;
        }
    }
    void keepsItsFrameWhenTheMaximisedWindowBehindCloses()
    {
        QFETCH(ChildOpener, open);
        QFETCH(bool, byToolbar);
        QMdiSubWindow* members = maximisedMembers();
        QWidget* child = open();
        QMdiSubWindow* sub = frameOf(child);
        QVERIFY(sub);
        const QRect place = sub->geometry();
        const QSize own = child->size();

        // The user goes back to the table window and closes it.
        m_area->setActiveSubWindow(members);
        QVERIFY(members->isMaximized());
        QPointer<QMdiSubWindow> gone = members;
        if (byToolbar)
            dynamic_cast<RecordCommands*>(members->widget())->CloseRec();
        else
            members->close(); // what its close box does
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);

        QCOMPARE(m_area->activeSubWindow(), sub);
        verifyOwnFrame(sub);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sub->geometry(), place);
        QCOMPARE(child->size(), own);

        // Nor later, when another table window opens maximised and closes again.
        maximisedMembers()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_area->activeSubWindow(), sub);
        verifyOwnFrame(sub);
        QCOMPARE(sub->geometry(), place);
    }

    // Closing a window brings back the one the user came from, not the first one opened.
    void closingAWindowGoesBackToTheOneBefore_data()
    {
        QTest::addColumn<ChildOpener>("open");
        QTest::addColumn<bool>("maximised");
        for (const auto& [name, open] : fixedWindows()) {
            QTest::addRow("%s", name) << open << false;
            QTest::addRow("%s, maximised behind", name) << open << true;
        }
    }
    void closingAWindowGoesBackToTheOneBefore()
    {
        QFETCH(ChildOpener, open);
        QFETCH(bool, maximised);
        const auto [members, bookings] = membersThenBookings(maximised);
        QCOMPARE(m_area->activeSubWindow(), bookings);

        QWidget* preview = open();
        QCOMPARE(m_area->activeSubWindow(), frameOf(preview));
        CloseChildWindow(preview);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(m_area->activeSubWindow(), bookings);
        QCOMPARE(bookings->isMaximized(), maximised);
        QVERIFY(!members->isMaximized());
    }

    // The search pane closes: the window it searched stays at the front, not the first one
    // in the main window's focus order.
    void closingTheSearchPaneKeepsTheWindowItSearched_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void closingTheSearchPaneKeepsTheWindowItSearched()
    {
        QFETCH(bool, maximised);
        const auto [members, bookings] = membersThenBookings(maximised);
        QApplication::setActiveWindow(m_main.get());
        dynamic_cast<RecordCommands*>(bookings->widget())->FindRec();
        QPointer<frmFindRec> pane = frmFindRec::instance();
        QVERIFY(pane);
        QVERIFY(m_leftPane->isVisible());
        auto* criteria = pane->findChild<QWidget*>(QStringLiteral("Text1"));
        QVERIFY(criteria);
        criteria->setFocus();
        QVERIFY(m_leftPane->isAncestorOf(QApplication::focusWidget()));

        pane->cmdClose_Click();
        QVERIFY(!m_leftPane->isVisible());
        QCOMPARE(m_area->activeSubWindow(), bookings);
        QVERIFY(bookings->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(bookings->isMaximized(), maximised);
        delete pane;
    }

    // The main window at its normal size grows for a receipt larger than the area: the
    // receipt is then wholly in sight, no scroll bar over it, whatever else is open.
    void aReceiptLargerThanTheAreaIsWhollyInSight_data()
    {
        QTest::addColumn<QSize>("mainSize");
        QTest::addColumn<QSize>("behind");       // a table window's size; empty: none
        QTest::addColumn<bool>("maximisedOver"); // another table window maximised over it
        QTest::newRow("nothing else open") << QSize(300, 200) << QSize() << false;
        QTest::newRow("a window wider than the area")
            << QSize(300, 200) << QSize(900, 150) << false;
        QTest::newRow("a window taller than the area")
            << QSize(300, 200) << QSize(200, 700) << false;
        QTest::newRow("a window larger than the area")
            << QSize(300, 200) << QSize(900, 700) << false;
        QTest::newRow("a maximised window") << QSize(300, 200) << QSize(200, 150) << true;
        QTest::newRow("under a maximised one, a window wider than the area")
            << QSize(400, 300) << QSize(900, 150) << true;
        QTest::newRow("under a maximised one, a window taller than the area")
            << QSize(400, 300) << QSize(200, 700) << true;
        QTest::newRow("under a maximised one, a window larger than the area")
            << QSize(400, 300) << QSize(900, 700) << true;
    }
    void aReceiptLargerThanTheAreaIsWhollyInSight()
    {
        QFETCH(QSize, mainSize);
        QFETCH(QSize, behind);
        QFETCH(bool, maximisedOver);
        if (behind.isValid())
            ShowChildWindow(new SizeableWindow(behind));
        if (maximisedOver) {
            auto* over = new SizeableWindow(QSize(200, 150));
            over->setMinimumSize(50, 50);
            ShowChildWindow(over);
            frameOf(over)->showMaximized();
        }
        // The user makes the main window small again.
        m_main->resize(mainSize);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        BookingReceiptRequest r;
        r.BookNum = 31;
        auto* receipt = new frmPrintBRcpt(r);
        ShowChildWindow(receipt);
        QMdiSubWindow* sub = frameOf(receipt);
        QVERIFY(sub);
        // The main window's layout and the area's scroll bars follow.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();

        const QRect area = m_area->viewport()->rect();
        QVERIFY2(area.contains(sub->geometry()), qPrintable(placeIn(sub, area)));
        for (QScrollBar* bar : {m_area->horizontalScrollBar(), m_area->verticalScrollBar()}) {
            if (!bar->isVisible())
                continue;
            const QRect covered(bar->mapTo(m_area, QPoint(0, 0)), bar->size());
            const QRect shown(sub->mapTo(m_area, QPoint(0, 0)), sub->size());
            QVERIFY2(!covered.intersects(shown), qPrintable(placeIn(sub, area)));
        }
    }

    // A window that can take the area's size still opens maximised, as the area does it.
    void aSizeableWindowOpensMaximisedAsTheAreaDoes()
    {
        QMdiSubWindow* members = maximisedMembers();
        auto* second = new frmMember;
        ShowChildWindow(second);
        QVERIFY(frameOf(second)->isMaximized());
        m_area->setActiveSubWindow(members);
        QVERIFY(members->isMaximized());
    }

    // A window that fits the area opens whole inside it, its close box in sight, also after
    // the area has narrowed (a pane shown beside it) under the windows already open.
    void aWindowThatFitsOpensWholeInTheArea()
    {
        const QSize sizes[] = {{760, 600}, {500, 400}, {760, 600}, {500, 400}, {700, 500}};
        for (int i = 0; i < 5; ++i) {
            if (i == 2) {
                m_main->resize(900, 800);
                QCoreApplication::sendPostedEvents();
            }
            auto* child = new SizeableWindow(sizes[i]);
            ShowChildWindow(child);
            QMdiSubWindow* sub = frameOf(child);
            QVERIFY(sub);
            QCoreApplication::sendPostedEvents();
            const QRect area = m_area->viewport()->rect();
            QVERIFY(sub->width() <= area.width() && sub->height() <= area.height());
            QVERIFY2(area.contains(sub->geometry()),
                     qPrintable(QStringLiteral("window %1 at ").arg(i) + placeIn(sub, area)));
        }
    }
};

QTEST_MAIN(TestFixedChildren)
#include "tst_fixedchildren.moc"
