/*
 * Checks the help-character layer through RecordedAgent, which logs every call made on it as a
 * short string and can be told to fail a load, one animation, speech or a question. Each test
 * compares the exact call sequence the message routines produce. switchOn installs the recorder as
 * Agent().agent, loads it and clears the log; cleanup turns the character off and detaches it so
 * no test leaks a live agent into the next. Other tests need no character at all: the placement
 * routine AgentSpot, the listing and finding of character files in a folder, and the parsing of
 * character files, both shipped and broken ones.
 */
#include "ScriptedPrompter.h"
#include "platform/AgentCharacter.h"
#include "platform/AgentPlacement.h"
#include "platform/HelpAgent.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Records every call the message routines make of the character.
class RecordedAgent : public HelpAgent
{
public:
    // Each entry holds the call's name and arguments, with " wait" added when the call was asked
    // to wait, so whole sequences can be compared.
    QStringList calls;
    bool loads = true;
    // Holds an animation name, or speak or ask, to make that one call fail; empty means nothing
    // fails.
    QString failOn; // a call that fails
    // Returned by ask unless ask is set to fail, in which case 0 comes back; the questions test
    // feeds 6, 7 and 2 through it.
    int answer = 6;

    // Returns loads, so loadAndFollow can fail one load and let the next succeed.
    bool load(const QString& character, const QRect&) override
    {
        calls << "load " + character;
        return loads;
    }
    bool play(const QString& animation, bool stopFirst, bool wait) override
    {
        calls << QStringLiteral("play %1%2").arg(animation, wait ? " wait" : "");
        Q_UNUSED(stopFirst)
        return failOn != animation;
    }
    bool speak(const QString& prompt, const QString& title, bool wait) override
    {
        calls << QStringLiteral("speak %1|%2%3").arg(title, prompt, wait ? " wait" : "");
        return failOn != QLatin1String("speak");
    }
    int ask(const QString& prompt, const QString& title, int buttons) override
    {
        calls << QStringLiteral("ask %1|%2|%3").arg(title, prompt).arg(buttons);
        return failOn == QLatin1String("ask") ? 0 : answer;
    }
    void stopAll() override { calls << "stop"; }
    void moveTo(const QPoint& p) override
    {
        calls << QStringLiteral("move %1,%2").arg(p.x()).arg(p.y());
    }
    void unload() override { calls << "unload"; }
};

