#include "ScriptedPrompter.h"
#include "operators/ui/frmOpWiz.h"
#include "platform/HelpAgent.h"
#include "platform/Registry.h"
#include "platform/SettingsStore.h"
#include "platform/ui/CharacterAgent.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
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

    // The character never stands over the active window's buttons (a maximised child's
    // button rows at the bottom left, where it is sent) nor above a modal dialog.
    void keepsClearOfButtonsAndModalDialogs()
    {
        QWidget main;
        main.setGeometry(0, 0, 640, 480);
        auto* layout = new QVBoxLayout(&main);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* area = new QMdiArea;
        layout->addWidget(area);
        auto* child = new QWidget;
        auto* rows = new QVBoxLayout(child);
        rows->addStretch();
        for (const QStringList& names : {QStringList{"cmdAdd", "cmdEdit", "cmdDelete"},
                                         QStringList{"cmdFirst", "cmdPrevious"}}) {
            auto* row = new QWidget;
            auto* buttons = new QHBoxLayout(row);
            for (const QString& name : names) {
                auto* b = new QPushButton(name);
                b->setObjectName(name);
                buttons->addWidget(b);
            }
            buttons->addStretch();
            rows->addWidget(row);
        }
        area->addSubWindow(child)->showMaximized();
        // A child that is not the active one keeps its buttons to itself.
        auto* other = new QPushButton("cmdOther");
        area->addSubWindow(other)->setGeometry(0, 0, 100, 100);
        main.show();
        area->setActiveSubWindow(area->subWindowList().first());
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));

        CharacterAgent agent(m_folder);
        QVERIFY(agent.load("Merlin", main.frameGeometry()));
        AgentFigure* figure = agent.figure();
        // Where the message routines send it: the left edge, near the bottom.
        const QPoint home(main.frameGeometry().left(), main.frameGeometry().bottom() + 1 - 147);
        agent.moveTo(home);
        auto overButtons = [&] {
            for (QPushButton* b : child->findChildren<QPushButton*>())
                if (figure->frameGeometry().intersects(QRect(b->mapToGlobal(QPoint()), b->size())))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!agent.busy(), 5000);
        QVERIFY(figure->isVisible());
        QVERIFY(!overButtons());
        QCOMPARE(figure->x(), home.x()); // straight up, out of the way
        const QPoint aside = figure->pos();

        // A modal dialog where the character stands: it steps aside, its balloon too.
        QDialog dialog(&main);
        dialog.setModal(true);
        dialog.setGeometry(QRect(figure->pos() - QPoint(0, 40), QSize(300, 300)));
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(
            !figure->frameGeometry().intersects(dialog.frameGeometry()) && !overButtons(), 3000);
        QVERIFY(figure->isVisible());
        QVERIFY(agent.speak("Invalid IP address.", "Error Result", false));
        QTRY_VERIFY_WITH_TIMEOUT(agent.balloon()->isVisible(), 3000);
        QVERIFY(!agent.balloon()->frameGeometry().intersects(dialog.frameGeometry()));
        dialog.close();
        QTRY_COMPARE_WITH_TIMEOUT(figure->pos(), aside, 3000);
    }

    // The character stands whole on the screen, and off the active window's entry boxes
    // where the screen has room beside them: the place the message routines send it, at
    // the bottom left of a window low on the screen, is below the screen's edge and over
    // the boxes.
    void standsWholeOnTheScreenOffTheBoxes()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget main;
        main.setGeometry(screen.left(), screen.bottom() + 1 - 420, 560, 420);
        auto* form = new QFormLayout(&main);
        for (const char* name : {"txtName", "txtIDCard", "txtLogPass", "txtAddress"})
            form->addRow(QString::fromLatin1(name), new QLineEdit);
        form->addRow("Notes", new QTextEdit);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));

        CharacterAgent agent(m_folder);
        QVERIFY(agent.load("Merlin", main.frameGeometry()));
        AgentFigure* figure = agent.figure();
        const QPoint home(main.frameGeometry().left(), main.frameGeometry().bottom() + 1 - 147);
        agent.moveTo(home);
        QTRY_VERIFY_WITH_TIMEOUT(!agent.busy(), 5000);
        const QRect at = figure->frameGeometry();
        QVERIFY(figure->isVisible());
        QVERIFY2(screen.contains(at), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(at.x())
                                                     .arg(at.y())
                                                     .arg(at.width())
                                                     .arg(at.height())));
        for (QWidget* box : main.findChildren<QWidget*>()) {
            if (!qobject_cast<QLineEdit*>(box) && !qobject_cast<QTextEdit*>(box))
                continue;
            QVERIFY2(!at.intersects(QRect(box->mapToGlobal(QPoint()), box->size())),
                     qPrintable(box->objectName() + QLatin1String(" covered")));
        }

        // With no room beside the boxes (the window over the whole screen), it stands over
        // them, whole on the screen, rather than go.
        main.setGeometry(screen);
        agent.moveTo(QPoint(screen.left(), screen.bottom() + 1 - 147));
        QTRY_VERIFY_WITH_TIMEOUT(!agent.busy(), 5000);
        QVERIFY(figure->isVisible());
        QVERIFY(screen.contains(figure->frameGeometry()));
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
