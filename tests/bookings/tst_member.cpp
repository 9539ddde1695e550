/*
 * Drives the member window against a fresh test database per test function, calling its command
 * handlers directly and then checking both the widgets and the rows left in the Member and Booking
 * tables. init() builds the database and a scripted prompter, pins the clock to 1 January 2005 at
 * 10:00 and sets the operator code to 0; cleanup() closes any open usage strip and undoes each of
 * those steps, so every test starts from an empty table and a fixed date. The helpers find the
 * form's controls by object name (Text1_n, Label1_n), add rows with plain SQL and read single
 * columns back, so assertions check what was stored as well as what was shown. Error prompts are
 * not shown on screen: the prompter records them, and errors() reads those titled "Error Result".
 */
#include "QueryPlans.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "bookings/ui/frmAddMaxUsage.h"
#include "bookings/ui/frmMember.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/KeyList.h"
#include "data/Options.h"
#include "data/Recordset.h"
#include "data/Transaction.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// Each private slot is one Qt Test case; a slot ending in _data fills a table whose rows are fed
// one by one to the slot of the same name, which reads them with QFETCH.
class TestMember : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    // Created in init and reset in cleanup before the database; it records every prompt so
    // errors() can read them back by title, and answers questions as a test scripts them with
    // answer().
    std::unique_ptr<ScriptedPrompter> m_prompts;
    // Every date in this file is checked against this fixed time: cmdAdd shows 01-01-2005, and a
    // first save stores that day as the expiry. init installs it and cleanup removes it, so the
    // fake time does not reach past one test.
    FakeClock m_clock{QDateTime(QDate(2005, 1, 1), QTime(10, 0))};

    // Valid only between init and cleanup, because m_fx is reset at the end of each test.
    Connection& db() { return m_fx->db(); }
    // Looks up a box by the object name Text1_ plus the index; it returns null when no QLineEdit
    // has that name, which is why Text1_6, a QPlainTextEdit, is looked up separately.
    static QLineEdit* box(QWidget& f, int index)
    {
        return f.findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(index));
    }
    static QLabel* label(QWidget& f, int index)
    {
        return f.findChild<QLabel*>(QStringLiteral("Label1_%1").arg(index));
    }
    // Fills the three identification card boxes, Text1_2 to Text1_4, in order; the stored card
    // joins them with hyphens, as 800101-14-5678 in firstSaveStoresEverythingAndExpiresToday.
    static void typeIc(QWidget& f, const QString& a, const QString& b, const QString& c)
    {
        box(f, 2)->setText(a);
        box(f, 3)->setText(b);
        box(f, 4)->setText(c);
    }
    // Only prompts titled Error Result count, so a question a test answers with the prompter does
    // not look like a failure.
    QStringList errors() const { return m_prompts->textsTitled(QStringLiteral("Error Result")); }
    // Inserts a member row directly, without the form, and returns its MemNo from the last
    // inserted row id; by default the expiry day number is 38000 and the maximum usage 20, and
    // every row gets the same password.
    int addMember(const QString& name, const QString& ic, const QVariant& phone,
                  const QVariant& email = {}, const QVariant& expiry = 38000, double max = 20)
    {
        db().execute(QStringLiteral("INSERT INTO Member (MName, MemIC, MPhone, MEmail, MEDate, "
                                    "MaxUsage, MPass) VALUES (?,?,?,?,?,?,'secret')"),
                     {name, ic, phone, email, expiry, max});
        return int(db().lastInsertRowId());
    }
    // Reads one stored value, so assertions see what the form wrote and not only what it displays.
    QVariant stored(const QString& column, int memNo)
    {
        // Column names from this test only.
        return db().scalar(QStringLiteral("SELECT %1 FROM Member WHERE MemNo=?").arg(column),
                           {memNo});
    }
    // If a test leaves the strip open, it is closed through its Command2 handler, and deferred
    // deletes are then flushed so the strip is gone before the database is reset.
    static void closeStrip()
    {
        if (frmAddMaxUsage* s = frmAddMaxUsage::loaded())
            s->Command2_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    // Runs before each test: a new database and prompter, the fake clock, and operator code 0,
    // which the addDefaults rows call the supervisor.
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        Clock::setInstance(&m_clock);
        CurrentOpCode = 0;
    }
    // Runs after each test in roughly the reverse order of init: the strip is closed while the
    // database still exists, and CurrentOpCode returns to kNobodyLoggedIn.
    void cleanup()
    {
        closeStrip();
        Clock::setInstance(nullptr);
        CurrentOpCode = kNobodyLoggedIn;
        m_prompts.reset();
        m_fx.reset();
    }

    // With no MaxUsg option a new record shows 10.00 as its maximum usage; with MaxUsg set to 25
    // it shows 25.00. The opCode column is also the operator number the form must show.
    void addDefaults_data()
    {
        QTest::addColumn<int>("opCode");
        QTest::addColumn<QVariant>("maxUsg");
        QTest::addColumn<QString>("maxShown");
        QTest::newRow("supervisor, default credit") << 0 << QVariant() << "10.00";
        QTest::newRow("operator, credit option 25") << 3 << QVariant(25) << "25.00";
    }
    void addDefaults()
    {
        QFETCH(int, opCode);
        QFETCH(QVariant, maxUsg);
        QFETCH(QString, maxShown);
        // A row without maxUsg leaves the options alone, so the form's own default of 10.00 is
        // what appears.
        if (maxUsg.isValid())
            QVERIFY(SetOption(QStringLiteral("MaxUsg"), maxUsg));
        CurrentOpCode = opCode;
        frmMember f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Membership Details"));
        // cmdAdd starts a blank record: usage fields at zero, the expiry label at the fake clock's
        // date, and the operator label taken from CurrentOpCode.
        f.cmdAdd_Click();
        QCOMPARE(box(f, 11)->text(), maxShown);
        QCOMPARE(box(f, 12)->text(), QStringLiteral("0.00"));
        QCOMPARE(box(f, 13)->text(), QStringLiteral("0"));
        QCOMPARE(label(f, 1)->text(), QStringLiteral("0.00"));
        QCOMPARE(label(f, 2)->text(), QStringLiteral("01-01-2005"));
        QCOMPARE(label(f, 3)->text(), QString::number(opCode));
        QCOMPARE(f.findChild<QLabel*>("Label2_0")->text(), QStringLiteral("RM"));
        QCOMPARE(box(f, 2)->text(), QString());
        QCOMPARE(f.statusText(), QStringLiteral("Add Record"));
    }

    // Adds a whole new member through the form. After Update the form is browsing again, and the
    // row holds the joined card and phone, today as expiry, the default maximum usage of 10, zero
    // usage and bonus, and operator 4 in OLog.
    void firstSaveStoresEverythingAndExpiresToday()
    {
        CurrentOpCode = 4;
        frmMember f;
        f.cmdAdd_Click();
        box(f, 0)->setText(QStringLiteral("Aminah"));
        // Combo index 0 is stored as Female, as the check below shows.
        f.findChild<QComboBox*>("Combo1")->setCurrentIndex(0);
        typeIc(f, QStringLiteral("800101"), QStringLiteral("14"), QStringLiteral("5678"));
        box(f, 5)->setText(QStringLiteral("pw"));
        f.findChild<QPlainTextEdit*>("Text1_6")->setPlainText(QStringLiteral("1 Jalan"));
        box(f, 7)->setText(QStringLiteral("012"));
        box(f, 8)->setText(QStringLiteral("3456789"));
        f.cmdUpdate_Click();
        // If any error prompt appeared, QVERIFY2 prints the texts joined by ';', so a failed save
        // explains itself.
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join(';')));
        QCOMPARE(f.state(), RecordForm::State::Browsing);
        // After the save the form is on the new row, so GetMID gives its MemNo.
        const int no = f.GetMID().toInt();
        QCOMPARE(stored("MName", no).toString(), QStringLiteral("Aminah"));
        QCOMPARE(stored("MSex", no).toString(), QStringLiteral("Female"));
        QCOMPARE(stored("MemIC", no).toString(), QStringLiteral("800101-14-5678"));
        QCOMPARE(stored("MPhone", no).toString(), QStringLiteral("012-3456789"));
        QCOMPARE(stored("MEDate", no).toInt(), ToDayNumber(QDate(2005, 1, 1)));
        QCOMPARE(stored("MaxUsage", no).toDouble(), 10.0);
        QCOMPARE(stored("CurUsage", no).toDouble(), 0.0);
        QCOMPARE(stored("BonusPoint", no).toInt(), 0);
        QCOMPARE(stored("OLog", no).toInt(), 4);
        QCOMPARE(label(f, 2)->text(), QStringLiteral("01-01-2005"));
        QCOMPARE(label(f, 0)->text(), QString::number(no));
    }

    // The four rows with saved false have a card part that is empty, too short (12345 has five
    // digits, 123 three) or holds a letter. The saved rows differ only in the phone: an area
    // without a number stores an empty phone, and a number without an area stores -3456789.
    void identityCardAndPhone_data()
    {
        QTest::addColumn<QStringList>("ic");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("phone");
        QTest::newRow("area and number") << QStringList{"123456", "12", "1234"} << "012"
                                         << "3456789" << true << "012-3456789";
        QTest::newRow("area alone clears the phone") << QStringList{"123456", "12", "1234"} << "012"
                                                     << "" << true << "";
        QTest::newRow("number without area") << QStringList{"123456", "12", "1234"} << ""
                                             << "3456789" << true << "-3456789";
        QTest::newRow("boxes untouched: 602") << QStringList{"", "", ""} << ""
                                              << "" << false << "";
        QTest::newRow("short first part: 602") << QStringList{"12345", "12", "1234"} << ""
                                               << "" << false << "";
        QTest::newRow("short last part: 602") << QStringList{"123456", "12", "123"} << ""
                                              << "" << false << "";
        QTest::newRow("letters pasted: 602") << QStringList{"12345a", "12", "1234"} << ""
                                             << "" << false << "";
    }
    void identityCardAndPhone()
    {
        QFETCH(QStringList, ic);
        QFETCH(QString, area);
        QFETCH(QString, number);
        QFETCH(bool, saved);
        QFETCH(QString, phone);
        frmMember f;
        f.cmdAdd_Click();
        box(f, 0)->setText(QStringLiteral("M"));
        typeIc(f, ic[0], ic[1], ic[2]);
        box(f, 7)->setText(area);
        box(f, 8)->setText(number);
        f.cmdUpdate_Click();
        // The count comes straight from the table, so a rejected save is shown to write nothing as
        // well as to show an error.
        const int rows = db().scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt();
        if (!saved) {
            QCOMPARE(errors(), QStringList{QStringLiteral("Invalid identification card format.")});
            // A rejected save leaves the form in Adding, so the user can correct the card and
            // press Update again.
            QCOMPARE(f.state(), RecordForm::State::Adding);
            QCOMPARE(rows, 0);
            QCOMPARE(box(f, 2)->text(), ic[0]); // the typing stays for another try
            return;
        }
        QVERIFY(errors().isEmpty());
        QCOMPARE(rows, 1);
        const int no = f.GetMID().toInt();
        // The stored card is the three parts joined with hyphens, e.g. 123456-12-1234.
        QCOMPARE(stored("MemIC", no).toString(), ic.join('-'));
        QCOMPARE(stored("MPhone", no).toString(), phone);
        // Shown again in parts when the window comes back to the member.
        f.cmdRefresh_Click();
        // After a refresh the stored card is split at its hyphens back into the three boxes.
        QCOMPARE(box(f, 2)->text(), ic[0]);
        QCOMPARE(box(f, 3)->text(), ic[1]);
        QCOMPARE(box(f, 4)->text(), ic[2]);
        // The area box is filled only when a phone was stored: in the area-alone row the phone is
        // empty, so the area box stays empty too; -3456789 reloads as an empty area and 3456789.
        QCOMPARE(box(f, 7)->text(), phone.isEmpty() ? QString() : area);
        QCOMPARE(box(f, 8)->text(), number);
    }

    // Needs a real active window so that focus changes reach the boxes. Entering and leaving each
    // empty card box fills it with zeros, and the saved card then matches kNoCustomerIC.
    void visitingTheCardBoxesFillsZeros()
    {
        frmMember f;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.cmdAdd_Click();
        for (int i : {2, 3, 4}) {
            box(f, i)->setFocus();
            // processEvents delivers the focus-out and focus-in events before the next box takes
            // focus.
            QApplication::processEvents();
        }
        // Moving focus away from the last card box delivers its focus-out too.
        box(f, 0)->setFocus();
        QApplication::processEvents();
        QCOMPARE(box(f, 2)->text(), QStringLiteral("000000"));
        f.cmdUpdate_Click();
        QVERIFY(errors().isEmpty());
        QCOMPARE(stored("MemIC", f.GetMID().toInt()).toString(), kNoCustomerIC);
    }

    // A stored phone with no hyphen loads wholly into the number box, and an unrelated edit writes
    // it back unchanged rather than as -3456789.
    void aPhoneWithoutHyphenSurvivesAnEdit()
    {
        const int no = addMember(QStringLiteral("Old"), QStringLiteral("111111-11-1111"),
                                 QStringLiteral("3456789"));
        frmMember f;
        // The form shows the first member as soon as it is built, with no refresh call.
        QCOMPARE(box(f, 7)->text(), QString());
        QCOMPARE(box(f, 8)->text(), QStringLiteral("3456789"));
        f.cmdEdit_Click();
        box(f, 0)->setText(QStringLiteral("Renamed"));
        f.cmdUpdate_Click();
        QVERIFY(errors().isEmpty());
        QCOMPARE(stored("MPhone", no).toString(), QStringLiteral("3456789"));
        QCOMPARE(stored("MName", no).toString(), QStringLiteral("Renamed"));
    }

    // The discount is stored as typed, even with more than two decimals, while the box shows at
    // least two decimals: 12.345 shows as 12.345 and 12.5 as 12.50. An empty typed value means
    // another field is edited, and the save must not round the stored discount.
    void discountKeptAsTyped_data()
    {
        QTest::addColumn<QVariant>("storedBefore");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed"); // "" = another field edited
        QTest::addColumn<double>("storedAfter");
        QTest::newRow("an eighth typed") << QVariant(0) << "0.00"
                                         << "0.125" << 0.125;
        QTest::newRow("thousandths typed") << QVariant(0) << "0.00"
                                           << "12.345" << 12.345;
        QTest::newRow("thousandths kept through an edit") << QVariant(12.345) << "12.345"
                                                          << "" << 12.345;
        QTest::newRow("half shown with two decimals") << QVariant(12.5) << "12.50"
                                                      << "" << 12.5;
    }
    void discountKeptAsTyped()
    {
        QFETCH(QVariant, storedBefore);
        QFETCH(QString, typed);
        QFETCH(double, storedAfter);
        const int no = addMember(QStringLiteral("A"), QStringLiteral("111111-11-1111"), {});
        db().execute(QStringLiteral("UPDATE Member SET Discount=? WHERE MemNo=?"),
                     {storedBefore, no});
        frmMember f;
        // QTEST compares with the shown column of the current row by name, so shown is never
        // fetched.
        QTEST(box(f, 12)->text(), "shown");
        f.cmdEdit_Click();
        if (typed.isEmpty())
            box(f, 0)->setText(QStringLiteral("Renamed"));
        else
            box(f, 12)->setText(typed);
        f.cmdUpdate_Click();
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join(';')));
        QCOMPARE(stored("Discount", no).toDouble(), storedAfter);
    }

    // Operator 0 may move the maximum usage either way with the box enabled. Operator 2 has the
    // box disabled; a raise is still saved, while a lowering is refused.
    void maxUsageRule_data()
    {
        QTest::addColumn<int>("opCode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("boxOpen");
        QTest::addColumn<bool>("saved");
        QTest::newRow("supervisor raises") << 0 << "30.00" << true << true;
        QTest::newRow("supervisor lowers") << 0 << "5.00" << true << true;
        QTest::newRow("operator raises") << 2 << "30.00" << false << true;
        QTest::newRow("operator lowers") << 2 << "5.00" << false << false;
    }
    void maxUsageRule()
    {
        QFETCH(int, opCode);
        QFETCH(QString, typed);
        QFETCH(bool, boxOpen);
        QFETCH(bool, saved);
        const int no =
            addMember(QStringLiteral("A"), QStringLiteral("111111-11-1111"), {}, {}, 38000, 20);
        CurrentOpCode = opCode;
        frmMember f;
        // While browsing, the box cannot be edited, whether it is disabled or read-only.
        QVERIFY(!box(f, 11)->isEnabled() || box(f, 11)->isReadOnly());
        f.cmdEdit_Click();
        QCOMPARE(box(f, 11)->isEnabled(), boxOpen);
        // What reached the box, typed by a supervisor before an idle re-login or pasted.
        box(f, 11)->setText(typed);
        // setText also works on a disabled box, so the rule is enforced at Update against the
        // stored 20, not by the box's state.
        f.cmdUpdate_Click();
        // A refused lowering leaves 20 stored and the form still Editing, with the single error
        // message checked below.
        QCOMPARE(stored("MaxUsage", no).toDouble(), saved ? typed.toDouble() : 20.0);
        QCOMPARE(f.state(), saved ? RecordForm::State::Browsing : RecordForm::State::Editing);
        if (!saved)
            QCOMPARE(errors(), QStringList{QStringLiteral(
                                   "Only the supervisor can lower the maximum usage.")});
    }

    // A top-up through the strip adds to the amount shown: 25.50 plus 10 shows 35.50, but the
    // table changes only when the member is saved.
    void operatorTopsUpThroughTheStrip()
    {
        const int no =
            addMember(QStringLiteral("A"), QStringLiteral("111111-11-1111"), {}, {}, 38000, 25.5);
        CurrentOpCode = 2;
        frmMember f;
        f.cmdEdit_Click();
        // cmdAddUsage opens the strip as a separate window, which frmAddMaxUsage::loaded() finds
        // afterwards.
        f.cmdAddUsage_Click();
        frmAddMaxUsage* strip = frmAddMaxUsage::loaded();
        QVERIFY(strip);
        strip->findChild<QLineEdit*>("Text1")->setText(QStringLiteral("10"));
        // Command1 confirms the amount typed in the strip.
        strip->Command1_Click();
        QCOMPARE(box(f, 11)->text(), QStringLiteral("35.50"));
        QCOMPARE(stored("MaxUsage", no).toDouble(), 25.5); // stored only by Update
        f.cmdUpdate_Click();
        QVERIFY(errors().isEmpty());
        QCOMPARE(stored("MaxUsage", no).toDouble(), 35.5);
    }

    // A renewal writes the new expiry at once, one year on from 1 January 2005 with the 365 days
    // offered, but the half-typed name is not saved with it.
    void renewalStoresTheExpiryAlone()
    {
        const int no = addMember(QStringLiteral("A"), QStringLiteral("111111-11-1111"), {}, {},
                                 ToDayNumber(QDate(2005, 1, 1)));
        frmMember f;
        f.cmdEdit_Click();
        // A pending change that the renewal must not carry into the table.
        box(f, 0)->setText(QStringLiteral("half-typed"));
        f.cmdRenew_Click();
        frmAddMaxUsage* strip = frmAddMaxUsage::loaded();
        // The strip opens with 365 days already filled in.
        QCOMPARE(strip->findChild<QLineEdit*>("Text1")->text(), QStringLiteral("365"));
        strip->Command1_Click();
        QCOMPARE(label(f, 2)->text(), QStringLiteral("01-01-2006"));
        QCOMPARE(stored("MEDate", no).toInt(), ToDayNumber(QDate(2006, 1, 1)));
        QCOMPARE(stored("MName", no).toString(), QStringLiteral("A"));
        // Cancelling the edit keeps the renewal; the window shows it on coming back.
        f.cmdCancel_Click();
        QCOMPARE(f.state(), RecordForm::State::Browsing);
        QCOMPARE(stored("MEDate", no).toInt(), ToDayNumber(QDate(2006, 1, 1)));
        QCOMPARE(label(f, 2)->text(), QStringLiteral("01-01-2006"));
        // A later edit of the member saves without a conflict over the renewed expiry.
        f.cmdEdit_Click();
        box(f, 0)->setText(QStringLiteral("B"));
        // This save must succeed: the form's copy of the expiry is the renewed one, so the change
        // the form made itself causes no conflict.
        f.cmdUpdate_Click();
        QVERIFY(errors().isEmpty());
        QCOMPARE(stored("MEDate", no).toInt(), ToDayNumber(QDate(2006, 1, 1)));
    }

    // Renewing a record that is still being added changes neither the shown expiry nor any row.
    // Renewing a member whose expiry changed in the table after it was loaded is refused with one
    // error.
    void renewalOfAnUnsavedMemberOrAChangedOne()
    {
        const int no =
            addMember(QStringLiteral("A"), QStringLiteral("111111-11-1111"), {}, {}, 38000);
        frmMember f;
        f.cmdAdd_Click();
        f.cmdRenew_Click();
        frmAddMaxUsage::loaded()->Command1_Click();
        // The blank record's expiry stays today, 01-01-2005, and the existing row keeps 38000.
        QCOMPARE(label(f, 2)->text(), QStringLiteral("01-01-2005"));
        QCOMPARE(stored("MEDate", no).toInt(), 38000);
        f.cmdCancel_Click();
        // Cancelling the add returns to the member shown before.
        QCOMPARE(f.GetMID().toInt(), no);

        // Renewed elsewhere meanwhile: an error, not a second renewal on stale figures.
        db().execute(QStringLiteral("UPDATE Member SET MEDate=38100 WHERE MemNo=?"), {no});
        f.cmdEdit_Click();
        f.cmdRenew_Click();
        frmAddMaxUsage::loaded()->Command1_Click();
        QCOMPARE(errors().size(), 1);
        // The row keeps the value written elsewhere.
        QCOMPARE(stored("MEDate", no).toInt(), 38100);
    }

    // GetMCon gives the phone when one is stored and the email when the phone is empty: the first
    // member has only an email, and the second gets -3456789 even though it also has an email.
    void getters()
    {
        addMember(QStringLiteral("One"), QStringLiteral("111111-11-1111"), QString(),
                  QStringLiteral("one@cafe.my"));
        addMember(QStringLiteral("Two"), QStringLiteral("222222-22-2222"),
                  QStringLiteral("-3456789"), QStringLiteral("two@cafe.my"));
        addMember(QStringLiteral("Three"), QStringLiteral("333333-33-3333"),
                  QStringLiteral("012-3"), {}, 38000, 42.5);
        frmMember f;
        QCOMPARE(f.GetMCon().toString(), QStringLiteral("one@cafe.my"));
        f.cmdNext_Click();
        QCOMPARE(f.GetMCon().toString(), QStringLiteral("-3456789"));
        // A stored phone that starts with a hyphen loads with an empty area box and the rest in
        // the number box.
        QCOMPARE(box(f, 7)->text(), QString());
        QCOMPARE(box(f, 8)->text(), QStringLiteral("3456789"));
        f.cmdNext_Click();
        // On the third member, GetMRec, GetMName, GetMUsg and GetMID all follow the current row.
        QCOMPARE(f.GetMRec().toInt(), 3);
        QCOMPARE(f.GetMName().toString(), QStringLiteral("Three"));
        QCOMPARE(f.GetMUsg().toDouble(), 42.5);
        QCOMPARE(f.GetMID().toInt(), 3);
        // The form is also reachable through RecordCommands and names Member as its table.
        QCOMPARE(qobject_cast<RecordCommands*>(&f)->RecTable(), QStringLiteral("Member"));
        // The print command reads the same getters through its interface.
        auto* card = qobject_cast<MemberCardSource*>(static_cast<QWidget*>(&f));
        QVERIFY(card);
        QCOMPARE(card->GetMRec().toInt(), 3);

        // With the table empty, a new form has no record: every getter returns an invalid
        // QVariant, and the expiry label is blank.
        db().execute(QStringLiteral("DELETE FROM Member"));
        frmMember empty;
        QVERIFY(!empty.GetMID().isValid());
        QVERIFY(!empty.GetMCon().isValid());
        QVERIFY(!empty.GetMRec().isValid());
        QCOMPARE(label(empty, 2)->text(), QString());
    }

    // The sex combo takes input only while editing: while browsing a typed letter selects nothing.
    // While editing, x matches no entry and m selects Male. Renew is enabled only while editing.
    void sexListAndLocks()
    {
        addMember(QStringLiteral("A"), QStringLiteral("111111-11-1111"), {});
        frmMember f;
        auto* sex = f.findChild<QComboBox*>("Combo1");
        QTest::keyClicks(sex, QStringLiteral("M"));
        QCOMPARE(sex->currentText(), QString()); // locked while browsing
        QVERIFY(box(f, 0)->isReadOnly());
        QVERIFY(!f.findChild<QPushButton*>("cmdRenew")->isEnabled());
        f.cmdEdit_Click();
        QVERIFY(f.findChild<QPushButton*>("cmdRenew")->isEnabled());
        QTest::keyClicks(sex, QStringLiteral("x"));
        QCOMPARE(sex->currentText(), QString());
        QTest::keyClicks(sex, QStringLiteral("m"));
        QCOMPARE(sex->currentText(), QStringLiteral("Male"));
    }

    // The grid lists only the current member's bookings: two for member 1, then one after moving
    // to member 2. It has ten columns, Overdue Payment at index 8, and shows the date column as
    // dd-MM-yyyy.
    void bookingsGridFollowsTheMember()
    {
        addMember(QStringLiteral("A"), QStringLiteral("111111-11-1111"), {});
        addMember(QStringLiteral("B"), QStringLiteral("222222-22-2222"), {});
        db().execute(QStringLiteral("INSERT INTO Booking (ComNo, MemNo, BDate, BDur) VALUES "
                                    "(1,1,38000,60),(2,1,38001,30),(1,2,38002,90)"));
        frmMember f;
        auto* grid = f.findChild<QTableView*>("grdDataGrid");
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->columnCount(), 10);
        QCOMPARE(grid->model()->headerData(8, Qt::Horizontal).toString(),
                 QStringLiteral("Overdue Payment"));
        QCOMPARE(grid->model()->index(0, 3).data().toString(), QStringLiteral("14-01-2004"));
        f.cmdNext_Click();
        QCOMPARE(grid->model()->rowCount(), 1);
        // Deleting a member leaves its bookings.
        m_prompts->answer(Prompter::Yes);
        f.cmdDelete_Click();
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), 3);
    }
    // A member's history is read in booking order straight from an index, a page at a time:
    // every booking of the member, none of another's, in order, however many reads it takes.
    void bookingsGridReadsTheHistoryInOrderByPages()
    {
        addMember(QStringLiteral("A"), QStringLiteral("111111-11-1111"), {});
        addMember(QStringLiteral("B"), QStringLiteral("222222-22-2222"), {});
        QVector<qlonglong> expected;
        {
            // One transaction around the 650 inserts, so the setup commits only once.
            Transaction t(db());
            for (int i = 0; i < 650; ++i) {
                // Bookings of the two members interleaved, with the done flag mixed, so that
                // an index on member and done flag alone would give them out of order.
                const int member = i % 3 == 0 ? 2 : 1;
                db().execute(QStringLiteral("INSERT INTO Booking (ComNo, MemNo, BDate, BDur, "
                                            "BDone) VALUES (1, ?, ?, 60, ?)"),
                             {member, 38000 + i, (i * 7) % 2});
                if (member == 1)
                    expected << db().lastInsertRowId();
            }
            t.commit();
        }
        // A query shaped like the grid's reads, checked through its plan: it must use the
        // BookingByMember index and no temporary B-tree, so the BookNo order comes from the index
        // itself.
        const QString keys = QStringLiteral("SELECT BookNo FROM (SELECT BookNo,ComNo,MemNo,BDate,"
                                            "BDur,BStart,BEnd,Pay,OPay,OLog FROM Booking WHERE "
                                            "MemNo=? ORDER BY BookNo)");
        const QString plan = QueryPlan(db(), keys);
        QVERIFY2(plan.contains(QStringLiteral("BookingByMember")), qPrintable(plan));
        QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan));

        // Forty keys per read means member 1's 433 rows need eleven reads, so paging really
        // happens.
        KeyList::setKeysPerRead(40);
        frmMember f;
        auto* grid = f.findChild<QTableView*>("grdDataGrid");
        QAbstractItemModel* model = grid->model();
        // The first keys at once, the rest while idle.
        QVERIFY(model->rowCount() < expected.size());
        QTRY_COMPARE(model->rowCount(), int(expected.size()));
        // Reset before the next test so the setting does not carry over.
        KeyList::setKeysPerRead(0);
        for (int r = 0; r < model->rowCount(); ++r)
            QCOMPARE(model->index(r, 0).data().toLongLong(), expected[r]);
        // Column 2 holds MemNo, the third column of the query, and the last row must still belong
        // to member 1.
        QCOMPARE(model->index(model->rowCount() - 1, 2).data().toInt(), 1);
        f.cmdNext_Click();
        // Member 2 holds the 217 bookings with i divisible by 3: the first is BookNo 1 (i = 0) and
        // the last BookNo 649 (i = 648), since BookNo counts from 1 in the fresh table.
        QTRY_COMPARE(model->rowCount(), 217);
        QCOMPARE(model->index(0, 0).data().toLongLong(), 1);
        QCOMPARE(model->index(216, 0).data().toLongLong(), 649);
    }
};

// QTEST_MAIN supplies main() and creates the application object the widgets need.
QTEST_MAIN(TestMember)
#include "tst_member.moc"
