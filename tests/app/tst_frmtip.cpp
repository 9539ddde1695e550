/*
 * Builds frmTip over a temporary folder set as the program path and an in-memory settings store,
 * writing TIPS.TXT with CRLF-ended lines. It checks which tip shows, that Next Tip stays within
 * the file, the empty and missing file cases, and when the TipOfDay switch is stored. init points
 * the settings store and program path at the fixture and removes any tips file; cleanup undoes
 * both.
 */
#include "ScriptedPrompter.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/frmTip.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The tip window: a tip from the program folder's file, the notice when it is missing, and
// the start-up switch stored on every click and at closing.
class TestFrmTip : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    MemorySettingsStore m_settings;
    std::unique_ptr<ScriptedPrompter> m_prompter;

    // Truncates, so each test sees only its own lines.
    void writeTips(const QByteArray& bytes)
    {
        QFile f(m_dir.path() + QStringLiteral("/TIPS.TXT"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private Q_SLOTS:
    void init()
    {
        SettingsStore::setInstance(&m_settings);
        SetAppPathOverride(m_dir.path());
        // Removed so a file left by an earlier test cannot reach a test that expects none.
        QFile::remove(m_dir.path() + QStringLiteral("/TIPS.TXT"));
        m_prompter = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        m_prompter.reset();
        SetAppPathOverride(QString());
        SettingsStore::setInstance(nullptr);
    }

    void oneTipAlwaysShowsThatTip()
    {
        writeTips("Press Shift+F1 for help.\r\n");
        frmTip w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Tip of the Day"));
        QCOMPARE(w.Label1->text(), QStringLiteral("Did you know..."));
        // The line ending is not part of the shown tip.
        QCOMPARE(w.lblTipText->text(), QStringLiteral("Press Shift+F1 for help."));
        for (int i = 0; i < 5; ++i) {
            w.cmdNextTip->click();
            QCOMPARE(w.lblTipText->text(), QStringLiteral("Press Shift+F1 for help."));
        }
        QVERIFY(m_prompter->shown().isEmpty()); // the character is off: nothing is said
    }

    void nextTipStaysInTheFile()
    {
        writeTips("one\r\ntwo\r\nthree\r\n");
        frmTip w;
        QSet<QString> seen;
        // 200 clicks over 3 tips: currentTip stays in 1 to 3 and all three tips are seen.
        for (int i = 0; i < 200; ++i) {
            w.cmdNextTip->click();
            QVERIFY(w.currentTip() >= 1 && w.currentTip() <= 3);
            seen << w.lblTipText->text();
        }
        QCOMPARE(seen, (QSet<QString>{"one", "two", "three"}));
    }

    void emptyFileShowsNoNotice()
    {
        // An empty file shows no text at all, unlike a missing one, which shows the notice.
        writeTips("");
        frmTip w;
        QCOMPARE(w.lblTipText->text(), QString());
        w.cmdNextTip->click();
        QCOMPARE(w.lblTipText->text(), QString());
    }

    void missingFileShowsTheNotice()
    {
        frmTip w;
        QVERIFY(w.lblTipText->text().startsWith(
            QStringLiteral("That the TIPS.TXT file was not found?")));
        QVERIFY(w.lblTipText->text().contains(QStringLiteral("Create a text file named TIPS.TXT")));
        w.cmdNextTip->click(); // does nothing
        QVERIFY(w.lblTipText->text().startsWith(QStringLiteral("That the TIPS.TXT")));
        // With the character off the notice is only shown in the window.
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void startupSwitch()
    {
        writeTips("tip\r\n");
        // Stored before the window is built, so its box starts checked.
        SetRegValue(kRegOption, QStringLiteral("TipOfDay"), 1, REG_DWORD);
        {
            frmTip w;
            QVERIFY(w.chkLoadTipsAtStartup->isChecked());
            // A click writes 0 at once and the global TipOfDayFlag follows it.
            w.chkLoadTipsAtStartup->click();
            QCOMPARE(GetRegNumber(kRegOption, QStringLiteral("TipOfDay"), -1), 0);
            QCOMPARE(TipOfDayFlag, 0);
            w.show();
            w.cmdOK->click();
            QVERIFY(!w.isVisible());
        }
        // Still 0 after OK closed the window and it was destroyed.
        QCOMPARE(GetRegNumber(kRegOption, QStringLiteral("TipOfDay"), -1), 0);
        frmTip again;
        QVERIFY(!again.chkLoadTipsAtStartup->isChecked());
        again.chkLoadTipsAtStartup->setChecked(true); // not a click: stored at closing
        again.show();
        // Escape closes the window, and closing stores the box as 1.
        QTest::keyClick(&again, Qt::Key_Escape);
        QCOMPARE(GetRegNumber(kRegOption, QStringLiteral("TipOfDay"), -1), 1);
        QCOMPARE(TipOfDayFlag, 1);
    }
};

QTEST_MAIN(TestFrmTip)
#include "tst_frmtip.moc"
