/*
 * Qt Test cases for frmOperator, run against a fresh TestDatabase, a ScriptedPrompter and a
 * FakeClock at a fixed time, logged in as code 0. Rows are inserted directly, and building the
 * window loads the first operator. The cmd*_Click handlers then move the window through the
 * Browsing, Adding and Editing states of RecordForm. Results are read from widgets found by object
 * name and from the Operator table through stored(). The cases cover the seven grids filtered by
 * operator, joining the identity card and phone, hashed passwords, including hashing held on a
 * worker by WorkerHold, login-name rules, the card getters and the grid layout.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "WorkerHold.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/PasswordHash.h"
#include "operators/CurrentOperator.h"
#include "operators/ui/frmOperator.h"
#include "platform/Clock.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

class TestOperatorWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;
    // The fixed time means the registration date shown and stored for a new operator is known in
    // advance.
    FakeClock m_clock{QDateTime(QDate(2005, 3, 4), QTime(10, 0))};

    Connection& db() { return m_fx->db(); }
    // Line edit Text1_<index>. Here 0 is the name, 2 to 4 are the identity card parts, 6 and 7 are
    // the phone area and number, 9 is the login name, 10 is the login password and 11 is the idle
    // password.
    static QLineEdit* box(QWidget& f, int index)
    {
        return f.findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(index));
    }
    // Label1_1 shows the registration date.
    static QLabel* label(QWidget& f, int index)
    {
        return f.findChild<QLabel*>(QStringLiteral("Label1_%1").arg(index));
    }
    // Grid grdDataGrid_<index>, for index 0 to kGridCount-1.
    static QTableView* grid(QWidget& f, int index)
    {
        return f.findChild<QTableView*>(QStringLiteral("grdDataGrid_%1").arg(index));
    }
    // Fills the three card boxes. Saving joins them with hyphens, so "123456", "12" and "1234" are
    // stored as "123456-12-1234".
    static void typeIc(QWidget& f, const QString& a, const QString& b, const QString& c)
    {
        box(f, 2)->setText(a);
        box(f, 3)->setText(b);
        box(f, 4)->setText(c);
    }
    QStringList errors() const { return m_prompts->textsTitled(QStringLiteral("Error Result")); }
    // Inserts directly with a fixed ORegDate day number and returns the new OCode. A login name or
    // email that is not given stays null.
    int addOperator(const QString& name, const QVariant& ic, const QVariant& phone,
                    const QVariant& loginName = {}, const QVariant& email = {})
    {
        db().execute(QStringLiteral("INSERT INTO Operator (OpName, OICNum, OPhone, LoginName, "
                                    "OEmail, ORegDate) VALUES (?,?,?,?,?,38000)"),
                     {name, ic, phone, loginName, email});
        return int(db().lastInsertRowId());
    }
    QVariant stored(const QString& column, int code)
    {
        // Column names from this test only.
        return db().scalar(QStringLiteral("SELECT %1 FROM Operator WHERE OCode=?").arg(column),
                           {code});
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        // The window reads its time through Clock, so this makes it see the fake time. cleanup
        // passes nullptr so the pointer does not outlive the case.
        Clock::setInstance(&m_clock);
        // Code 0 may change operators. onlyTheSupervisorChangesOperators logs in as an ordinary
        // operator instead.
        CurrentOpCode = 0;
    }
    void cleanup()
    {
        Clock::setInstance(nullptr);
        CurrentOpCode = kNobodyLoggedIn;
        m_prompts.reset();
        m_fx.reset();
    }

    // With no operators, the window shows no record, Edit is disabled, every grid is empty and the
    // card getters return invalid QVariants.
    void emptyTable()
    {
        frmOperator f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Operator Details"));
        QCOMPARE(f.statusText(), QStringLiteral("Record: None"));
        QCOMPARE(label(f, 1)->text(), QString());
        QVERIFY(!f.findChild<QWidget*>("cmdEdit")->isEnabled());
        for (int g = 0; g < frmOperator::kGridCount; ++g)
            QCOMPARE(grid(f, g)->model()->rowCount(), 0);
        QVERIFY(!f.GetOID().isValid());
        QVERIFY(!f.GetOCon().isValid());
    }

    void sevenGridsShowOnlyTheOperatorsRows()
    {
        const int a = addOperator("A", "111111-11-1111", "");
        const int b = addOperator("B", "222222-22-2222", "");
        // Two rows of each table stamped with a, one with b.
        db().exec(QStringLiteral("INSERT INTO Vendor (VName) VALUES ('V')"));
        // The loop runs a, a, b, so operator a stamps two rows in every table and b stamps one.
        for (int code : {a, a, b}) {
            const QVariantList p{code};
            db().execute("INSERT INTO Booking (ComNo, BDate, OLog) VALUES (1, 38000, ?)", p);
            db().execute("INSERT INTO Member (MName, OLog) VALUES ('M', ?)", p);
            db().execute("INSERT INTO Computer (IPAddr, OLog) VALUES ('10.0.0.1', ?)", p);
            db().execute("INSERT INTO Hardware (HName, OLog) VALUES ('H', ?)", p);
            db().execute("INSERT INTO Software (SName, OLog) VALUES ('S', ?)", p);
            db().execute("INSERT INTO CompHard (ComNo, HardNo, IDate, OLog) VALUES (1,1,1,?)", p);
            db().execute("INSERT INTO CompSoft (ComNo, SoftNo, IDate, OLog) VALUES (1,1,1,?)", p);
        }
        frmOperator f;
        QCOMPARE(f.GetOID().toInt(), a);
        // The first-column caption of each grid, in the order of the inserts above. The CompHard
        // and CompSoft grids also start with Computer ID.
        const QStringList firstCaptions = {"Booking ID",  "Membership ID", "Computer ID",
                                           "Hardware ID", "Software ID",   "Computer ID",
                                           "Computer ID"};
        for (int g = 0; g < frmOperator::kGridCount; ++g) {
            QAbstractItemModel* m = grid(f, g)->model();
            QCOMPARE(m->rowCount(), 2);
            QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), firstCaptions[g]);
            // Every grid ends with a Last Operator column holding OLog, which shows that only the
            // current operator's rows are listed.
            const int last = m->columnCount() - 1;
            QCOMPARE(m->headerData(last, Qt::Horizontal).toString(),
                     QStringLiteral("Last Operator"));
            for (int r = 0; r < 2; ++r)
                QCOMPARE(m->data(m->index(r, last)).toInt(), a);
        }
        // Moving to b filters all seven grids to b's single row.
        f.cmdNext_Click();
        QCOMPARE(f.GetOID().toInt(), b);
        for (int g = 0; g < frmOperator::kGridCount; ++g) {
            QAbstractItemModel* m = grid(f, g)->model();
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(m->data(m->index(0, m->columnCount() - 1)).toInt(), b);
        }
    }

    void addStoresCardDateAndHashes()
    {
        frmOperator f;
        f.cmdAdd_Click();
        // A new record shows the fake clock's day as dd-MM-yyyy before anything is saved.
        QCOMPARE(label(f, 1)->text(), QStringLiteral("04-03-2005"));
        box(f, 0)->setText(QStringLiteral("Siti"));
        typeIc(f, "123456", "12", "1234");
        box(f, 9)->setText(QStringLiteral("siti"));
        box(f, 10)->setText(QStringLiteral("login1"));
        box(f, 11)->setText(QStringLiteral("idle1"));
        // The phone boxes are left empty, so OPhone is saved as an empty text.
        f.cmdUpdate_Click();
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join(';')));
        QCOMPARE(f.state(), RecordForm::State::Browsing);
        const int code = f.GetOID().toInt();
        QVERIFY(code > 0);
        QCOMPARE(stored("OICNum", code).toString(), QStringLiteral("123456-12-1234"));
        // ORegDate holds the day number that ToDayNumber gives for the clock's date.
        QCOMPARE(stored("ORegDate", code).toInt(), ToDayNumber(QDate(2005, 3, 4)));
        QCOMPARE(stored("OPhone", code).toString(), QString());
        const QString login = stored("LoginPass", code).toString();
        const QString idle = stored("IdlePass", code).toString();
        // Both passwords are stored as hashes that VerifyPassword accepts, not as the typed text.
        QVERIFY(VerifyPassword(QStringLiteral("login1"), login));
        QVERIFY(VerifyPassword(QStringLiteral("idle1"), idle));
        // The boxes never show what is stored.
        QCOMPARE(box(f, 10)->text(), QString());
        QCOMPARE(box(f, 11)->text(), QString());

        // Editing with the password boxes left empty keeps both passwords.
        f.cmdEdit_Click();
        box(f, 0)->setText(QStringLiteral("Siti A"));
        f.cmdUpdate_Click();
        QVERIFY(errors().isEmpty());
        QCOMPARE(stored("OpName", code).toString(), QStringLiteral("Siti A"));
        QCOMPARE(stored("LoginPass", code).toString(), login);
        QCOMPARE(stored("IdlePass", code).toString(), idle);
    }

    // The typed passwords are hashed on a worker while the window waits: the loop turns, the
    // window's buttons are off, and a second Update, a Cancel, a close or typing changes
    // nothing. The program's end meanwhile saves nothing and keeps the new row; Update later
    // saves it once.
    void saveHashesOffTheWindowThread_data()
    {
        QTest::addColumn<bool>("ending");
        QTest::newRow("saved") << false;
        QTest::newRow("the program ends") << true;
    }
    void saveHashesOffTheWindowThread()
    {
        QFETCH(bool, ending);
        frmOperator f;
        f.show();
        f.cmdAdd_Click();
        box(f, 0)->setText(QStringLiteral("Siti"));
        typeIc(f, "123456", "12", "1234");
        box(f, 10)->setText(QStringLiteral("login1"));
        box(f, 11)->setText(QStringLiteral("idle1"));
        auto* update = f.findChild<QWidget*>(QStringLiteral("cmdUpdate"));
        auto* next = f.findChild<QWidget*>(QStringLiteral("cmdNext"));
        // WorkerHold keeps the hashing worker from finishing. whileHeld runs the lambda while the
        // save waits, so everything in it happens in the middle of the save.
        WorkerHold hold;
        bool turned = false, buttonsOff = false, closed = true;
        hold.whileHeld(&f, [&] {
            turned = true;
            buttonsOff = !update->isEnabled() && !next->isEnabled();
            // While the save waits, all of these must have no effect: a second Update, Cancel,
            // close (which returns false), and a typed X that must not reach the name box.
            f.cmdUpdate_Click();
            f.cmdCancel_Click();
            closed = f.close();
            QTest::keyClick(box(f, 0), Qt::Key_X);
            // EndEveryLoop makes the waiting save give up as if the program were ending. release
            // instead lets the worker finish and the save complete.
            if (ending)
                EndEveryLoop();
            else
                hold.release();
        });
        f.cmdUpdate_Click();
        QVERIFY(turned);
        QVERIFY(buttonsOff);
        QVERIFY(!closed);
        // started counts hashing jobs begun, so the inner Update started none.
        QCOMPARE(hold.started(), 1);
        QCOMPARE(box(f, 0)->text(), QStringLiteral("Siti"));
        // Once the wait ends the buttons are enabled again, unless Update is hidden.
        QVERIFY(update->isEnabled() || !update->isVisible());
        const auto rows = [this] {
            return db().scalar(QStringLiteral("SELECT count(*) FROM Operator")).toInt();
        };
        if (ending) {
            // On the ending path there is one error, the window stays Adding with the typed data,
            // and no row is written.
            QCOMPARE(errors(), QStringList{QStringLiteral(
                                   "The program is ending: the operator was not saved.")});
            QCOMPARE(f.state(), RecordForm::State::Adding);
            QCOMPARE(rows(), 0);
            // Releasing the hold and letting loops run again allows the next Update. It starts a
            // second hashing job, so the save starts over.
            hold.release();
            LetLoopsRunAgain();
            m_prompts->clear();
            f.cmdUpdate_Click();
            QCOMPARE(hold.started(), 2);
        }
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join(';')));
        QCOMPARE(f.state(), RecordForm::State::Browsing);
        QCOMPARE(rows(), 1);
        const int code = f.GetOID().toInt();
        QVERIFY(VerifyPassword(QStringLiteral("login1"), stored("LoginPass", code).toString()));
        QVERIFY(VerifyPassword(QStringLiteral("idle1"), stored("IdlePass", code).toString()));
    }

    void neverSetIdlePasswordStaysUnset()
    {
        frmOperator f;
        f.cmdAdd_Click();
        typeIc(f, "123456", "12", "1234");
        box(f, 10)->setText(QStringLiteral("login1"));
        f.cmdUpdate_Click();
        QVERIFY(errors().isEmpty());
        const int code = f.GetOID().toInt();
        // An idle password that was never typed stays null. Its box's placeholder says "(not
        // set)", while the login box says "(set)".
        QVERIFY(stored("IdlePass", code).isNull());
        QCOMPARE(box(f, 11)->placeholderText(), QStringLiteral("(not set)"));
        QCOMPARE(box(f, 10)->placeholderText(), QStringLiteral("(set)"));
    }

    void identityCardAndPhone_data()
    {
        QTest::addColumn<QStringList>("ic");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("phone");
        // A phone is stored as area-number. An area with no number stores an empty text, and a
        // number with no area keeps the leading hyphen, as in "-1234567". Card parts of six, two
        // and four digits are accepted. Empty parts, a five-digit first part or a letter in a part
        // refuse the save with one error.
        QTest::newRow("area and number") << QStringList{"123456", "12", "1234"} << "03"
                                         << "1234567" << true << "03-1234567";
        QTest::newRow("area alone stores no phone") << QStringList{"123456", "12", "1234"} << "03"
                                                    << "" << true << "";
        QTest::newRow("number without area") << QStringList{"000000", "00", "0000"} << ""
                                             << "1234567" << true << "-1234567";
        QTest::newRow("boxes empty: 603") << QStringList{"", "", ""} << ""
                                          << "" << false << "";
        QTest::newRow("short part: 603") << QStringList{"12345", "12", "1234"} << ""
                                         << "" << false << "";
        QTest::newRow("letters pasted: 603") << QStringList{"12345a", "12", "1234"} << ""
                                             << "" << false << "";
    }
    void identityCardAndPhone()
    {
        QFETCH(QStringList, ic);
        QFETCH(QString, area);
        QFETCH(QString, number);
        QFETCH(bool, saved);
        QFETCH(QString, phone);
        frmOperator f;
        f.cmdAdd_Click();
        box(f, 0)->setText(QStringLiteral("O"));
        typeIc(f, ic[0], ic[1], ic[2]);
        box(f, 6)->setText(area);
        box(f, 7)->setText(number);
        f.cmdUpdate_Click();
        const int rows = db().scalar(QStringLiteral("SELECT count(*) FROM Operator")).toInt();
        if (!saved) {
            QCOMPARE(errors(), QStringList{QStringLiteral("Invalid identification card format.")});
            QCOMPARE(f.state(), RecordForm::State::Adding);
            QCOMPARE(rows, 0);
            // On refusal the typed card stays in the boxes so it can be corrected.
            QCOMPARE(box(f, 2)->text(), ic[0]);
            return;
        }
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join(';')));
        const int code = f.GetOID().toInt();
        QCOMPARE(stored("OICNum", code).toString(), ic.join('-'));
        QCOMPARE(stored("OPhone", code).toString(), phone);
        // Refresh reloads from the table and splits the stored phone into the boxes again. An area
        // alone was stored as empty text, so it comes back as two empty boxes.
        f.cmdRefresh_Click();
        QCOMPARE(box(f, 2)->text(), ic[0]);
        QCOMPARE(box(f, 6)->text(), phone.isEmpty() ? QString() : area);
        QCOMPARE(box(f, 7)->text(), phone.isEmpty() ? QString() : number);
    }

    void editWithoutCardIsRefused()
    {
        // An operator inserted without a card cannot be saved on edit until a card is typed. The
        // window stays Editing and the column stays null.
        const int code = addOperator("NoCard", QVariant(), "03-1234567");
        frmOperator f;
        f.cmdEdit_Click();
        f.cmdUpdate_Click();
        QCOMPARE(errors(), QStringList{QStringLiteral("Invalid identification card format.")});
        QCOMPARE(f.state(), RecordForm::State::Editing);
        QVERIFY(stored("OICNum", code).isNull());
    }

    void phoneWithoutHyphenIsKept()
    {
        // A stored phone without a hyphen shows wholly in the number box and is written back
        // unchanged when only the name is edited.
        const int code = addOperator("P", "123456-12-1234", "0312345");
        frmOperator f;
        QCOMPARE(box(f, 6)->text(), QString());
        QCOMPARE(box(f, 7)->text(), QStringLiteral("0312345"));
        f.cmdEdit_Click();
        box(f, 0)->setText(QStringLiteral("P2"));
        f.cmdUpdate_Click();
        QVERIFY(errors().isEmpty());
        QCOMPARE(stored("OPhone", code).toString(), QStringLiteral("0312345"));
    }

    void loginNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        // Login names are checked without regard to case against the supervisor's Admin and other
        // operators' names, so "BOB" clashes with Bob's "bob". An empty name is allowed, because
        // that operator logs in by code.
        QTest::newRow("own name") << "ali" << true;
        QTest::newRow("supervisor's name") << "Admin" << false;
        QTest::newRow("supervisor's name in small letters") << "admin" << false;
        QTest::newRow("another operator's name in capitals") << "BOB" << false;
        QTest::newRow("empty: logs in by code") << "" << true;
    }
    void loginNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        addOperator("Bob", "111111-11-1111", "", "bob");
        frmOperator f;
        f.cmdAdd_Click();
        typeIc(f, "123456", "12", "1234");
        // Update from the toolbar: the box was never left.
        box(f, 9)->setText(name);
        // A refused name gives one error, keeps the window Adding and leaves only Bob's row in the
        // table.
        f.cmdUpdate_Click();
        const int rows = db().scalar(QStringLiteral("SELECT count(*) FROM Operator")).toInt();
        QCOMPARE(rows, saved ? 2 : 1);
        QCOMPARE(errors().size(), saved ? 0 : 1);
        QCOMPARE(f.state(), saved ? RecordForm::State::Browsing : RecordForm::State::Adding);
    }

    void leavingLoginNameEmptiesSupervisorsName()
    {
        frmOperator f;
        f.show();
        f.cmdAdd_Click();
        box(f, 9)->setText(QStringLiteral("ADMIN"));
        // Leaving the box (editingFinished) empties a name equal to ADMIN in any case, but keeps
        // longer names such as "Administrator".
        Q_EMIT box(f, 9)->editingFinished();
        QCOMPARE(box(f, 9)->text(), QString());
        box(f, 9)->setText(QStringLiteral("Administrator"));
        Q_EMIT box(f, 9)->editingFinished();
        QCOMPARE(box(f, 9)->text(), QStringLiteral("Administrator"));
    }

    void gettersForTheCard()
    {
        // Ana has no phone, so GetOCon falls back to her email. Ben has both, and his phone is
        // returned.
        const int a = addOperator("Ana", "111111-11-1111", "", "ana", "ana@cafe");
        addOperator("Ben", "222222-22-2222", "03-5551234", "ben", "ben@cafe");
        frmOperator f;
        QCOMPARE(f.GetOID().toInt(), a);
        QCOMPARE(f.GetOName().toString(), QStringLiteral("Ana"));
        QCOMPARE(f.GetOLogName().toString(), QStringLiteral("ana"));
        QCOMPARE(f.GetOCon().toString(), QStringLiteral("ana@cafe"));
        f.cmdNext_Click();
        QCOMPARE(f.GetOCon().toString(), QStringLiteral("03-5551234"));
        // The same getters are reachable through the OperatorCardSource interface by qobject_cast.
        QVERIFY(qobject_cast<OperatorCardSource*>(static_cast<QObject*>(&f)));
    }

    void onlyTheSupervisorChangesOperators()
    {
        const int code = addOperator("Op", "111111-11-1111", "");
        frmOperator f;
        // Logged in as this operator rather than code 0, Edit is refused and the state stays
        // Browsing. Delete removes nothing even though Yes is scripted for its question. Each
        // refusal adds one error.
        CurrentOpCode = code;
        f.cmdEdit_Click();
        QCOMPARE(f.state(), RecordForm::State::Browsing);
        m_prompts->answer(Prompter::Yes);
        f.cmdDelete_Click();
        QCOMPARE(db().scalar("SELECT count(*) FROM Operator").toInt(), 1);
        QCOMPARE(errors().size(), 2);
    }

    void gridsAreEquallyHighAndEndTogether()
    {
        frmOperator f;
        f.resize(1000, 800);
        f.show();
        // processEvents lets the layout place the shown grids before their geometry is read. The 2
        // pixel slack below allows for rounding when the layout splits the width.
        QCoreApplication::processEvents();
        const QRect g0 = grid(f, 0)->geometry();
        for (int g = 1; g < frmOperator::kGridCount; ++g)
            QCOMPARE(grid(f, g)->height(), g0.height());
        QVERIFY(qAbs(grid(f, 3)->geometry().right() - g0.right()) <= 2);
        QVERIFY(qAbs(grid(f, 6)->geometry().right() - g0.right()) <= 2);
        QVERIFY(grid(f, 4)->y() > grid(f, 1)->y());
    }
};

// The moc include supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestOperatorWindow)
#include "tst_frmoperator.moc"
