/*
 * Drives the frmAddMaxUsage strip, the docked amount box that member and booking windows open from
 * their "+" buttons, in three modes: a credit top-up, a conversion of money to minutes through the
 * PayUnit option, and a renewal in days. init gives each test a fresh database and prompter and
 * registers a bare main window with a hidden top pane; cleanup cancels any strip left open before
 * tearing these down. The tests check the key rules for op code 0 and other operators, the values
 * the strip writes into its target box or the Member row, and that it closes, re-targets or
 * returns the focus as the owning window's edit starts, ends or loses activation.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "bookings/CreditTopUp.h"
#include "bookings/ui/frmAddMaxUsage.h"
#include "bookings/ui/frmBook.h"
#include "bookings/ui/frmMember.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Options.h"
#include "operators/CurrentOperator.h"
#include "windows/EntryFilter.h"
#include "windows/MainServices.h"
#include "windows/RecordForm.h"
#include "windows/SearchTarget.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

using CreditTopUp::Mode;

class TestAddMaxUsage : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    // Collects the prompts shown during a test; its shown() list is counted to prove that a
    // refusal prompt appeared, or that none did.
    std::unique_ptr<ScriptedPrompter> m_prompts;
    std::unique_ptr<QWidget> m_main;
    // The pane that Dock() places the strip in; it starts hidden, and its visibility tells whether
    // the strip is docked.
    QWidget* m_topPane = nullptr;

    static QLineEdit* stripBox()
    {
        // Valid only while a strip is loaded: loaded() is null once the strip has closed, and
        // calling this then would dereference null.
        return frmAddMaxUsage::loaded()->findChild<QLineEdit*>("Text1");
    }
    // Runs pending deleteLater deletions at once, so a strip closed by Add, Cancel or an ended
    // edit is gone before loaded() is checked.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private Q_SLOTS:
    // Op code 0 is the supervisor, as keyRules maps it; the main window is registered with only
    // its window and its top pane.
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        m_main = std::make_unique<QWidget>();
        m_main->resize(800, 600);
        m_topPane = new QWidget(m_main.get());
        m_topPane->resize(800, 40);
        m_topPane->hide();
        MainWindowParts parts;
        parts.window = m_main.get();
        parts.topPane = m_topPane;
        RegisterMainWindow(parts);
        m_main->show();
        CurrentOpCode = 0;
    }
    void cleanup()
    {
        // Cancel any strip still open while the main window is registered, then flush its deletion
        // before the parts are cleared and the window destroyed.
        if (frmAddMaxUsage* s = frmAddMaxUsage::loaded())
            s->Command2_Click();
        settle();
        RegisterMainWindow({});
        m_main.reset();
        CurrentOpCode = kNobodyLoggedIn;
        m_prompts.reset();
        m_fx.reset();
    }

    // Each row types a string one key at a time, and result is what remains after the refused keys
    // are dropped. A sign is accepted only from a supervisor, and only in top-up and renewal
    // modes; minutes take none. A second point is refused except in renewal mode.
    void keyRules_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("supervisor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("supervisor top-up signs") << int(Mode::TopUp) << true << "-5a"
                                                 << "-5";
        QTest::newRow("operator top-up no signs") << int(Mode::TopUp) << false << "+-5"
                                                  << "5";
        QTest::newRow("supervisor minutes no signs") << int(Mode::Minutes) << true << "-2"
                                                     << "2";
        // In "1.2.3" the second "." is dropped but the last "3" is taken, giving "1.23".
        QTest::newRow("second point refused") << int(Mode::TopUp) << true << "1.2.3"
                                              << "1.23";
        QTest::newRow("renewal points free") << int(Mode::Renewal) << false << "1.2.3"
                                             << "1.2.3";
        QTest::newRow("supervisor shortens") << int(Mode::Renewal) << true << "-30"
                                             << "-30";
        QTest::newRow("operator cannot shorten") << int(Mode::Renewal) << false << "-30"
                                                 << "30";
    }
    void keyRules()
    {
        QFETCH(int, mode);
        QFETCH(bool, supervisor);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QString box;
        // KeyAllowed sees the box text built so far, which the check for a second point needs.
        for (QChar c : typed)
            if (CreditTopUp::KeyAllowed(c, box, Mode(mode), supervisor))
                box += c;
        QCOMPARE(box, result);

        // The same through the strip's own box.
        CurrentOpCode = supervisor ? 0 : 5;
        QLineEdit target;
        QLabel label;
        frmMember member; // a renewal target
        // The mode follows from which target is set: a renewal takes the member window and a
        // label, the other two modes a line edit.
        frmAddMaxUsage* strip = frmAddMaxUsage::instance();
        if (Mode(mode) == Mode::Renewal)
            strip->SetRenewalTarget(&member, 1, &label);
        else if (Mode(mode) == Mode::Minutes)
            strip->SetMinutesTarget(&target);
        else
            strip->SetTopUpTarget(&target);
        stripBox()->clear();
        // Real key presses in the strip's box must pass the same rules, so the text has to match
        // the loop's result.
        QTest::keyClicks(stripBox(), typed);
        QCOMPARE(stripBox()->text(), result);
    }

    // The strip replaces the duration with amount / PayUnit × 60 minutes, rounded half to even: 1
    // at 1.5 gives 40, 2.5 at 1.5 gives 100, and 1 at 8 is 7.5, which rounds to 8. "none" rows
    // leave the box's 60 as it was: an amount too large for a booking, a lone point, or a rate of
    // zero. An empty amount counts as 0.
    void minutes_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("result"); // "none": nothing written
        QTest::newRow("1 at 1.5") << "1" << 1.5 << "40";
        QTest::newRow("2.5 at 1.5") << "2.5" << 1.5 << "100";
        QTest::newRow("1 at 2") << "1" << 2.0 << "30";
        QTest::newRow("0.5 at 1.5") << "0.5" << 1.5 << "20";
        QTest::newRow("1 at 8 rounds half to even") << "1" << 8.0 << "8";
        // 1 / 0.7 × 60 is about 85.71, which rounds to 86.
        QTest::newRow("1 at 0.7 rounds") << "1" << 0.7 << "86";
        QTest::newRow("more than a booking holds") << "99999999999" << 1.5 << "none";
        QTest::newRow("zero") << "0" << 1.5 << "0";
        QTest::newRow("empty") << "" << 1.5 << "0";
        QTest::newRow("point only") << "." << 1.5 << "none";
        QTest::newRow("rate zero") << "1" << 0.0 << "none";
    }
    void minutes()
    {
        QFETCH(QString, amount);
        QFETCH(double, rate);
        QFETCH(QString, result);
        QVERIFY(SetOption(QStringLiteral("PayUnit"), rate == 0 ? QVariant(0) : QVariant(rate)));
        // The duration starts at 60, so a 60 left after Add marks a row where nothing was written.
        QLineEdit duration(QStringLiteral("60"));
        frmAddMaxUsage* strip = frmAddMaxUsage::instance();
        strip->SetMinutesTarget(&duration);
        strip->Dock();
        QCOMPARE(strip->findChild<QLabel*>("lblLabels")->text(), QStringLiteral("Desired Amount:"));
        QCOMPARE(strip->findChild<QLabel*>("Label1")->text(), QStringLiteral("RM"));
        stripBox()->setText(amount);
        strip->Command1_Click();
        QCOMPARE(duration.text(), result == QLatin1String("none") ? QStringLiteral("60") : result);
        // Add closes the strip and hides the top pane, whether or not anything was written.
        QVERIFY(!m_topPane->isVisible());
    }

    // The amount is added to the credit box and written back with two decimals: 25.50 + 10 gives
    // 35.50. An operator's negative amount, an empty amount, a sign after the first digit and an
    // empty credit box all leave the box as it was.
    void topUp_data()
    {
        QTest::addColumn<int>("opCode");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("result");
        QTest::newRow("adds") << 2 << "10"
                              << "25.50"
                              << "35.50";
        QTest::newRow("supervisor takes away") << 0 << "-5"
                                               << "20.00"
                                               << "15.00";
        QTest::newRow("operator cannot take away") << 2 << "-5"
                                                   << "20.00"
                                                   << "20.00";
        QTest::newRow("cents exact") << 2 << "0.1"
                                     << "0.20"
                                     << "0.30";
        // 16777217.01 + 0.01 must give 16777217.02, so the sum keeps its cents at large magnitudes
        // too.
        QTest::newRow("large amount keeps its cents") << 2 << "0.01"
                                                      << "16777217.01"
                                                      << "16777217.02";
        QTest::newRow("empty amount") << 2 << ""
                                      << "20.00"
                                      << "20.00";
        QTest::newRow("sign inside") << 0 << "1-2"
                                     << "20.00"
                                     << "20.00";
        QTest::newRow("empty credit box") << 0 << "5"
                                          << ""
                                          << "";
    }
    void topUp()
    {
        QFETCH(int, opCode);
        QFETCH(QString, amount);
        QFETCH(QString, box);
        QFETCH(QString, result);
        CurrentOpCode = opCode;
        QLineEdit credit(box);
        frmAddMaxUsage* strip = frmAddMaxUsage::instance();
        strip->SetTopUpTarget(&credit);
        strip->Dock();
        QVERIFY(m_topPane->isVisible());
        stripBox()->setText(amount); // pasted text reaches the box past the key rules
        strip->Command1_Click();
        QCOMPARE(credit.text(), result);
        // Only an operator's negative amount raises a prompt; the supervisor's "1-2" is dropped
        // without one.
        const bool refused = opCode != 0 && amount.startsWith('-');
        QCOMPARE(m_prompts->shown().size(), refused ? 1 : 0);
    }

    // The days are added to the member's expiry of 2004-12-31, a fraction rounded half to even:
    // 2.5 adds 2 days (2005-01-02) and 3.5 adds 4 (2005-01-04). Two points or an operator's
    // negative count leave the date unchanged; a supervisor's -10 moves it back to 2004-12-21.
    void renewal_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<int>("opCode");
        QTest::addColumn<QDate>("expiry");
        QTest::newRow("30 days") << "30" << 3 << QDate(2005, 1, 30);
        QTest::newRow("half to even down") << "2.5" << 3 << QDate(2005, 1, 2);
        QTest::newRow("half to even up") << "3.5" << 3 << QDate(2005, 1, 4);
        QTest::newRow("two points: nothing") << "1.2.3" << 3 << QDate(2004, 12, 31);
        QTest::newRow("operator cannot shorten") << "-10" << 3 << QDate(2004, 12, 31);
        QTest::newRow("supervisor shortens") << "-10" << 0 << QDate(2004, 12, 21);
    }
    void renewal()
    {
        QFETCH(QString, days);
        QFETCH(int, opCode);
        QFETCH(QDate, expiry);
        // MEDate holds a day number, so the expiry is written and compared through ToDayNumber.
        m_fx->db().execute(QStringLiteral("INSERT INTO Member (MName, MemIC, MEDate) VALUES "
                                          "('A','111111-11-1111',?)"),
                           {ToDayNumber(QDate(2004, 12, 31))});
        CurrentOpCode = opCode;
        frmMember member;
        member.cmdEdit_Click();
        // Renew opens the strip itself, in renewal mode with 365 days prefilled, so it is fetched
        // with loaded() rather than instance().
        member.cmdRenew_Click();
        frmAddMaxUsage* strip = frmAddMaxUsage::loaded();
        QCOMPARE(strip->findChild<QLabel*>("lblLabels")->text(), QStringLiteral("Desired Period:"));
        QCOMPARE(strip->findChild<QLabel*>("Label1")->text(), QStringLiteral("day(s)"));
        QCOMPARE(stripBox()->text(), QStringLiteral("365"));
        stripBox()->setText(days);
        strip->Command1_Click();
        // The new expiry reaches both the Member row and the window's Label1_2, shown through
        // FormatDayNumber.
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT MEDate FROM Member")).toInt(),
                 ToDayNumber(expiry));
        QCOMPARE(member.findChild<QLabel*>("Label1_2")->text(),
                 FormatDayNumber(ToDayNumber(expiry)));
    }

    // Add after the target box is deleted still closes the strip and hides the top pane.
    void aClosedTargetIsNeverWritten()
    {
        auto* credit = new QLineEdit(QStringLiteral("20.00"));
        frmAddMaxUsage* strip = frmAddMaxUsage::instance();
        strip->SetTopUpTarget(credit);
        strip->Dock();
        stripBox()->setText(QStringLiteral("5"));
        // The target dies while the strip stays open and still points at it.
        delete credit;
        strip->Command1_Click();
        settle();
        QVERIFY(!frmAddMaxUsage::loaded());
        QVERIFY(!m_topPane->isVisible());

        // A member window closed while its renewal strip is open.
        m_fx->db().execute(
            QStringLiteral("INSERT INTO Member (MName, MEDate) VALUES ('A', 38000)"));
        auto* member = new frmMember;
        member->cmdEdit_Click();
        member->cmdRenew_Click();
        // Closing the record with the renewal strip open must leave the stored MEDate of 38000 as
        // it was.
        member->CloseRec();
        settle();
        QVERIFY(!frmAddMaxUsage::loaded()); // the strip went with the window's edit
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT MEDate FROM Member")).toInt(), 38000);
    }

    // The booking's duration box holds whole minutes: whatever amount the strip turns into
    // minutes, it writes a text the box would take typed, and the save stores just that.
    void minutesFitTheDurationBox_data()
    {
        // The stored minutes round half to even as in minutes(): 2.5 at 8 is 18.75, stored as 19.
        // 0.01 at 1.5 is 0.4 minutes, yet the row expects 1, so this amount stores one minute
        // rather than 0.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("stored");
        QTest::newRow("1 at 8, a half minute") << "1" << 8.0 << 8;
        QTest::newRow("2.5 at 8") << "2.5" << 8.0 << 19;
        QTest::newRow("1 at 0.7") << "1" << 0.7 << 86;
        QTest::newRow("0.01 at 1.5, below a minute") << "0.01" << 1.5 << 1;
        QTest::newRow("1 at 1.5") << "1" << 1.5 << 40;
    }
    void minutesFitTheDurationBox()
    {
        QFETCH(QString, amount);
        QFETCH(double, rate);
        QFETCH(int, stored);
        QVERIFY(SetOption(QStringLiteral("PayUnit"), rate));
        m_fx->db().execute(QStringLiteral("INSERT INTO Booking (CustIC, BDate, BDur, BStart, "
                                          "BEnd, Pay, OPay, OLog, BDone) VALUES "
                                          "('123456-12-1234', 38000, 30, 0, 0, 0, 0, 0, 0)"));
        // ShowChildWindow needs a child window area registered before the booking window is shown.
        childWindowArea();
        QPointer<RecordForm> w = new frmBook;
        ShowChildWindow(w);
        // Text1_6 is the booking's duration box; its EntryFilter is the rule set for typed keys,
        // so each written character is checked against it.
        auto* duration = w->findChild<QLineEdit*>(QStringLiteral("Text1_6"));
        auto* rules = duration->findChild<EntryFilter*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(rules);
        w->cmdEdit_Click();
        // Command3 is the booking window's "+"; a mouse click opens the strip as a user would.
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
        stripBox()->setText(amount);
        frmAddMaxUsage::loaded()->Command1_Click();
        const QString written = duration->text();
        QVERIFY(!written.isEmpty());
        for (QChar c : written)
            QVERIFY2(rules->accepts(c), qPrintable(written));
        // The save has to pass with no prompt and return to Browsing, showing that the written
        // text was accepted as a duration.
        w->cmdUpdate_Click();
        QCOMPARE(m_prompts->shown().size(), 0);
        QCOMPARE(w->state(), RecordForm::State::Browsing);
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT BDur FROM Booking")).toInt(), stored);
        delete w;
    }

    // The strip belongs to the edit of one row: when that edit ends it closes, so an amount
    // typed for one row never lands in the next one.
    void stripEndsWithItsEdit_data()
    {
        QTest::addColumn<QString>("opener"); // the "+" pressed
        QTest::addColumn<QString>("ending");
        // Nine rows: each "+" (the member's cmdAddUsage and cmdRenew, the booking's Command3) with
        // each way to end the edit.
        for (const char* opener : {"cmdAddUsage", "cmdRenew", "Command3"})
            for (const char* ending : {"Cancel", "Update", "Close"})
                QTest::addRow("%s %s", opener, ending)
                    << QString::fromLatin1(opener) << QString::fromLatin1(ending);
    }
    void stripEndsWithItsEdit()
    {
        QFETCH(QString, opener);
        QFETCH(QString, ending);
        // Two members and two bookings, so there is a next row to move to afterwards; each starts
        // with MEDate 38000, MaxUsage 50 and BDur 30.
        for (const char* name : {"A", "B"}) {
            m_fx->db().execute(QStringLiteral("INSERT INTO Member (MName, MemIC, MEDate, "
                                              "MaxUsage) VALUES (?, '111111-11-1111', 38000, 50)"),
                               {QString::fromLatin1(name)});
            m_fx->db().execute(QStringLiteral("INSERT INTO Booking (CustIC, BDate, BDur, BStart, "
                                              "BEnd, Pay, OPay, OLog, BDone) VALUES "
                                              "('000000-00-0000', 38000, 30, 0, 0, 0, 0, 0, 0)"));
        }
        childWindowArea();
        const bool booking = opener == QLatin1String("Command3");
        QPointer<RecordForm> w = booking ? static_cast<RecordForm*>(new frmBook)
                                         : static_cast<RecordForm*>(new frmMember);
        ShowChildWindow(w);
        // Text1_6 in a booking window, Text1_11 in a member window; its text is kept to compare
        // with the next row's.
        const QString boxName = booking ? QStringLiteral("Text1_6") : QStringLiteral("Text1_11");
        const QString before = w->findChild<QLineEdit*>(boxName)->text();
        w->cmdEdit_Click();
        QTest::mouseClick(w->findChild<QPushButton*>(opener), Qt::LeftButton);
        QVERIFY(frmAddMaxUsage::loaded());
        // An amount typed but never added: no ending may apply it.
        stripBox()->setText(QStringLiteral("10"));

        if (ending == QLatin1String("Cancel"))
            w->cmdCancel_Click();
        else if (ending == QLatin1String("Update"))
            w->cmdUpdate_Click();
        else
            w->CloseRec();
        settle();
        // Update also saves with no prompt and without the typed 10: both counts below stay at
        // two.
        QCOMPARE(m_prompts->shown().size(), 0);
        QVERIFY(!frmAddMaxUsage::loaded());
        QVERIFY(!m_topPane->isVisible());
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM Member WHERE MEDate = "
                                                  "38000 AND MaxUsage = 50")),
                 QVariant(2));
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM Booking WHERE BDur = 30")),
                 QVariant(2));
        // CloseRec can delete the window, which turns the QPointer null; the rest needs a live
        // window.
        if (!w)
            return;
        // The next row's edit starts with its own value, and saves it unchanged.
        QCOMPARE(w->state(), RecordForm::State::Browsing);
        // The second row's edit has to show that row's own value, with nothing carried over from
        // the first.
        w->cmdNext_Click();
        w->cmdEdit_Click();
        QCOMPARE(w->findChild<QLineEdit*>(boxName)->text(), before);
        w->cmdUpdate_Click();
        QCOMPARE(w->state(), RecordForm::State::Browsing);
        QCOMPARE(
            m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM Member WHERE MaxUsage = 50")),
            QVariant(2));
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM Booking WHERE BDur = 30")),
                 QVariant(2));
    }

private:
    // An area for child windows in the main window, as ShowChildWindow uses it.
    QMdiArea* childWindowArea()
    {
        // The area is parented to the main window and added to the parts already registered, so
        // the window and top pane from init stay in place.
        auto* area = new QMdiArea(m_main.get());
        area->resize(800, 500);
        area->show();
        MainWindowParts parts = MainWindow();
        parts.mdiArea = area;
        RegisterMainWindow(parts);
        return area;
    }

    // Two member windows in one area, both editing, the second active.
    struct TwoMembers
    {
        QMdiArea* area;
        frmMember* first;
        frmMember* second;
    };
    TwoMembers twoMemberWindowsEditing()
    {
        QMdiArea* area = childWindowArea();
        auto* first = new frmMember;
        auto* second = new frmMember;
        ShowChildWindow(first);
        ShowChildWindow(second);
        // Each window is made active before its edit starts, so both end up editing and the second
        // is active.
        area->setActiveSubWindow(area->subWindowList().at(0));
        first->cmdEdit_Click();
        area->setActiveSubWindow(area->subWindowList().at(1));
        second->cmdEdit_Click();
        return {area, first, second};
    }

private Q_SLOTS:
    // Re-pointed by the activation of another window, the strip serves that window's edit:
    // the end of the first window's edit leaves it open.
    void stripFollowsTheEditItServes()
    {
        m_fx->db().execute(QStringLiteral("INSERT INTO Member (MName, MemIC, MEDate, MaxUsage) "
                                          "VALUES ('A', '111111-11-1111', 38000, 20)"));
        // The second window opens the add-usage strip; activating the first re-points it, making
        // the first its owner.
        auto [area, first, second] = twoMemberWindowsEditing();
        second->cmdAddUsage_Click();
        area->setActiveSubWindow(area->subWindowList().at(0));
        frmAddMaxUsage* strip = frmAddMaxUsage::loaded();
        QCOMPARE(strip->owner(), first);
        // Ending the second window's edit no longer concerns the strip, so it stays loaded.
        second->cmdCancel_Click();
        settle();
        QCOMPARE(frmAddMaxUsage::loaded(), strip);
        stripBox()->setText(QStringLiteral("5"));
        strip->Command1_Click();
        // The first member's 20 plus 5 is written back as 25.00.
        QCOMPARE(first->findChild<QLineEdit*>("Text1_11")->text(), QStringLiteral("25.00"));
    }

    void retargetingClearsTheBox()
    {
        // Setting the same target again in the same mode keeps the typed amount; a new mode or a
        // new box clears it.
        QLineEdit a(QStringLiteral("1.00")), b(QStringLiteral("2.00"));
        frmAddMaxUsage* strip = frmAddMaxUsage::instance();
        strip->SetTopUpTarget(&a);
        stripBox()->setText(QStringLiteral("50"));
        strip->SetTopUpTarget(&a); // the same target keeps the amount
        QCOMPARE(stripBox()->text(), QStringLiteral("50"));
        strip->SetMinutesTarget(&a);
        QCOMPARE(stripBox()->text(), QString());
        stripBox()->setText(QStringLiteral("50"));
        strip->SetMinutesTarget(&b);
        QCOMPARE(stripBox()->text(), QString());
        // Add with the cleared box writes 0 minutes into the new target b, and the old target a
        // keeps its 1.00.
        strip->Command1_Click();
        QCOMPARE(b.text(), QStringLiteral("0"));
        QCOMPARE(a.text(), QStringLiteral("1.00"));
    }

    void cancelAndTheEmptyBox()
    {
        QLineEdit credit(QStringLiteral("20.00"));
        frmAddMaxUsage* strip = frmAddMaxUsage::instance();
        strip->SetTopUpTarget(&credit);
        strip->Dock();
        // Focus events reach only an active window, so the focus-out below needs the main window
        // active first.
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        // Leaving the empty box for a button puts 0 in it.
        stripBox()->setFocus();
        strip->findChild<QPushButton*>("Command1")->setFocus();
        QCOMPARE(stripBox()->text(), QStringLiteral("0"));
        stripBox()->setText(QStringLiteral("7"));
        // Cancel leaves the credit at 20.00 though 7 was typed, and hides the pane.
        strip->Command2_Click();
        QCOMPARE(credit.text(), QStringLiteral("20.00"));
        QVERIFY(!m_topPane->isVisible());
        settle();
        // The next opening starts with an empty box.
        frmAddMaxUsage::instance()->SetTopUpTarget(&credit);
        QCOMPARE(stripBox()->text(), QString());
    }

    void activatingAMemberWindowRetargetsTheStrip()
    {
        m_fx->db().execute(QStringLiteral("INSERT INTO Member (MName, MEDate, MaxUsage) VALUES "
                                          "('A', 38000, 20)"));
        auto [area, first, second] = twoMemberWindowsEditing();
        // Renew from the second window sets bConverttoDate. Activating the first switches the
        // strip to a top-up of that window's Text1_11, with both flags clear and the box empty.
        second->cmdRenew_Click();
        frmAddMaxUsage* strip = frmAddMaxUsage::loaded();
        QVERIFY(strip->bConverttoDate());
        area->setActiveSubWindow(area->subWindowList().at(0));
        QVERIFY(!strip->bConverttoDate());
        QVERIFY(!strip->bConverttoMin());
        QCOMPARE(strip->txtAdd(), first->findChild<QLineEdit*>("Text1_11"));
        QCOMPARE(stripBox()->text(), QString());
        stripBox()->setText(QStringLiteral("5"));
        strip->Command1_Click();
        // Only the first member gets the 5: its 20 becomes 25.00 while the second stays at 20.00.
        QCOMPARE(first->findChild<QLineEdit*>("Text1_11")->text(), QStringLiteral("25.00"));
        QCOMPARE(second->findChild<QLineEdit*>("Text1_11")->text(), QStringLiteral("20.00"));
    }
    // The "+" gives the strip's box the keyboard. With two table windows open, the strip's
    // Add or Cancel hands the focus back to the window it served: that window stays active,
    // keeps the toolbar of its state and the search pane stays on it.
    void stripKeepsItsWindowActive_data()
    {
        QTest::addColumn<QString>("opener"); // the "+" pressed
        QTest::addColumn<bool>("add");
        // Six rows: each "+" with Add and with Cancel.
        for (const char* opener : {"cmdAddUsage", "cmdRenew", "Command3"}) {
            QTest::addRow("%s Add", opener) << QString::fromLatin1(opener) << true;
            QTest::addRow("%s Cancel", opener) << QString::fromLatin1(opener) << false;
        }
    }
    void stripKeepsItsWindowActive()
    {
        QFETCH(QString, opener);
        QFETCH(bool, add);
        m_fx->db().execute(QStringLiteral("INSERT INTO Member (MName, MemIC, MEDate, MaxUsage) "
                                          "VALUES ('A', '111111-11-1111', 38000, 20)"));
        m_fx->db().execute(QStringLiteral("INSERT INTO Booking (CustIC, BDate, BDur, BStart, "
                                          "BEnd, Pay, OPay, OLog, BDone) VALUES "
                                          "('000000-00-0000', 38000, 60, 0, 0, 0, 0, 0, 0)"));
        // A main window as the counter has it: toolbar, top pane, search pane, child area.
        m_main = std::make_unique<QWidget>();
        // Assigning m_main destroys init's window; this one registers every part, so the toolbar
        // state and the search pane can be checked.
        m_main->resize(1100, 800);
        auto* layout = new QVBoxLayout(m_main.get());
        auto* toolbar = new QToolBar(m_main.get());
        // Eight numbered actions stand in for the toolbar's buttons; their enabled states are read
        // back as a string of 0s and 1s.
        for (int i = 1; i <= 8; ++i)
            toolbar->addAction(QString::number(i));
        m_topPane = new QWidget(m_main.get());
        m_topPane->hide();
        auto* row = new QHBoxLayout;
        auto* findPane = new QWidget(m_main.get());
        findPane->setFixedWidth(100);
        auto* area = new QMdiArea(m_main.get());
        row->addWidget(findPane);
        row->addWidget(area, 1);
        layout->addWidget(toolbar);
        layout->addWidget(m_topPane);
        layout->addLayout(row, 1);
        MainWindowParts parts;
        parts.window = m_main.get();
        parts.mdiArea = area;
        parts.toolbar = toolbar;
        parts.topPane = m_topPane;
        parts.leftPane = findPane;
        RegisterMainWindow(parts);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));

        const bool booking = opener == QLatin1String("Command3");
        RecordForm* other = new frmMember;
        RecordForm* served = booking ? static_cast<RecordForm*>(new frmBook)
                                     : static_cast<RecordForm*>(new frmMember);
        ShowChildWindow(other);
        ShowChildWindow(served);
        // Index 1 is served, shown after other; FindRec then makes it the search target.
        area->setActiveSubWindow(area->subWindowList().at(1));
        served->FindRec();
        QCOMPARE(FindTargetForm(), served);
        served->cmdEdit_Click();
        QCOMPARE(served->state(), RecordForm::State::Editing);
        auto* plus = served->findChild<QPushButton*>(opener);
        QTest::mouseClick(plus, Qt::LeftButton);
        frmAddMaxUsage* strip = frmAddMaxUsage::loaded();
        QVERIFY(strip && strip->isVisible());
        // The box has the keyboard, its text (the renewal's period) ready to be typed over.
        QTRY_VERIFY(stripBox()->hasFocus());
        QTRY_COMPARE(stripBox()->selectedText(), stripBox()->text());
        // With all of the text selected, typing 3 replaces the prefilled value instead of adding
        // to it.
        QTest::keyClicks(stripBox(), QStringLiteral("3"));
        QCOMPARE(stripBox()->text(), QStringLiteral("3"));
        QTest::mouseClick(strip->findChild<QPushButton*>(add ? "Command1" : "Command2"),
                          Qt::LeftButton);
        settle();
        QVERIFY(!frmAddMaxUsage::loaded());

        // After Add or Cancel the served window is still the active child and still editing, and
        // the focus lies inside it, not in the other window.
        QCOMPARE(area->activeSubWindow()->widget(), served);
        QCOMPARE(served->state(), RecordForm::State::Editing);
        QVERIFY(served->isAncestorOf(QApplication::focusWidget()));
        QString buttons;
        for (int i = 0; i < 8; ++i)
            buttons += toolbar->actions()[i]->isEnabled() ? '1' : '0';
        QCOMPARE(buttons, QStringLiteral("00010000")); // Update alone while editing
        QCOMPARE(FindTargetForm(), served);
        if (opener == QLatin1String("cmdAddUsage"))
            QCOMPARE(served->findChild<QLineEdit*>("Text1_11")->text(),
                     add ? QStringLiteral("23.00") : QStringLiteral("20.00"));
        if (booking)
            QCOMPARE(served->findChild<QLineEdit*>("Text1_6")->text(),
                     add ? QStringLiteral("120") : QStringLiteral("60"));
        // Clear the search target before cleanup destroys the main window and these forms.
        SetFindTarget(nullptr, QString());
    }
};

QTEST_MAIN(TestAddMaxUsage)
#include "tst_addmaxusage.moc"
