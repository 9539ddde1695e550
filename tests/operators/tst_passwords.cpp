/*
 * Tests PasswordChange and the frmPassSet and frmSetPass dialogs against a fresh TestDatabase each
 * test. decisionTable drives change() over an operator's stored login and idle hashes, checking
 * the error codes 0, 521 and 522 and which columns get written. Further tests cover the
 * supervisor's row in Options, the chooser, the dialog pausing the idle timer, and the wait on a
 * worker. cleanup resets CurrentOpCode and SetPassType, globals the dialogs read.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "WorkerHold.h"
#include "data/Connection.h"
#include "data/Options.h"
#include "data/PasswordHash.h"
#include "operators/CurrentOperator.h"
#include "operators/PasswordChange.h"
#include "operators/ui/frmIdleTimer.h"
#include "operators/ui/frmSetPass.h"

#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QtTest>

class TestPasswords : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;

    Connection& db() { return m_fx->db(); }
    // Only the two hashes are set; a null password stores NULL. Returns the row id used as the
    // operator code.
    int addOperator(const QVariant& login, const QVariant& idle)
    {
        auto hash = [](const QVariant& p) {
            return p.isNull() ? QVariant() : QVariant(HashPassword(p.toString()));
        };
        db().execute(QStringLiteral("INSERT INTO Operator (OpName, LoginPass, IdlePass) VALUES "
                                    "('O', ?, ?)"),
                     {hash(login), hash(idle)});
        return int(db().lastInsertRowId());
    }
    // A NULL reads back as an empty string, which decisionTable relies on through isEmpty.
    QString stored(const QString& sql) { return db().scalar(sql).toString(); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        CurrentOpCode = kNobodyLoggedIn;
        frmSetPass::SetPassType = 0;
        m_prompts.reset();
        m_fx.reset();
    }

    void newDatabaseHashesEachPasswordWithItsOwnSalt()
    {
        const QString login = stored("SELECT SuperPass FROM Options");
        const QString idle = stored("SELECT SuperIdlePass FROM Options");
        // Both columns verify against the same password yet differ, so each hash carries its own
        // salt.
        QVERIFY(login != idle);
        QVERIFY(VerifyPassword(kSupervisorPassword, login));
        QVERIFY(VerifyPassword(kSupervisorPassword, idle));
    }

    void decisionTable_data()
    {
        QTest::addColumn<QVariant>("login"); // the operator's stored passwords (null: not set)
        QTest::addColumn<QVariant>("idle");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("error");
        // The old password is compared with case, so "PW" for "pw" gives 521, the
        // wrong-old-password code.
        QTest::newRow("login changed") << QVariant("pw") << QVariant("ip") << 1 << "pw"
                                       << "new"
                                       << "new" << 0;
        QTest::newRow("old differs in case") << QVariant("pw") << QVariant("ip") << 1 << "PW"
                                             << "new"
                                             << "new" << 521;
        QTest::newRow("idle changed") << QVariant("pw") << QVariant("ip") << 2 << "ip"
                                      << "new"
                                      << "new" << 0;
        // An idle password never set is matched only by an empty old text; typing "x" gives 521.
        QTest::newRow("idle never set: empty old") << QVariant("pw") << QVariant() << 2 << ""
                                                   << "new"
                                                   << "new" << 0;
        QTest::newRow("idle never set: a typed old") << QVariant("pw") << QVariant() << 2 << "x"
                                                     << "new"
                                                     << "new" << 521;
        // With no login password at all, even an empty old text fails with 521.
        QTest::newRow("no login password: no change") << QVariant() << QVariant() << 2 << ""
                                                      << "new"
                                                      << "new" << 521;
        // A new password of only spaces, or a confirmation differing in case, gives 522. Spaces
        // around a real password are stored as typed.
        QTest::newRow("new of spaces only") << QVariant("pw") << QVariant() << 1 << "pw"
                                            << "   "
                                            << "   " << 522;
        QTest::newRow("confirm differs in case") << QVariant("pw") << QVariant() << 1 << "pw"
                                                 << "new"
                                                 << "NEW" << 522;
        QTest::newRow("spaces around are kept") << QVariant("pw") << QVariant() << 1 << "pw"
                                                << " a b "
                                                << " a b " << 0;
    }
    void decisionTable()
    {
        QFETCH(QVariant, login);
        QFETCH(QVariant, idle);
        QFETCH(int, kind);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, confirm);
        QFETCH(int, error);
        const int me = addOperator(login, idle);
        const int other = addOperator("pw", "ip");
        // The other operator's and the supervisor's hashes are joined with || and saved before the
        // change, then compared afterwards.
        const QString otherRow =
            stored(QStringLiteral("SELECT LoginPass || IdlePass FROM Operator WHERE OCode = %1")
                       .arg(other));
        const QString supervisor = stored("SELECT SuperPass || SuperIdlePass FROM Options");
        PasswordChange change(db(), me);
        const auto r = change.change(PasswordChange::Kind(kind), oldText, newText, confirm).value();
        QCOMPARE(r.error, error);
        // Kind 1 writes LoginPass and kind 2 writes IdlePass.
        const QString column = kind == 1 ? "LoginPass" : "IdlePass";
        const QString now =
            stored(QStringLiteral("SELECT %1 FROM Operator WHERE OCode = %2").arg(column).arg(me));
        if (error == 0) {
            QCOMPARE(r.text, QStringLiteral("New password saved!"));
            QVERIFY(VerifyPassword(newText, now));
        } else {
            QVERIFY(!VerifyPassword(newText, now));
        }
        // The other column, the other operator and the supervisor stay as they were.
        const QString untouched = kind == 1 ? "IdlePass" : "LoginPass";
        const QVariant before = kind == 1 ? idle : login;
        const QString kept = stored(
            QStringLiteral("SELECT %1 FROM Operator WHERE OCode = %2").arg(untouched).arg(me));
        // The column left alone is still NULL exactly when it was created NULL.
        QCOMPARE(kept.isEmpty(), before.isNull());
        QCOMPARE(stored(QStringLiteral("SELECT LoginPass || IdlePass FROM Operator WHERE OCode "
                                       "= %1")
                            .arg(other)),
                 otherRow);
        QCOMPARE(stored("SELECT SuperPass || SuperIdlePass FROM Options"), supervisor);
    }

    void supervisorWritesTheSettingsRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("login") << 1;
        QTest::newRow("idle") << 2;
    }
    void supervisorWritesTheSettingsRow()
    {
        QFETCH(int, kind);
        const int op = addOperator("pw", "ip");
        const QString opRow = stored("SELECT LoginPass || IdlePass FROM Operator");
        // Code 0 is the supervisor, whose change goes to SuperPass or SuperIdlePass in Options.
        // The other supervisor column and the operator row stay as they were.
        PasswordChange change(db(), 0);
        QVERIFY(change.change(PasswordChange::Kind(kind), kSupervisorPassword, "fresh", "fresh")
                    ->saved());
        const QString login = stored("SELECT SuperPass FROM Options");
        const QString idle = stored("SELECT SuperIdlePass FROM Options");
        QCOMPARE(VerifyPassword("fresh", kind == 1 ? login : idle), true);
        QCOMPARE(VerifyPassword(kSupervisorPassword, kind == 1 ? idle : login), true);
        QCOMPARE(stored("SELECT LoginPass || IdlePass FROM Operator"), opRow);
        Q_UNUSED(op)
    }

    void nobodyLoggedInChangesNothing()
    {
        PasswordChange change(db(), kNobodyLoggedIn);
        // With nobody logged in, even a login-password change is refused with 521.
        QCOMPARE(change.change(PasswordChange::Kind::Login, "", "x", "x")->error, 521);
    }

    void chooserCloseChoosesNothing()
    {
        frmSetPass::SetPassType = 1; // an earlier choice
        frmPassSet chooser;
        chooser.Load();
        chooser.show();
        // Closing the chooser resets an earlier choice to 0; Command2 on a new chooser picks 2.
        chooser.close();
        QCOMPARE(frmSetPass::SetPassType, 0);
        frmPassSet again;
        again.show();
        again.Command2->click();
        QCOMPARE(frmSetPass::SetPassType, 2);
    }

    void dialogSavesOrStaysOpenWithTheLockResting()
    {
        CurrentOpCode = addOperator("pw", QVariant());
        frmIdleTimer lock;
        lock.Load();
        lock.EnableTimer(true);
        QVERIFY(lock.Timer1.isActive());

        frmSetPass::SetPassType = 2;
        frmSetPass d;
        d.Load();
        d.show();
        // Showing the dialog stops the lock's Timer1, and a refused change keeps it stopped with
        // the new text still in the box.
        QVERIFY(!lock.Timer1.isActive());
        d.Text1->setText(QStringLiteral("wrong"));
        d.Text2->setText(QStringLiteral("idle"));
        d.Text3->setText(QStringLiteral("idle"));
        d.OKButton->click();
        QCOMPARE(m_prompts->textsTitled("Password Error"),
                 QStringList{"Invalid old password, please try again!"});
        QVERIFY(d.isVisible());
        QVERIFY(!lock.Timer1.isActive());
        QCOMPARE(d.Text2->text(), QStringLiteral("idle"));

        // A save closes the dialog and starts Timer1 again.
        d.Text1->clear(); // never set: matched by an empty old password
        d.OKButton->click();
        QCOMPARE(m_prompts->textsTitled("Password Status"), QStringList{"New password saved!"});
        QVERIFY(!d.isVisible());
        QVERIFY(lock.Timer1.isActive());
        QVERIFY(VerifyPassword("idle", stored("SELECT IdlePass FROM Operator")));
    }

    // The old password's check and the new one's hash run on a worker while the dialog
    // waits: the loop turns, both buttons are off, and neither a second OK nor Enter starts
    // another change. Let go meanwhile (as the program's end lets every waiting dialog go),
    // the dialog closes at once, says nothing and stores nothing.
    void changeWaitsOffTheWindowThread_data()
    {
        // Each row ends the wait a different way: saved normally, the dialog let go, or every loop
        // ended as well.
        QTest::addColumn<int>("closing"); // 0 no, 1 the dialog is let go, 2 and every loop ends
        QTest::newRow("saved") << 0;
        QTest::newRow("closed") << 1;
        QTest::newRow("the program ends") << 2;
    }
    void changeWaitsOffTheWindowThread()
    {
        QFETCH(int, closing);
        CurrentOpCode = addOperator("pw", "ip");
        const QString before = stored("SELECT LoginPass FROM Operator");
        frmSetPass::SetPassType = 1;
        frmSetPass d;
        d.Load();
        d.show();
        d.Text1->setText(QStringLiteral("pw"));
        d.Text2->setText(QStringLiteral("fresh"));
        d.Text3->setText(QStringLiteral("fresh"));
        WorkerHold hold;
        bool turned = false, buttonsOff = false;
        // The lambda runs while the worker is held, so turned and buttonsOff show the dialog's
        // loop kept running with both buttons disabled.
        hold.whileHeld(&d, [&] {
            turned = true;
            buttonsOff = !d.OKButton->isEnabled() && !d.CancelButton->isEnabled();
            d.OKButton->click();
            QTest::keyClick(d.Text3, Qt::Key_Return);
            if (closing == 0) {
                hold.release();
                return;
            }
            // Rejecting during the wait lets the dialog go; row 2 also ends every loop.
            d.reject();
            if (closing == 2)
                EndEveryLoop();
        });
        d.OKButton->click();
        QVERIFY(turned);
        QVERIFY(buttonsOff);
        QVERIFY(!d.isVisible());
        if (closing == 0) {
            QCOMPARE(hold.started(), 1);
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(m_prompts->textsTitled("Password Status"), QStringList{"New password saved!"});
            QVERIFY(VerifyPassword("fresh", stored("SELECT LoginPass FROM Operator")));
            return;
        }
        QCOMPARE(d.result(), int(QDialog::Rejected));
        hold.release();
        // Waiting for the pool and then processing events gives the released worker's result every
        // chance to arrive. Nothing shown and an unchanged hash then show a late result is
        // dropped.
        QThreadPool::globalInstance()->waitForDone();
        if (closing == 2)
            LetLoopsRunAgain();
        QCoreApplication::processEvents();
        // One start shows the extra OK and Return added no second change.
        QCOMPARE(hold.started(), 1);
        QVERIFY(m_prompts->shown().isEmpty());
        QCOMPARE(stored("SELECT LoginPass FROM Operator"), before);
    }

    void newPasswordBoxesRefuseTwoCharacters()
    {
        frmSetPass d;
        d.show();
        for (QLineEdit* box : {d.Text1, d.Text2}) {
            box->setFocus();
            for (QChar c : QString::fromUtf8("a\u20ac\u00a6b")) {
                // Events are sent straight to the box with their text, so its input filter sees
                // each character.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(box, &press);
            }
        }
        QCOMPARE(d.Text1->text(), QString::fromUtf8("a\u20ac\u00a6b"));
        // Text1 keeps all four characters, while Text2 drops the two escaped ones and keeps "ab";
        // Text3 holds at most 20.
        QCOMPARE(d.Text2->text(), QStringLiteral("ab"));
        QCOMPARE(d.Text3->maxLength(), 20);
    }
};

QTEST_MAIN(TestPasswords)
#include "tst_passwords.moc"