// JSON written with single quotes, which read better in a table of cases.
QByteArray json(const char* text)
{
    // Swaps every single quote for a double one, so case text can never hold a literal single
    // quote.
    return QByteArray(text).replace('\'', '"');
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure QVERIFY marks the test failed and returns from this helper only; the calling test
    // keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestAgent : public QObject
{
    Q_OBJECT
    RecordedAgent m_agent;

    void switchOn()
    {
        // The load and move calls this makes are cleared afterward, as is failOn, so each test
        // sees only the calls it makes.
        Agent().agent = &m_agent;
        Agent().agentCharacter = QStringLiteral("Merlin");
        LoadAgent(QRect(100, 200, 800, 600));
        QVERIFY(!Agent().agentOff);
        m_agent.calls.clear();
        m_agent.failOn.clear();
    }

private Q_SLOTS:
    void cleanup()
    {
        // Off and detached, so the next test has no character unless it calls switchOn.
        Agent().agentOff = true;
        Agent().agent = nullptr;
    }

    void sayFlags_data()
    {
        QTest::addColumn<bool>("playReturn");
        QTest::addColumn<bool>("stopFirst");
        QTest::addColumn<bool>("waitSpeech");
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("plain") << false << false << false << QString() << true
                               << QStringList{"play Alert", "speak T|p"};
        // stopFirst puts a stop before everything, waitSpeech adds wait to the speech, and
        // playReturn plays the animation's return form after the speech.
        QTest::newRow("error report") << false << true << true << QString() << true
                                      << QStringList{"stop", "play Alert", "speak T|p wait"};
        QTest::newRow("with return") << true << false << false << QString() << true
                                     << QStringList{"play Alert", "speak T|p", "play Alertreturn"};
        // A failed animation ends the routine at once with false and no speech; a failed speech
        // also gives false and skips the return animation.
        QTest::newRow("animation fails")
            << true << false << false << "Alert" << false << QStringList{"play Alert"};
        QTest::newRow("speech fails") << true << false << true << "speak" << false
                                      << QStringList{"play Alert", "speak T|p wait"};
    }
    void sayFlags()
    {
        QFETCH(bool, playReturn);
        QFETCH(bool, stopFirst);
        QFETCH(bool, waitSpeech);
        QFETCH(QString, failOn);
        ScriptedPrompter prompter;
        switchOn();
        m_agent.failOn = failOn;
        QFETCH(bool, result);
        QCOMPARE(AgentSay("p", "T", "Alert", playReturn, stopFirst, waitSpeech, true), result);
        QTEST(m_agent.calls, "calls");
        QVERIFY(prompter.shown().isEmpty()); // never a box while the character is on
    }

    void playAndRest()
    {
        switchOn();
        // Stops, plays Reading and waits for it, then plays its return form.
        QVERIFY(AgentPlay("Reading", true, true, true));
        QCOMPARE(m_agent.calls, (QStringList{"stop", "play Reading wait", "play Readingreturn"}));
        m_agent.calls.clear();
        AgentRestPose();
        QCOMPARE(m_agent.calls, (QStringList{"stop", "play RestPose"}));
        m_agent.failOn = "Sad";
        QVERIFY(!AgentPlay("Sad", false, false, false));
    }

    void questions_data()
    {
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("yesNo");
        QTest::newRow("yes") << QString() << 6 << 6 << 6;
        QTest::newRow("no") << QString() << 7 << 7 << 7;
        // Cancel (2) passes through AgentAsk unchanged but AskYesNo turns it into 7; a failed
        // balloon gives 0 from AgentAsk, which AskYesNo also turns into 7.
        QTest::newRow("cancel counts as no") << QString() << 2 << 2 << 7;
        QTest::newRow("balloon failed") << "ask" << 6 << 0 << 7;
    }
    void questions()
    {
        QFETCH(QString, failOn);
        QFETCH(int, answer);
        ScriptedPrompter prompter;
        switchOn();
        m_agent.failOn = failOn;
        m_agent.answer = answer;
        QTEST(AgentAsk("q", "t", 4, "Pleased", true, true), "asked");
        QCOMPARE(m_agent.calls,
                 (QStringList{"stop", "play Pleased", "ask t|q|4", "play Pleasedreturn"}));
        m_agent.calls.clear();
        // AskYesNo asks with buttons 4 after the Pleased animation and, unlike AgentAsk, plays no
        // return animation.
        QTEST(AskYesNo("Quit the program now?", "Confirm on Exit"), "yesNo");
        QCOMPARE(m_agent.calls, (QStringList{"stop", "play Pleased",
                                             "ask Confirm on Exit|Quit the program now?|4"}));
        QVERIFY(prompter.shown().isEmpty());
    }

    void loadAndFollow()
    {
        ScriptedPrompter prompter;
        Agent().agent = &m_agent;
        Agent().agentCharacter = QStringLiteral("Robby");
        m_agent.loads = false;
        // A failed load leaves the character off and shows one Agent Error box naming it.
        LoadAgent(QRect(0, 0, 100, 100));
        QVERIFY(Agent().agentOff);
        QCOMPARE(prompter.textsTitled("Agent Error"), QStringList{"Cannot load Robby!"});
        m_agent.loads = true;
        m_agent.calls.clear();
        // At the owner's left edge, its top 2200 twips above the owner's bottom edge.
        LoadAgent(QRect(100, 200, 800, 600));
        QVERIFY(!Agent().agentOff);
        // 653 = 200 + 600 - 147: the owner's top plus its height, less 147 pixels.
        QCOMPARE(m_agent.calls, (QStringList{"load Robby", "move 100,653"}));
        m_agent.calls.clear();
        AgentFollow(QRect(30, 40, 500, 300));
        // 193 = 40 + 300 - 147, the same rule applied to the owner's new place.
        QCOMPARE(m_agent.calls, QStringList{"move 30,193"});
        Agent().agentOff = true;
        m_agent.calls.clear();
        // With the character off, following and resting make no calls at all.
        AgentFollow(QRect(30, 40, 500, 300));
        AgentRestPose();
        QVERIFY(m_agent.calls.isEmpty());
    }

    // The character's place beside what it must keep clear of.
    void placeAside_data()
    {
        QTest::addColumn<QPoint>("home");
        QTest::addColumn<QList<QRect>>("keepClear");
        QTest::addColumn<QPoint>("spot");           // (-1, -1): nowhere
        QTest::addColumn<QList<QRect>>("controls"); // kept clear of where there is room
        const QRect screen(0, 0, 1280, 1024);
        // Two bars stacked at the screen's foot, y 940 to 959 and 960 to 979.
        const QList<QRect> bars{QRect(0, 940, 1280, 20), QRect(0, 960, 1280, 20)};
        QTest::newRow("nothing in the way")
            << QPoint(0, 870) << QList<QRect>{} << QPoint(0, 870) << QList<QRect>{};
        QTest::newRow("clear beside the buttons")
            << QPoint(0, 800) << bars << QPoint(0, 800) << QList<QRect>{};
        // A figure 100 high at y 870 reaches 969 and covers both bars; 940 - 100 = 840 puts its
        // bottom just above the upper bar.
        QTest::newRow("over a bar of buttons: up above both")
            << QPoint(0, 870) << bars << QPoint(0, 840) << QList<QRect>{};
        QTest::newRow("over a dialog: to its nearest side")
            << QPoint(400, 400) << QList<QRect>{QRect(380, 300, 400, 300)} << QPoint(280, 400)
            << QList<QRect>{};
        // Above the dialog, which spans y 700 to 929, means y 600; beside it at x 300 the figure
        // would still cover the bars.
        QTest::newRow("dialog and bars: past both")
            << QPoint(0, 870) << (QList<QRect>{QRect(0, 700, 300, 230)} + bars) << QPoint(0, 600)
            << QList<QRect>{};
        // No place on the screen avoids a dialog covering all of it, so the result is empty.
        QTest::newRow("a dialog over the whole screen")
            << QPoint(0, 870) << QList<QRect>{screen} << QPoint(-1, -1) << QList<QRect>{};
        // 1024 - 100 = 924 and 1280 - 100 = 1180 pull the figure fully onto the screen.
        QTest::newRow("below the screen: up onto it")
            << QPoint(0, 980) << QList<QRect>{} << QPoint(0, 924) << QList<QRect>{};
        QTest::newRow("right of the screen: onto it")
            << QPoint(1250, 500) << QList<QRect>{} << QPoint(1180, 500) << QList<QRect>{};
        // Controls are avoided where there is room: the boxes start at y 550, so 550 - 100 = 450.
        QTest::newRow("over boxes: up above them")
            << QPoint(0, 600) << QList<QRect>{} << QPoint(0, 450)
            << QList<QRect>{QRect(0, 550, 600, 300)};
        // First onto the screen at 924, which overlaps the boxes from 880, then above them at 880
        // - 100 = 780.
        QTest::newRow("over boxes at the screen's foot: onto it, then above them")
            << QPoint(0, 980) << QList<QRect>{} << QPoint(0, 780)
            << QList<QRect>{QRect(0, 880, 300, 144)};
        // The dialog covers y 0 to 559 and the boxes y 550 to 1023, both full width, so no place
        // clears both; the dialog wins and the figure stands at 560, over the boxes.
        QTest::newRow("boxes and a dialog fill the screen: the dialog kept clear of")
            << QPoint(0, 500) << QList<QRect>{QRect(0, 0, 1280, 560)} << QPoint(0, 560)
            << QList<QRect>{QRect(0, 550, 1280, 474)};
    }

    void placeAside()
    {
        QFETCH(QPoint, home);
        QFETCH(QList<QRect>, keepClear);
        QFETCH(QPoint, spot);
        QFETCH(QList<QRect>, controls);
        const QSize figure(100, 100);
        const std::optional<QPoint> at =
            AgentSpot(home, figure, keepClear, QRect(0, 0, 1280, 1024), controls);
        QCOMPARE(at.value_or(QPoint(-1, -1)), spot);
        if (at)
            for (const QRect& r : keepClear)
                QVERIFY(!r.intersects(QRect(*at, figure)));
    }

    void goodbyeWaitsFiveSeconds()
    {
        switchOn();
        QElapsedTimer t;
        t.start();
        AgentGoodbye();
        // The goodbye speech is waited on, so at least five seconds pass before unload is called.
        QVERIFY(t.elapsed() >= 5000);
        QCOMPARE(m_agent.calls,
                 (QStringList{"stop", "play RestPose", "play Sad",
                              "speak Exit Now|I have to go now, cya! wait", "unload"}));
        QVERIFY(!Agent().agentOff); // the caller decides
    }

    void listingRules()
    {
        QTemporaryDir dir;
        write(dir.filePath("merlin.acs"), "{}");
        write(dir.filePath("ROBIN.ACS"), "{}");
        // An empty file is left out of the list, as are the text file, a file named only .acs and
        // a folder whose name ends in .acs.
        write(dir.filePath("wren.acs"), "");
        write(dir.filePath("notes.txt"), "x");
        write(dir.filePath(".acs"), "x");
        QVERIFY(QDir(dir.path()).mkdir("folder.acs"));
        write(dir.filePath("aLBus.Acs"), "{}");
        // Names come back sorted, the extension matched in any case and each name shown with a
        // capital first letter and the rest lower case: aLBus.Acs lists as Albus and ROBIN.ACS as
        // Robin. A folder that does not exist lists nothing.
        QCOMPARE(ListCharacters(dir.path()), (QStringList{"Albus", "Merlin", "Robin"}));
        QCOMPARE(ListCharacters(dir.filePath("missing")), QStringList());

        // Lookup ignores case and returns the file's path as the folder spells it.
        QCOMPARE(FindCharacterFile(dir.path(), "MERLIN"), dir.filePath("merlin.acs"));
        QCOMPARE(FindCharacterFile(dir.path(), "Robin"), dir.filePath("ROBIN.ACS"));
        // Only names the folder lists: never a path made of the setting's text.
        for (const QString& name : QStringList{"Wren", "Folder", "", "../Merlin", "merlin.acs",
                                               dir.filePath("merlin"), "Notes"})
            QVERIFY2(FindCharacterFile(dir.path(), name).isEmpty(), qPrintable(name));
    }

    void shippedCharactersHaveEveryAnimation()
    {
        // Reads the characters installed in Chars beside the test binary.
        const QString folder = QCoreApplication::applicationDirPath() + "/Chars";
        const QStringList names = ListCharacters(folder);
        QVERIFY(names.contains("Merlin"));
        QVERIFY(names.size() >= 2);
        const QStringList used = {"Alert",   "Announce",  "Acknowledge",  "Congratulate",
                                  "Decline", "Explain",   "GetAttention", "Greet",
                                  "Idle3_1", "Pleased",   "Reading",      "Sad",
                                  "Suggest", "Surprised", "Think",        "Uncertain"};
        for (const QString& name : names) {
            QString why;
            const auto character = ReadAgentCharacter(FindCharacterFile(folder, name), &why);
            QVERIFY2(character, qPrintable(name + ": " + why));
            QVERIFY(character->animation("RestPose"));
            for (const QString& a : used) {
                QVERIFY2(character->animation(a), qPrintable(name + " " + a));
                // Each used animation must come with its return form, since the routines play the
                // name plus return after it.
                QVERIFY2(character->animation(a + "return"), qPrintable(name + " " + a));
            }
        }
    }

    void badCharacterFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Each case must be refused with a reason: not JSON, no name, an unknown figure, no
        // RestPose, a bad colour, a bad pose or mouth, or a width of 5000.
        QTest::newRow("not json") << QByteArray("MS Agent character");
        QTest::newRow("no name") << json("{'figure':'wizard','animations':{'RestPose':[{}]}}");
        QTest::newRow("unknown figure")
            << json("{'name':'A','figure':'cat','animations':{'RestPose':[{}]}}");
        QTest::newRow("no rest pose")
            << json("{'name':'A','figure':'robot','animations':{'Greet':[{}]}}");
        QTest::newRow("bad colour") << json(
            "{'name':'A','figure':'robot','colors':{'hat':'#zz'},'animations':{'RestPose':[{}]}}");
        QTest::newRow("bad pose") << json(
            "{'name':'A','figure':'robot','animations':{'RestPose':[{'ms':0}]}}");
        QTest::newRow("bad mouth")
            << json("{'name':'A','figure':'robot','animations':{'RestPose':[{'mouth':'wide'}]}}");
        QTest::newRow("huge") << json(
            "{'name':'A','figure':'robot','size':[5000,10],'animations':{'RestPose':[{}]}}");
    }
    void badCharacterFiles()
    {
        QFETCH(QByteArray, text);
        QString why;
        QVERIFY(!ParseAgentCharacter(text, &why));
        QVERIFY(!why.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAgent)
#include "tst_agent.moc"
