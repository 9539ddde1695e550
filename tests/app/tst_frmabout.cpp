/*
 * Drives the about box through its public members and a manual tick() instead of waiting on its
 * timer. It checks four things: the credit lines scrolling up, the memory figures replacing the
 * disclaimer after the first tick, the plain and lit picture buttons swapping under a hovering
 * pointer, and the keys, where Return opens a system information child and Escape hides the box
 * and stops Timer1. Each test gets a fresh TestDatabase and ScriptedPrompter from init, and
 * cleanup releases them in reverse order.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/frmAbout.h"
#include "app/ui/frmSysInfo.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QtTest>

// The about box as a user meets it: credits and memory figures moving, the picture
// buttons lighting up under the mouse, Escape closing it and Enter opening our system
// information.
class TestFrmAbout : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;

    // The pointer moving over a control.
    static void hover(QWidget* w)
    {
        // The move is sent straight to the widget with no buttons held, so the hover handling runs
        // at once without a real cursor; the global point is mapped from the same local point so
        // both positions agree.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }

private Q_SLOTS:
    void init()
    {
        // Set before each window is built, since the second credit line is read at construction
        // and must say Version 1.2.3.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        m_prompter.reset();
        m_fx.reset();
    }

    void creditsAndMemory()
    {
        frmAbout w;
        QCOMPARE(w.Label1[0]->text(), QStringLiteral("Brellica"));
        QCOMPARE(w.Label1[1]->text(), QStringLiteral("Version 1.2.3"));
        QVERIFY(w.Label1[0]->isVisibleTo(&w));  // top 2910 is shown
        QVERIFY(!w.Label1[2]->isVisibleTo(&w)); // 4350 is below the limit
        QCOMPARE(w.lblDisclaimer->text(), QStringLiteral("Warning: No error found..."));
        // One tick moves every credit up by 20, so the first line goes from 2910 to 2890, and the
        // disclaimer gives way to the memory line.
        w.tick();
        QCOMPARE(w.creditTop(0), 2890);
        QVERIFY(w.lblDisclaimer->text().startsWith(QStringLiteral("Total Usage : ")));
        QVERIFY(w.lblDisclaimer->text().contains(QStringLiteral("Physical Memory Free : ")));
        for (int i = 0; i < 70; ++i)
            w.tick();
        QVERIFY(w.Label1[2]->isVisibleTo(&w)); // 4350 - 71 x 20 = 2930
        // Every snow flake must stay in the band from 0 up to, but not including, 2910.
        for (const SnowFlake& f : w.flakes())
            QVERIFY(f.y >= 0 && f.y < 2910);
    }

    void pictureButtons()
    {
        frmAbout w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.Image1->isVisible() && !w.Image1a->isVisible());
        // Hovering a picture shows its lit twin and hides it; hovering another control puts the
        // first pair back, which QTRY_VERIFY waits for.
        hover(w.Image1);
        QTRY_VERIFY(w.Image1a->isVisible());
        QVERIFY(!w.Image1->isVisible());
        hover(w.Image2);
        QTRY_VERIFY(w.Image2a->isVisible());
        QVERIFY(w.Image1->isVisible() && !w.Image1a->isVisible());
        hover(w.lblDisclaimer);
        QTRY_VERIFY(w.Image2->isVisible());
        QVERIFY(!w.Image2a->isVisible());
        hover(w.Image1);
        // The click goes to the lit picture, which is only visible after the hover, and it closes
        // the box.
        QTest::mouseClick(w.Image1a, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    void enterShowsSystemInformationAndEscapeCloses()
    {
        frmAbout w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyClick(&w, Qt::Key_Return);
        // The system information window is created as a child of the about box, so findChild finds
        // it.
        auto* info = w.findChild<frmSysInfo*>();
        QVERIFY(info);
        QVERIFY(info->isVisible());
        QVERIFY(info->lstInfo->rowCount() > 3);
        QCOMPARE(info->lstInfo->item(0, 0)->text(), QStringLiteral("Operating system"));
        info->close();
        // Neither opening nor closing the information window raised any prompt.
        QVERIFY(m_prompter->shown().isEmpty());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.Timer1.isActive());
    }
};

QTEST_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
