/*
 * Qt Test cases for the ten default settings kept in the Options table. DefaultSettings loads,
 * validates, saves and formats their texts, and frmOpDef is the dialog over them, working with the
 * lock in frmIdleTimer. Each case starts from a fresh TestDatabase, whose stored defaults
 * loadShowsStoredValues lists, and is logged in as code 0. The validation cases change one box of
 * a known-good set, so a refusal must name that index and leave Options untouched. The dialog
 * cases drive OK, Cancel and Enter and read the results back through the GetOption functions.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "operators/CurrentOperator.h"
#include "operators/DefaultSettings.h"
#include "operators/ui/frmIdleTimer.h"
#include "operators/ui/frmOpDef.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestDefaults : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;

    Connection& db() { return m_fx->db(); }
    // Reads each settings column in the order DefaultSettings::Fields gives, which is also the box
    // order, so the result lines up position by position with good().
    QVariantList row()
    {
        QVariantList out;
        for (const auto& f : DefaultSettings::Fields())
            out << db().scalar(QStringLiteral("SELECT %1 FROM Options").arg(f.column));
        return out;
    }
    // Ten texts that pass validation, one per box index. Index 0 is IdlePeriod, 1 is CurSym, 2 is
    // PayUnit and 9 is MaxUsg. The refusals rows show which other indexes take money and which
    // take whole numbers.
    static QStringList good()
    {
        return {"7", "USD", "2.50", "3.00", "0.75", "45", "180", "90", "14", "12.50"};
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        // Code 0 is the operator these cases save as. onlyTheSupervisorSaves switches to another
        // code.
        CurrentOpCode = 0;
    }
    void cleanup()
    {
        CurrentOpCode = kNobodyLoggedIn;
        m_prompts.reset();
        m_fx.reset();
    }

    void loadShowsStoredValues()
    {
        QCOMPARE(DefaultSettings::Load(), (QStringList{"5", "RM", "1.50", "2.00", "1.50", "60",
                                                       "365", "365", "30", "10.00"}));
    }

    // Each row replaces one good text at index and says whether the set should pass. At index 0,
    // 35791 is accepted and 35792 refused, and 0 is allowed. Index 5 takes at most two digits, so
    // "120" fails where "45" passes. Money boxes accept a whole number such as "2" but not "." or
    // "1.2.3".
    void refusals_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("a lone dot in a money box") << 2 << "." << false;
        QTest::newRow("two dots") << 9 << "1.2.3" << false;
        QTest::newRow("a dot in a whole number") << 5 << "4.5" << false;
        QTest::newRow("an empty whole number") << 6 << "" << false;
        QTest::newRow("booking duration of three digits") << 5 << "120" << false;
        QTest::newRow("idle period past the timer") << 0 << "35792" << false;
        QTest::newRow("largest idle period") << 0 << "35791" << true;
        QTest::newRow("idle period 0 switches the lock off") << 0 << "0" << true;
        QTest::newRow("currency may be empty") << 1 << "" << true;
        QTest::newRow("currency of four characters") << 1 << "EURO" << false;
        QTest::newRow("money without decimals") << 4 << "2" << true;
    }
    void refusals()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QStringList texts = good();
        texts[index] = text;
        const QVariantList before = row();
        // Validate names the refused index. For a refused set, Save must throw DbError before
        // writing, and comparing the row with before checks that.
        const auto problem = DefaultSettings::Validate(texts);
        QCOMPARE(problem.ok(), ok);
        if (!ok) {
            QCOMPARE(problem.index, index);
            QVERIFY_THROWS_EXCEPTION(DbError, DefaultSettings::Save(db(), texts));
            QCOMPARE(row(), before); // nothing written
        } else {
            DefaultSettings::Save(db(), texts);
        }
    }

    void saveWritesAllTen()
    {
        DefaultSettings::Save(db(), good());
        // Values come back typed: integers for whole numbers, doubles for money and text for the
        // symbol.
        QCOMPARE(row(), (QVariantList{7, "USD", 2.5, 3.0, 0.75, 45, 180, 90, 14, 12.5}));
        QCOMPARE(GetOptionDouble(QStringLiteral("MaxUsg")), 12.5);
    }

    void missingSettingsRowWritesNothing()
    {
        // With no Options row to update, Save throws instead of succeeding without writing.
        db().execute(QStringLiteral("DELETE FROM Options"));
        QVERIFY_THROWS_EXCEPTION(DbError, DefaultSettings::Save(db(), good()));
    }

    // LeftText gives what a box holds once it is left. An empty whole number becomes "0". Money
    // gets two decimals, so "12" becomes "12.00" and "" becomes "0.00". Money that is not a number
    // stays as typed, so Validate can refuse it. The currency box is left as it is.
    void leavingABox_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("empty number") << 0 << ""
                                      << "0";
        QTest::newRow("empty money") << 2 << ""
                                     << "0.00";
        QTest::newRow("money formatted") << 2 << "12"
                                         << "12.00";
        QTest::newRow("money not a number stays") << 3 << "."
                                                  << ".";
        QTest::newRow("empty currency stays") << 1 << ""
                                              << "";
    }
    void leavingABox()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        QCOMPARE(DefaultSettings::LeftText(index, typed), left);
    }

    void dialogSavesAndReArmsTheLock()
    {
        // The lock is armed before the dialog loads. Loading and showing the dialog stops its
        // timer, and only a successful OK starts it again.
        frmIdleTimer lock;
        lock.Load();
        lock.EnableTimer(true);
        frmOpDef d;
        d.Load();
        d.show();
        QVERIFY(!lock.Timer1.isActive());
        QCOMPARE(d.Text1[9]->text(), QStringLiteral("10.00"));
        QCOMPARE(d.Label3[0]->text(), QStringLiteral("RM"));
        // Typing a currency symbol changes every money label at once, before anything is saved.
        d.Text1[1]->setText(QStringLiteral("$"));
        for (QLabel* l : d.Label3)
            QCOMPARE(l->text(), QStringLiteral("$"));
        d.Text1[0]->setText(QStringLiteral("2"));
        d.Text1[2]->setText(QStringLiteral("3")); // still in the box when OK is pressed
        d.OKButton->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(GetOptionInt(QStringLiteral("IdlePeriod")), 2);
        QCOMPARE(GetOptionText(QStringLiteral("CurSym")), QStringLiteral("$"));
        QCOMPARE(GetOptionDouble(QStringLiteral("PayUnit")), 3.0);
        // The saved IdlePeriod of 2 re-arms the lock with 120000, which is 2 minutes in
        // milliseconds.
        QCOMPARE(lock.counter().timeUp(), qint64(120000));
        QVERIFY(lock.Timer1.isActive());
    }

    void enterPressesOK()
    {
        frmOpDef d;
        d.Load();
        d.show();
        // The window must be exposed before focus and key events reach the box.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.Text1[0]->setFocus();
        d.Text1[0]->selectAll();
        QTest::keyClicks(d.Text1[0], QStringLiteral("7"));
        QCOMPARE(d.Text1[0]->text(), QStringLiteral("7"));
        // Return in the box acts as OK: the dialog closes and the value is saved.
        QTest::keyClick(d.Text1[0], Qt::Key_Return);
        QVERIFY(!d.isVisible());
        QCOMPARE(GetOptionInt(QStringLiteral("IdlePeriod")), 7);
    }

    void refusedValueKeepsTheDialogOpen()
    {
        frmOpDef d;
        d.Load();
        d.show();
        d.Text1[3]->setText(QStringLiteral("."));
        d.Text1[0]->setText(QStringLiteral("9"));
        // "." in index 3 is refused, so one error prompt appears, the dialog stays open and
        // nothing is saved, not even the valid 9.
        d.OKButton->click();
        QVERIFY(d.isVisible());
        QCOMPARE(m_prompts->textsTitled("Error Result").size(), 1);
        QCOMPARE(GetOptionInt(QStringLiteral("IdlePeriod")), 5);
        // Cancel closes the dialog without saving the 9.
        d.CancelButton->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(GetOptionInt(QStringLiteral("IdlePeriod")), 5);
    }

    void onlyTheSupervisorSaves()
    {
        // Code 3 may not save, so OK leaves the dialog open and the stored value unchanged.
        CurrentOpCode = 3;
        frmOpDef d;
        d.Load();
        d.show();
        d.Text1[0]->setText(QStringLiteral("9"));
        d.OKButton->click();
        QVERIFY(d.isVisible());
        QCOMPARE(GetOptionInt(QStringLiteral("IdlePeriod")), 5);
    }
};

// The moc include supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestDefaults)
#include "tst_defaults.moc"
