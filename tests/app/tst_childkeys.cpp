#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/frmMain.h"
#include "bookings/ui/frmMember.h"
#include "bookings/ui/frmPrintMCard.h"
#include "data/Connection.h"
#include "inventory/ui/frmComputer.h"
#include "inventory/ui/frmVendor.h"
#include "operators/CurrentOperator.h"
#include "server/StationProperties.h"
#include "server/ui/frmComProp.h"
#include "windows/LocalizeForm.h"
#include "windows/MainServices.h"
#include "windows/PrintPreviewForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

using ChildOpener = std::function<QWidget*(Connection&)>;
Q_DECLARE_METATYPE(ChildOpener)

namespace {
QMdiSubWindow* frameOf(QWidget* child)
{
    return child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
}

QWidget* shown(QWidget* w)
{
    ShowChildWindow(w);
    return w;
}

QWidget* properties()
{
    StationPropertyValues values;
    values.nodeName = QStringLiteral("PC01");
    return ShowComProp(values);
}

QString activeMenu()
{
    QWidget* popup = QApplication::activePopupWidget();
    return popup ? popup->objectName() : QString();
}
} // namespace

// The keys a child window of the main window shows are the keys it answers: its underlined
// letters ahead of the menu bar's, Ctrl+F4 to close it, and the keyboard in a window as soon
// as it opens, wherever it was asked for.
class TestChildKeys : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;
    std::unique_ptr<frmMain> m_main;

    bool mainWindowActive()
    {
        m_main->show();
        m_main->activateWindow();
        return QTest::qWaitForWindowActive(m_main.get());
    }

