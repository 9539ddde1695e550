/*
 * Tests the hardware and software installation windows, frmComHw and frmComSw, often through the
 * same steps via their InstallationForm base. Identical CompHard or CompSoft rows can exist, so
 * several tests insert duplicates and check that an edit or a delete touches only the shown row,
 * reading results back in rowid order. Each slot starts from a fresh database holding stations 1
 * to 3 and items 1 to 3 of each kind. It also gets operator code 2, a new ScriptedPrompter and the
 * clock set to 23:50 on kToday, and cleanup deletes any find pane left open.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "inventory/ui/frmComHw.h"
#include "inventory/ui/frmComSw.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "reporting/ui/frmFindRec.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {
const QDate kToday(2024, 3, 20);
} // namespace

// The hardware and software installation windows over their keyless tables.
class TestInstallations : public QObject
{
    Q_OBJECT
    FakeClock m_clock{QDateTime(kToday, QTime(23, 50))};
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;

    Connection& db() { return m_fx->db(); }
    // Returns either window behind the shared base, so data-driven slots run the same steps for
    // both kinds.
    static std::unique_ptr<InstallationForm> open(bool software)
    {
        if (software)
            return std::make_unique<frmComSw>();
        return std::make_unique<frmComHw>();
    }
    static const char* table(bool software) { return software ? "CompSoft" : "CompHard"; }
    static const char* item(bool software) { return software ? "SoftNo" : "HardNo"; }
    static QComboBox* list(QWidget& w, int i)
    {
        return w.findChild<QComboBox*>(QStringLiteral("DataCombo1_%1").arg(i));
    }
    static QLabel* label(QWidget& w, int i)
    {
        return w.findChild<QLabel*>(QStringLiteral("Label1_%1").arg(i));
    }
    // Texts of every prompt titled "Error Result", in the order shown.
    QStringList errors() const { return m_prompts->textsTitled(QStringLiteral("Error Result")); }
    // Stations 1-3 and items 1-3 of both kinds.
    void addStationsAndItems()
    {
        for (int i = 1; i <= 3; ++i) {
            db().execute("INSERT INTO Computer (IPAddr,ComStatus) VALUES (?, 'Free')",
                         {QStringLiteral("10.0.0.%1").arg(i)});
            db().execute("INSERT INTO Hardware (HName) VALUES ('item')");
            db().execute("INSERT INTO Software (SName) VALUES ('item')");
        }
    }
    // Writes straight to the table, bypassing the window; by default the row gets day 45000 and
    // operator 1.
    void install(bool software, int com, int itemNo, int day = 45000, int op = 1)
    {
        db().execute(QStringLiteral("INSERT INTO %1 (ComNo,%2,IDate,OLog) VALUES (?,?,?,?)")
                         .arg(table(software), item(software)),
                     {com, itemNo, day, op});
    }
    // Every row as "ComNo/item/IDate/OLog", in the order recorded.
    QStringList rows(bool software)
    {
        QStringList out;
        // rowid order is insertion order, the only way to tell identical rows apart in the checks.
        Statement st(db(), QStringLiteral("SELECT ComNo,%1,IDate,OLog FROM %2 ORDER BY rowid")
                               .arg(item(software), table(software)));
        while (st.step())
            out << QStringLiteral("%1/%2/%3/%4")
                       .arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString(),
                            st.value(3).toString());
        return out;
    }

private Q_SLOTS:
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void init()
    {
        // Reset for every slot, because addTakesTheDayOfTheAdd moves the clock forward.
        m_clock.set(QDateTime(kToday, QTime(23, 50)));
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        CurrentOpCode = 2;
        addStationsAndItems();
    }
    void cleanup()
    {
        // Removes a find pane opened by a test; when none exists the pointer is null and delete
        // does nothing.
        delete frmFindRec::instance();
        m_prompts.reset();
        m_fx.reset();
        CurrentOpCode = kNobodyLoggedIn;
    }

    void emptyListRefusesTheSave_data()
    {
        QTest::addColumn<bool>("software");
        // 0 is the station list and 1 is the item list; setCurrentIndex(1) picks one of them,
        // leaving the other empty.
        QTest::addColumn<int>("picked"); // the list picked, -1 none
        QTest::addColumn<QString>("error");
        const QString hw = "Neither computer ID or hardware ID can obtain empty value.";
        const QString sw = "Neither computer ID or software ID can obtain empty value.";
        QTest::newRow("hardware, none") << false << -1 << hw;
        QTest::newRow("hardware, station only") << false << 0 << hw;
        QTest::newRow("hardware, item only") << false << 1 << hw;
        QTest::newRow("software, none") << true << -1 << sw;
        QTest::newRow("software, item only") << true << 1 << sw;
    }
    void emptyListRefusesTheSave()
    {
        QFETCH(bool, software);
        QFETCH(int, picked);
        QFETCH(QString, error);
        auto w = open(software);
        QCOMPARE(w->statusText(), QStringLiteral("Record: None"));
        w->AddRec();
        QCOMPARE(list(*w, 0)->currentText(), QString());
        if (picked >= 0)
            list(*w, picked)->setCurrentIndex(1);
        w->UpdateRec();
        QCOMPARE(errors(), QStringList{error});
        QCOMPARE(w->state(), RecordForm::State::Adding);
        QCOMPARE(rows(software), QStringList());
        // Picking the missing number saves the row.
        list(*w, 0)->setCurrentIndex(1);
        list(*w, 1)->setCurrentIndex(2);
        w->UpdateRec();
        QCOMPARE(w->state(), RecordForm::State::Browsing);
        // Index 1 of the station list is station 2 and index 2 of the item list is item 3. The row
        // takes today's day and operator code 2.
        QCOMPARE(rows(software), QStringList{"2/3/" + QString::number(ToDayNumber(kToday)) + "/2"});
    }

    void addTakesTheDayOfTheAdd()
    {
        install(false, 3, 1);
        frmComHw w;
        w.AddRec();
        QCOMPARE(label(w, 0)->text(), QStringLiteral("20-03-2024"));
        QCOMPARE(label(w, 1)->text(), QStringLiteral("2"));
        // Station 1 with item 2; the other row, inserted before the window opened, is on station
        // 3.
        list(w, 0)->setCurrentText("1");
        list(w, 1)->setCurrentText("2");
        m_clock.set(QDateTime(kToday.addDays(1), QTime(0, 10)));
        // The save comes after midnight, yet the stored day is kToday, the day shown when AddRec
        // ran.
        w.UpdateRec();
        QCOMPARE(errors(), QStringList());
        // The new row stands last until Refresh puts it in its place.
        QCOMPARE(w.statusText(), QStringLiteral("Record: 2"));
        QCOMPARE(list(w, 0)->currentText(), QStringLiteral("1"));
        w.RefreshRec();
        QCOMPARE(list(w, 0)->currentText(), QStringLiteral("3"));
        QCOMPARE(rows(false).last(), "1/2/" + QString::number(ToDayNumber(kToday)) + "/2");
    }

    void identicalRowsChangedOneAtATime_data()
    {
        QTest::addColumn<bool>("software");
        QTest::newRow("hardware") << false;
        QTest::newRow("software") << true;
    }
    // The edit under operator 5 must change only record 2: its item becomes 3 and OLog 5, while
    // IDate stays 45000.
    void identicalRowsChangedOneAtATime()
    {
        QFETCH(bool, software);
        // The same item recorded twice on one station, same day, same operator.
        install(software, 1, 2);
        install(software, 1, 2);
        install(software, 2, 2);
        auto w = open(software);
        w->cmdNext_Click();
        QCOMPARE(w->statusText(), QStringLiteral("Record: 2"));
        CurrentOpCode = 5;
        w->EditRec();
        list(*w, 1)->setCurrentText("3");
        w->UpdateRec();
        QCOMPARE(errors(), QStringList());
        // Only the shown row changed; its install date stayed.
        QCOMPARE(rows(software), QStringList({"1/2/45000/1", "1/3/45000/5", "2/2/45000/1"}));

        // Scripts the Yes answer that the delete confirmation receives.
        m_prompts->answer(Prompter::Yes);
        w->cmdFirst_Click();
        w->DeleteRec();
        QCOMPARE(errors(), QStringList());
        // Only the first of the two rows on station 1 is removed; the window then shows the edited
        // row as record 1.
        QCOMPARE(rows(software), QStringList({"1/3/45000/5", "2/2/45000/1"}));
        QCOMPARE(w->statusText(), QStringLiteral("Record: 1"));
        QCOMPARE(list(*w, 1)->currentText(), QStringLiteral("3"));
    }

    // Of two identical rows, deleting the last one must remove exactly one and leave the window on
    // record 1.
    void deleteOneOfTwoAlike()
    {
        install(false, 1, 2);
        install(false, 1, 2);
        frmComHw w;
        m_prompts->answer(Prompter::Yes);
        w.cmdLast_Click();
        w.DeleteRec();
        QCOMPARE(errors(), QStringList());
        QCOMPARE(rows(false), QStringList({"1/2/45000/1"}));
        QCOMPARE(w.statusText(), QStringLiteral("Record: 1"));
    }

    void searchPaneMovesToTheRowFound()
    {
        // The find pane is installed before FindRec opens it for this window, and its tTable names
        // the window's table.
        frmFindRec::Install();
        install(false, 2, 1);
        install(false, 1, 3);
        install(false, 1, 2);
        install(false, 1, 2, 45100);
        frmComHw w;
        w.FindRec();
        frmFindRec* pane = frmFindRec::instance();
        QVERIFY(pane);
        QCOMPARE(pane->tTable, QStringLiteral("CompHard"));
        pane->findChild<QPlainTextEdit*>("txtSQL")->setPlainText("HardNo = 2");
        pane->cmdFind_Click();
        // Find moves the window to the first match (record 2), and FNext to the next match (record
        // 3), whose day is 45100.
        QCOMPARE(w.statusText(), QStringLiteral("Record: 2"));
        pane->cmdFNext_Click();
        QCOMPARE(w.statusText(), QStringLiteral("Record: 3"));
        QCOMPARE(label(w, 0)->text(), FormatDayNumber(45100));
    }

    void refreshListsStationsAddedMeanwhile()
    {
        frmComSw w;
        // The station list is filled when the window opens, so a row inserted later shows only
        // after RefreshRec.
        QCOMPARE(list(w, 0)->count(), 3);
        db().execute("INSERT INTO Computer (IPAddr,ComStatus) VALUES ('10.0.0.9','Free')");
        QCOMPARE(list(w, 0)->count(), 3);
        w.RefreshRec();
        QCOMPARE(list(w, 0)->count(), 4);
        // Pick-only: typing changes nothing, and the lists are locked while browsing.
        w.AddRec();
        // Keying "2" while adding leaves the list empty: entries can only be picked.
        QTest::keyClicks(list(w, 0), "2");
        QCOMPARE(list(w, 0)->currentText(), QString());
        // Nor does a paste into the text the list shows.
        QGuiApplication::clipboard()->setText(QStringLiteral("2"));
        QTest::keyClick(list(w, 0), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(list(w, 0)->currentText(), QString());
    }
};

QTEST_MAIN(TestInstallations)
#include "tst_installations.moc"
