#include "ScriptedPrompter.h"
#include "operators/ui/frmOpWiz.h"
#include "platform/HelpAgent.h"
#include "platform/Registry.h"
#include "platform/SettingsStore.h"
#include "platform/ui/CharacterAgent.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Our character on screen: the shipped figures, the balloon and its questions, and the
// dialog that chooses among the installed characters.
class TestCharacterAgent : public QObject
{
    Q_OBJECT
    QString m_folder = QCoreApplication::applicationDirPath() + "/Chars";
    MemorySettingsStore m_settings;

    static QString balloonText(CharacterAgent& agent)
    {
        auto* text = agent.balloon()->findChild<QLabel*>("lblText");
        return agent.balloon()->isVisible() && text ? text->text() : QString();
    }

private Q_SLOTS:
    void init() { SettingsStore::setInstance(&m_settings); }
    void cleanup()
    {
        Agent().agentOff = true;
        Agent().agent = nullptr;
    }

    void showsAFigureThatPlaysAndSpeaks()
    {
        CharacterAgent agent(m_folder);
        QVERIFY(!agent.load("Genie", QRect(50, 60, 400, 300)));
        QVERIFY(agent.load("Merlin", QRect(50, 60, 400, 300)));
        AgentFigure* figure = agent.figure();
        QVERIFY(figure && figure->isVisible());
        QVERIFY(figure->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(figure->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(figure->testAttribute(Qt::WA_TranslucentBackground));

        QVERIFY(!agent.play("NoSuchAnimation", false, false));
        QVERIFY(agent.play("Greet", false, false));
        QVERIFY(agent.speak("Good morning, Admin.", "Greeting", true));
        QTRY_COMPARE_WITH_TIMEOUT(agent.currentAnimation(), QString("Greet"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(balloonText(agent), QString("Good morning, Admin."), 5000);
        // The balloon leaves some time after the speech.
        QTRY_VERIFY_WITH_TIMEOUT(!agent.busy(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!agent.balloon()->isVisible(), 5000);

        agent.moveTo(QPoint(300, 320));
        QTRY_COMPARE_WITH_TIMEOUT(figure->pos(), QPoint(300, 320), 3000);

        // StopAll drops what was queued.
        agent.play("Congratulate", false, false);
        agent.play("Reading", false, false);
        agent.speak("later", "", false);
        agent.stopAll();
        QCOMPARE(agent.pendingRequests(), 0);
        QVERIFY(!agent.busy());

        agent.unload();
        QVERIFY(!agent.figure());
    }

    void questionsInTheBalloon()
    {
        CharacterAgent agent(m_folder);
        QVERIFY(agent.load("Robby", QRect(0, 0, 300, 300)));
        for (const auto& [button, answer] : {std::pair{"cmdYes", 6}, std::pair{"cmdNo", 7}}) {
            QTimer::singleShot(50, this, [&agent, b = QString(button)] {
                QCOMPARE(agent.balloon()->findChild<QLabel*>("lblTitle")->text(),
                         QString("Confirm on Exit"));
                agent.balloon()->findChild<QPushButton*>(b)->click();
            });
            QCOMPARE(agent.ask("Quit the program now?", "Confirm on Exit", 4), answer);
            QVERIFY(!agent.balloon()->isVisible());
        }
        // A socket or timer handler is never held by a question.
        {
            NonBlockingMessages guard;
            QCOMPARE(agent.ask("Quit the program now?", "Confirm on Exit", 4), 0);
            QVERIFY(!agent.balloon()->isVisible());
        }
        // Unloading while a question waits ends it with no answer.
        QTimer::singleShot(50, this, [&agent] { agent.unload(); });
        QCOMPARE(agent.ask("q", "t", 4), 0);
    }

    void theMessageRoutinesDriveTheFigure()
    {
        ScriptedPrompter prompter;
        CharacterAgent agent(m_folder);
        Agent().agent = &agent;
        Agent().agentCharacter = "Robby";
        LoadAgent(QRect(10, 20, 600, 400));
        QVERIFY(!Agent().agentOff);
        QTRY_COMPARE_WITH_TIMEOUT(agent.figure()->pos(), QPoint(10, 273), 3000);
        QVERIFY(AgentSay("Invalid username or password, please try again!", "Login Error", "Alert",
                         false, true, true, true));
        QTRY_COMPARE_WITH_TIMEOUT(balloonText(agent),
                                  QString("Invalid username or password, please try again!"), 3000);
        QVERIFY(prompter.shown().isEmpty());
        QTimer::singleShot(
            50, this, [&agent] { agent.balloon()->findChild<QPushButton*>("cmdYes")->click(); });
        QCOMPARE(AskYesNo("Quit the program now?", "Confirm on Exit"), 6);

        // A name from the settings that the folder does not list is never loaded.
        Agent().agentCharacter = "../Chars/Merlin";
        LoadAgent(QRect(10, 20, 600, 400));
        QVERIFY(Agent().agentOff);
        QCOMPARE(prompter.textsTitled("Agent Error"), QStringList{"Cannot load ../Chars/Merlin!"});
    }

    void choiceDialog()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(m_folder + "/Merlin.acs", dir.filePath("Merlin.acs")));
        QVERIFY(QFile::copy(m_folder + "/Robby.acs", dir.filePath("robby.ACS")));
        QFile empty(dir.filePath("wren.acs"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        SetRegValue(kRegOption, "AgentName", "Genie", REG_SZ);

        ScriptedPrompter prompter;
        CharacterAgent agent(dir.path());
        Agent().agent = &agent;
        QWidget owner;
        owner.setGeometry(100, 100, 640, 480);
        frmOpWiz dialog(dir.path(), &owner);
        QCOMPARE(dialog.windowTitle(), QString("Wizard Selection"));
        auto* combo = dialog.findChild<QComboBox*>("Combo1");
        QStringList listed;
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        QCOMPARE(listed, (QStringList{"Merlin", "Robby"}));
        // The stored name is shown even though no file bears it.
        QCOMPARE(combo->currentText(), QString("Genie"));
        QTest::keyClicks(combo, "xyz");
        QCOMPARE(combo->currentText(), QString("Genie"));

        // "Use" with the missing one stores it again and says it cannot be loaded.
        dialog.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(GetRegText(kRegOption, "AgentName", ""), QString("Genie"));
        QCOMPARE(prompter.textsTitled("Agent Error"), QStringList{"Cannot load Genie!"});
        QVERIFY(Agent().agentOff);

        combo->setCurrentIndex(1);
        dialog.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(GetRegText(kRegOption, "AgentName", ""), QString("Robby"));
        QCOMPARE(Agent().agentCharacter, QString("Robby"));
        QVERIFY(!Agent().agentOff);
        QTRY_COMPARE_WITH_TIMEOUT(balloonText(agent),
                                  QString("Hi there! Nice to meet u. I am Robby."), 5000);
        QCOMPARE(prompter.shown().size(), 1);
    }
};

QTEST_MAIN(TestCharacterAgent)
#include "tst_characteragent.moc"