private Q_SLOTS:
    void initTestCase() { SetUpApplication(); }
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        CurrentOpCode = 0; // the supervisor: every command of the windows is there
        m_main = std::make_unique<frmMain>();
        // The menu bar with its letters, as the load leaves it.
        LocalizeForm(m_main.get());
        MainWindowParts parts;
        parts.window = m_main.get();
        parts.mdiArea = m_main->mdiArea();
        parts.toolbar = m_main->toolBar();
        RegisterMainWindow(parts);
        m_main->setGeometry(40, 40, 1000, 700);
        PrintPreviewForm::SetPrintDialogRunner(
            [](QPrinter&, const QString&, QWidget*) { return false; });
    }
    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        PrintPreviewForm::SetPrintDialogRunner({});
        RegisterMainWindow({});
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CurrentOpCode = kNobodyLoggedIn;
        m_prompts.reset();
        m_fx.reset();
    }

    // Alt and a letter that both the menu bar (&File, &Extra, &Option, Re&port) and the
    // window with the keyboard underline: the window's control is pressed, every time, and
    // no menu opens.
    void underlinedLetterPressesTheWindowsControl_data()
    {
        QTest::addColumn<ChildOpener>("open");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("presses"); // how often the control stays there to press
        QTest::newRow("member window, &Edit") << ChildOpener([](Connection& db) {
            db.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Siti')"));
            return shown(new frmMember);
        }) << int(Qt::Key_E) << "cmdEdit" << 1;
        QTest::newRow("vendor window, &Edit") << ChildOpener([](Connection& db) {
            db.execute(QStringLiteral("INSERT INTO Vendor (VName) VALUES ('Ah Seng')"));
            return shown(new frmVendor);
        }) << int(Qt::Key_E) << "cmdEdit" << 1;
        QTest::newRow("computer window, &Free") << ChildOpener([](Connection& db) {
            db.execute(QStringLiteral("INSERT INTO Computer (IPAddr,AsDate,ComStatus) "
                                      "VALUES ('10.0.0.5',46000,'Free')"));
            return shown(new frmComputer);
        }) << int(Qt::Key_F) << "Command1_0" << 3;
        QTest::newRow("computer properties, Cl&ose")
            << ChildOpener([](Connection&) { return properties(); }) << int(Qt::Key_O) << "cmdClose"
            << 1;
        QTest::newRow("membership card, its own &Print menu") << ChildOpener([](Connection&) {
            MemberCardRequest r;
            r.MemID = 51;
            r.MemIDColor = true;
            r.nCardType = 1;
            return shown(new frmPrintMCard(r));
        }) << int(Qt::Key_P) << "mnuPrint" << 3;
    }
    void underlinedLetterPressesTheWindowsControl()
    {
        QFETCH(ChildOpener, open);
        QFETCH(int, key);
        QFETCH(QString, control);
        QFETCH(int, presses);
        QVERIFY(mainWindowActive());
        QPointer<QWidget> child = open(m_fx->db());
        QVERIFY(child);
        QMdiSubWindow* sub = frameOf(child);
        QVERIFY(sub);
        m_main->mdiArea()->setActiveSubWindow(sub);
        child->setFocus(Qt::OtherFocusReason);
        QVERIFY(sub->isAncestorOf(QApplication::focusWidget()));

        QObject* target = child->findChild<QObject*>(control);
        QVERIFY(target);
        std::unique_ptr<QSignalSpy> pressed;
        if (qobject_cast<QAbstractButton*>(target))
            pressed = std::make_unique<QSignalSpy>(target, SIGNAL(clicked(bool)));
        else
            pressed = std::make_unique<QSignalSpy>(target, SIGNAL(triggered(bool)));
        for (int n = 1; n <= presses; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
            QCOMPARE(activeMenu(), QString());
            QVERIFY(!m_main->menuBar()->activeAction());
            QTRY_COMPARE(pressed->count(), n);
            if (!child)
                break;
        }
    }

    // A pane docked beside the area (the search pane) is a window of its own for the keys:
    // with the keyboard in it, its letter presses its control, ahead of the menu bar's item
    // with the same letter (&Option, &File). With the keyboard in a child window that does
    // not underline the letter, the letter is the menu bar's at every press: the menu opens
    // and the keyboard stays out of the pane.
    void aDockedPanesLetterIsItsOwn_data()
    {
        QTest::addColumn<bool>("inChild"); // the keyboard in a child window, else in the pane
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu"); // the menu that opens; none: the pane's control
        QTest::newRow("keyboard in the pane, Cl&ose") << false << int(Qt::Key_O) << "";
        QTest::newRow("keyboard in the pane, &Find") << false << int(Qt::Key_F) << "";
        QTest::newRow("keyboard in a child, &Option") << true << int(Qt::Key_O) << "mnuOption";
        QTest::newRow("keyboard in a child, &File") << true << int(Qt::Key_F) << "mnufile";
    }
    void aDockedPanesLetterIsItsOwn()
    {
        QFETCH(bool, inChild);
        QFETCH(int, key);
        QFETCH(QString, menu);
        QVERIFY(mainWindowActive());
        QWidget* pane = m_main->pane(4);
        auto* find = new QWidget(pane);
        auto* box = new QLineEdit(find);
        auto* findButton = new QPushButton(QStringLiteral("&Find"), find);
        findButton->move(0, 40);
        auto* close = new QPushButton(QStringLiteral("Cl&ose"), find);
        close->move(0, 80);
        find->resize(pane->width(), 200);
        pane->show();
        find->show();
        QPushButton* control = key == Qt::Key_O ? close : findButton;
        QSignalSpy pressed(control, &QPushButton::clicked);
        QWidget* typing = box;
        if (inChild) {
            m_fx->db().execute(QStringLiteral("INSERT INTO Vendor (VName) VALUES ('Ah Seng')"));
            QWidget* child = shown(new frmVendor);
            child->setFocus(Qt::OtherFocusReason);
            typing = QApplication::focusWidget();
            QVERIFY(typing && frameOf(child)->isAncestorOf(typing));
        }
        if (!inChild) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key(key), Qt::AltModifier);
            QCOMPARE(activeMenu(), QString());
            QVERIFY(!m_main->menuBar()->activeAction());
            QTRY_COMPARE(pressed.count(), 1);
            return;
        }
        // The desktop would hand every other press of a letter that two windows show to the
        // other one.
        for (int n = 1; n <= 2; ++n) {
            typing->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(typing, Qt::Key(key), Qt::AltModifier);
            QCOMPARE(activeMenu(), menu);
            QVERIFY(!pane->isAncestorOf(QApplication::focusWidget()));
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        }
        QCOMPARE(pressed.count(), 0);
    }

    // A letter the window does not underline is still the menu bar's.
    void otherLettersStayTheMenuBars()
    {
        QVERIFY(mainWindowActive());
        m_fx->db().execute(QStringLiteral("INSERT INTO Vendor (VName) VALUES ('Ah Seng')"));
        QWidget* child = shown(new frmVendor);
        child->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        QCOMPARE(activeMenu(), QStringLiteral("mnuOption"));
    }

    // Ctrl+F4 closes the active child window and only that one, whether the desktop binds it
    // to the child's frame as well (the Windows key scheme, the headless platform's) or not
    // (an X11 desktop, where the frame's close key is Ctrl+W alone).
    void ctrlF4ClosesTheActiveChild_data()
    {
        QTest::addColumn<bool>("frameHasCtrlF4");
        QTest::newRow("X11 key scheme") << false;
        QTest::newRow("Windows key scheme") << true;
    }
    void ctrlF4ClosesTheActiveChild()
    {
        QFETCH(bool, frameHasCtrlF4);
        const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
        auto desktopKeys = [&](QWidget* child) {
            QMdiSubWindow* frame = frameOf(child);
            for (QAction* a : frame->systemMenu()->actions()) {
                QList<QKeySequence> keys = a->shortcuts();
                if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
                    continue;
                keys.removeAll(ctrlF4);
                if (frameHasCtrlF4)
                    keys.append(ctrlF4);
                a->setShortcuts(keys);
            }
            return child;
        };
        QVERIFY(mainWindowActive());
        QPointer<QWidget> first = desktopKeys(shown(new frmVendor));
        QPointer<QWidget> second = desktopKeys(properties());
        QPointer<QMdiSubWindow> secondFrame = frameOf(second);
        QCOMPARE(m_main->mdiArea()->activeSubWindow(), secondFrame.data());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!second);
        QVERIFY(!secondFrame);
        QVERIFY(first);
        QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QVERIFY(m_main->mdiArea()->subWindowList().isEmpty());
        // With no child window left the key does nothing, and the main window stays.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_main.get(),
                        Qt::Key_F4, Qt::ControlModifier);
        QVERIFY(m_main->isVisible());
    }

    // A window asked for from a window of its own (the floating station list's Properties)
    // opens with the keyboard: Return presses its default button, its letters work.
    void aWindowOpenedFromTheStationListHasTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier);
    }
    void aWindowOpenedFromTheStationListHasTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(mainWindowActive());
        QTreeWidget list;
        list.setObjectName(QStringLiteral("frmComList"));
        list.setGeometry(1050, 40, 160, 700);
        list.show();
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        list.setFocus();

        QPointer<QWidget> window = properties();
        QTRY_VERIFY(m_main->isActiveWindow());
        QMdiSubWindow* frame = frameOf(window);
        QVERIFY(frame);
        QCOMPARE(m_main->mdiArea()->activeSubWindow(), frame);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY2(frame->isAncestorOf(focus), qPrintable(focus->objectName()));
        // A control the keyboard works, not a label whose text the mouse may select.
        QVERIFY2(focus->focusPolicy() & Qt::TabFocus, qPrintable(focus->objectName()));

        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(TestChildKeys)
#include "tst_childkeys.moc"
