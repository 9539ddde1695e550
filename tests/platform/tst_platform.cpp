/*
 * Checks the platform layer against temporary folders and an in-memory store. It verifies that
 * folders, files, settings and database files it creates are owner-only while existing files keep
 * their mode, and that a replaced file is never written through a link planted beside it. It
 * checks that the Reg functions write and read typed values through whichever SettingsStore was
 * installed last. Other slots cover path splitting, temporary-file cleanup, the resource string
 * table, message boxes caught by a ScriptedPrompter while the agent is off, and form lookup by
 * object name. Each slot that installs a store sets the instance back to null before returning.
 */
#include "ScriptedPrompter.h"
#include "data/Connection.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/Registry.h"
#include "platform/ResourceStrings.h"
#include "platform/SettingsStore.h"
#include "platform/WindowRegistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// The permission bits of a file or folder.
int modeOf(const QString& path)
{
    // Value-initialised, so no field is read uninitialised when stat fails.
    struct stat st
    {
    };
    // A path that cannot be stat'ed gives -1, which never equals an expected mode, so a missing
    // file fails the comparison instead of passing by chance.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file-type bits and keeps permissions plus setuid, setgid and sticky; a
    // plain file reported as 0100644 compares as 0644.
    return int(st.st_mode & 07777);
}
} // namespace

// Each slot uses its own temporary folder or in-memory store, so slots share no files.
class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What the program makes is readable by its owner only; what was there keeps its mode.
    void foldersAndFilesMadeAreOwnerOnly()
    {
        QTemporaryDir dir;
        const QString base = dir.path();
        // The base is opened to 0755 first, so the next check can tell the folders made below it
        // from the one that was already there.
        QVERIFY(::chmod(QFile::encodeName(base).constData(), 0755) == 0);
        // One call makes every missing level; the check below shows the existing base keeps 0755
        // while a and a/b/KOV are 0700.
        QVERIFY(MakePrivateFolder(base + "/a/b/KOV/"));
        QCOMPARE(modeOf(base), 0755);
        QCOMPARE(modeOf(base + "/a"), 0700);
        QCOMPARE(modeOf(base + "/a/b/KOV"), 0700);
        QVERIFY(CreatePrivateFile(base + "/a/new.txt"));
        QCOMPARE(modeOf(base + "/a/new.txt"), 0600);
        {
            // The inner scope closes the file, so "kept" is on disk before the mode is changed and
            // the content is compared.
            QFile shared(base + "/shared.txt");
            QVERIFY(shared.open(QIODevice::WriteOnly));
            shared.write("kept");
        }
        QVERIFY(::chmod(QFile::encodeName(base + "/shared.txt").constData(), 0644) == 0);
        // Called on a file that already exists, it neither truncates the file nor narrows its 0644
        // mode.
        QVERIFY(CreatePrivateFile(base + "/shared.txt"));
        QCOMPARE(modeOf(base + "/shared.txt"), 0644);
        QFile kept(base + "/shared.txt");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));

        // The settings file and its folder, made by the first write.
        {
            // Neither config nor config/KOV exists yet; the first write has to make both folders,
            // owner-only.
            IniSettingsStore store(base + "/config/KOV/KOV.ini");
            QVERIFY(store.write("Database", "PromptDel", 1, SettingsStore::Type::Number));
            QVERIFY(store.write("Database", "DBPath1", "/data/", SettingsStore::Type::Text));
        }
        QCOMPARE(modeOf(base + "/config"), 0700);
        QCOMPARE(modeOf(base + "/config/KOV"), 0700);
        QCOMPARE(modeOf(base + "/config/KOV/KOV.ini"), 0600);
        {
            // A fresh store on the same path proves the value reached the file rather than staying
            // in memory.
            IniSettingsStore store(base + "/config/KOV/KOV.ini");
            QCOMPARE(store.read("Database", "DBPath1").toString(), QStringLiteral("/data/"));
        }
        // A settings file the café made readable to others stays so when written.
        QVERIFY(::chmod(QFile::encodeName(base + "/config/KOV/KOV.ini").constData(), 0644) == 0);
        {
            IniSettingsStore store(base + "/config/KOV/KOV.ini");
            QVERIFY(store.write("Database", "PromptUpd", 1, SettingsStore::Type::Number));
        }
        QCOMPARE(modeOf(base + "/config/KOV/KOV.ini"), 0644);

        // A database file the engine makes, and its journal files.
        {
            // The connection stays open for the checks, because the -wal and -shm files are
            // asserted to exist alongside the database while it is open.
            Connection db(base + "/a/KOV.mdb",
                          "x'2DD29CA851E7B56E4697B0E1F08507293D761A05CE4D"
                          "1B628663F411A8086D99'",
                          Connection::Mode::Create);
            // A write is needed so that the database and its two companion files exist at all.
            db.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
            QCOMPARE(modeOf(base + "/a/KOV.mdb"), 0600);
            QCOMPARE(modeOf(base + "/a/KOV.mdb-wal"), 0600);
            QCOMPARE(modeOf(base + "/a/KOV.mdb-shm"), 0600);
        }
    }

    // A file beside the settings is replaced through a temporary of its own: nothing planted
    // at a name it writes is written through, and what a killed run left does not stay.
    void replacedFileFollowsNoLink_data()
    {
        QTest::addColumn<QString>("at");   // the name planted, after the file's own
        QTest::addColumn<bool>("link");    // a link to a file elsewhere, or a plain file
        QTest::addColumn<bool>("remains"); // still there after the file was replaced
        // A link at a temporary name is left in place, but it is never written through; a plain
        // temporary left behind is removed instead, as the last two rows show.
        QTest::newRow("a link at an older run's temporary") << ".new" << true << true;
        // Here the planted name is the file itself, so the link is replaced by a real file and the
        // target keeps its content and mode.
        QTest::newRow("a link at the file's name") << "" << true << false;
        QTest::newRow("a link at a temporary's name") << ".Ab3dE5fG.new" << true << true;
        QTest::newRow("a temporary a killed run left") << ".Ab3dE5fG.new" << false << false;
        QTest::newRow("an older run's temporary") << ".new" << false << false;
    }
    void replacedFileFollowsNoLink()
    {
        QFETCH(QString, at);
        QFETCH(bool, link);
        QFETCH(bool, remains);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString file = dir.path() + "/Kept.json";
        const QString target = elsewhere.path() + "/precious.txt";
        const QString planted = file + at;
        {
            // With a link, the precious text goes to the other folder and the planted name becomes
            // the link; without one, the planted name is a plain file.
            QFile out(link ? target : planted);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("precious");
        }
        // Mode 0644 on the real file lets the test detect a chmod that followed the link.
        QVERIFY(::chmod(QFile::encodeName(link ? target : planted).constData(), 0644) == 0);
        if (link)
            QVERIFY(QFile::link(target, planted));
        // Writing twice makes the second call replace a file the first one made, not only create
        // one.
        for (const QByteArray data : {QByteArray("first"), QByteArray("second")}) {
            QVERIFY(ReplacePrivateFile(file, data));
            QVERIFY(!QFileInfo(file).isSymLink());
            QCOMPARE(modeOf(file), 0600);
            QFile in(file);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), data);
        }
        if (link) {
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("precious"));
            QCOMPARE(modeOf(target), 0644);
        }
        // Counts a dangling link as present too; when at is empty, the planted name is the file,
        // so it always exists.
        QCOMPARE(QFileInfo(planted).isSymLink() || QFileInfo::exists(planted),
                 remains || at.isEmpty());
        // Nothing but the file and what was planted is left beside it.
        const QStringList names =
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Two names when the planted one remains beside the file, one otherwise; an empty at
        // counts once, since the planted name is the file.
        QCOMPARE(names.size(), remains ? 2 : 1);
    }

    void iniStoreKeepsTextAndNumbersApart()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/KOV.ini";
        {
            IniSettingsStore store(file);
            // The Reg functions go through whichever store was installed last; the second store
            // replaces this one before the local goes out of scope.
            SettingsStore::setInstance(&store);
            QVERIFY(SetRegValue(kRegDatabase, "PromptDel", 1, REG_DWORD));
            QVERIFY(SetRegValue(kRegDatabase, "DBPath1", "/data/", REG_SZ));
            // A fractional number stored as a number reads back rounded: 6499.6 gives 6500 below.
            QVERIFY(SetRegValue(kRegScreen, "Left1", 6499.6, REG_DWORD));
            // Text that looks like a typed value stays text and reads back unchanged.
            QVERIFY(SetRegValue(kRegOption, "AgentName", "dword:7", REG_SZ));
            // An empty text is a stored value, so reading it gives an empty string, not the
            // default.
            QVERIFY(SetRegValue(kRegOption, "Empty", "", REG_SZ));
            // Any type other than text or number returns success but stores nothing, so reading
            // gives "def".
            QVERIFY(SetRegValue(kRegOption, "Other", "x", 2)); // another type writes nothing
            // Text that is not a number is refused for a number type; Top1 is left unset and reads
            // as the default 1000.
            QVERIFY(!SetRegValue(kRegScreen, "Top1", "abc", REG_DWORD));
        }
        IniSettingsStore again(file);
        SettingsStore::setInstance(&again);
        // Numbers come back typed as Int and text as QString, whatever the ini file holds.
        QCOMPARE(GetRegValue(kRegDatabase, "PromptDel", 0).typeId(), QMetaType::Int);
        QCOMPARE(GetRegValue(kRegDatabase, "PromptDel", 0).toInt(), 1);
        QCOMPARE(GetRegValue(kRegDatabase, "DBPath1", " ").typeId(), QMetaType::QString);
        QCOMPARE(GetRegValue(kRegDatabase, "DBPath1", " ").toString(), QStringLiteral("/data/"));
        QCOMPARE(GetRegNumber(kRegScreen, "Left1", 1000), 6500);
        QCOMPARE(GetRegText(kRegOption, "AgentName", "Merlin"), QStringLiteral("dword:7"));
        QCOMPARE(GetRegValue(kRegOption, "Empty", "def").toString(), QString());
        QCOMPARE(GetRegValue(kRegOption, "Other", "def").toString(), QStringLiteral("def"));
        QCOMPARE(GetRegNumber(kRegScreen, "Top1", 1000), 1000);
        QCOMPARE(GetRegNumber(kRegScreen, "Missing", 77), 77);
        SettingsStore::setInstance(nullptr);
    }

    void readingNeedsNoWriteAccess()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/KOV.ini";
        {
            IniSettingsStore store(file);
            QVERIFY(store.write("Database", "AutoBackup", 1, SettingsStore::Type::Number));
        }
        // Owner read only, no write bit: opening and reading must not need write access.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser);
        IniSettingsStore ro(file);
        SettingsStore::setInstance(&ro);
        QCOMPARE(GetRegNumber(kRegDatabase, "AutoBackup", 0), 1);
        SettingsStore::setInstance(nullptr);
    }

    void textStopsAtNul()
    {
        MemorySettingsStore store;
        SettingsStore::setInstance(&store);
        // The embedded NUL is stored as is; the reader cuts the text there, so "Mer\0lin" reads as
        // "Mer".
        store.write("Option", "AgentName", QString(QString("Mer") + QChar(0) + "lin"),
                    SettingsStore::Type::Text);
        QCOMPARE(GetRegText(kRegOption, "AgentName", ""), QStringLiteral("Mer"));
        SettingsStore::setInstance(nullptr);
    }

    void pathParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        // The name is what follows the last separator, and the folder keeps that separator;
        // backslash and slash both count.
        QTest::newRow("windows path") << "C:\\Data\\KOV.mdb"
                                      << "KOV.mdb"
                                      << "C:\\Data\\";
        QTest::newRow("posix path") << "/srv/kov/KOV.mdb"
                                    << "KOV.mdb"
                                    << "/srv/kov/";
        // Without a separator the whole string counts as the folder and the name is empty.
        QTest::newRow("no separator") << "KOV.mdb"
                                      << ""
                                      << "KOV.mdb";
        QTest::newRow("ends in separator") << "C:\\Data\\"
                                           << ""
                                           << "C:\\Data\\";
    }
    void pathParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QCOMPARE(ExtractFileName(path), name);
        QCOMPARE(ExtractFolder(path), folder);
    }

    void tempFilesAndShortPaths()
    {
        QTemporaryDir dir;
        // Points the data path at the temporary folder, so the cleanup only touches files made
        // here.
        SetDataPathOverride(dir.path());
        for (const char* n : {"a.tmp", "b.tmp", "KOV.mdb"}) {
            QFile f(dir.path() + "/" + n);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        DeleteTempFiles();
        // Both .tmp files go; KOV.mdb stays.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"KOV.mdb"});
        DeleteTempFiles(); // nothing to do, nothing said
        // A path that does not exist gives an empty string; an existing one comes back unchanged.
        QCOMPARE(GetShortPath(dir.path() + "/missing"), QString());
        QCOMPARE(GetShortPath(dir.path() + "/KOV.mdb"), dir.path() + "/KOV.mdb");
        QVERIFY(GetDataPath().endsWith('/'));
        // An empty string clears the override, so no later slot uses the deleted folder.
        SetDataPathOverride(QString());
        // Only some codes have text; 1 and 33 give an empty string.
        QCOMPARE(ShellErrorText(2), QStringLiteral("The specified file was not found."));
        QCOMPARE(ShellErrorText(1), QString());
        QCOMPARE(ShellErrorText(33), QString());
    }

    void stringTable()
    {
        // Ampersands stay as written, so a doubled && in 1072 stays doubled.
        QCOMPARE(LoadResString(1000).value(), QStringLiteral("&File"));
        QCOMPARE(LoadResString(1024).value(), QStringLiteral("&About "));
        QCOMPARE(LoadResString(1072).value(), QStringLiteral("&Online && Offline List"));
        QCOMPARE(LoadResString(1098).value(), QStringLiteral("Stay"));
        // Ids without an entry give an empty result, not an empty string.
        QVERIFY(!LoadResString(1023));
        QVERIFY(!LoadResString(20));
    }

    void messagesWithTheAgentOff()
    {
        ScriptedPrompter p;
        QVERIFY(Agent().agentOff);
        // With the last flag false and the agent off, nothing is shown and the call returns false.
        QVERIFY(!AgentSay("silent", "T", "Alert", false, true, true, false));
        QVERIFY(p.shown().isEmpty());
        QVERIFY(!AgentSay("shown", "Some Error", "Alert", false, true, true, true));
        QCOMPARE(p.titles(), QStringList{"Some Error"});
        QCOMPARE(p.shown().last().icon, Prompter::Icon::Exclamation);
        // Without the character every message box carries the exclamation icon, finished
        // work too.
        for (const char* done : {"Job Done", "Database Result", "Setting Information"}) {
            AgentSay("The selected record is deleted.", done, "Announce", false, false, false,
                     true);
            QCOMPARE(p.shown().last().title, QString::fromLatin1(done));
            QCOMPARE(p.shown().last().icon, Prompter::Icon::Exclamation);
        }
        AgentSay("The starting date is larger than the ending date.", "Date Error", "Alert", false,
                 false, false, true);
        QCOMPARE(p.shown().last().icon, Prompter::Icon::Exclamation);
        p.clear();
        // With the agent off, asking shows nothing and answers 0.
        QCOMPARE(AgentAsk("q", "t", 4, "Pleased", false, true), 0);
        QVERIFY(p.shown().isEmpty());
        p.answer(Prompter::Yes);
        // The scripted Yes maps to 6; once the script is used up the prompter answers No, which
        // maps to 7.
        QCOMPARE(AskYesNo("Quit the program now?", "Confirm on Exit"), 6);
        QCOMPARE(AskYesNo("Quit the program now?", "Confirm on Exit"), 7); // script ran out: No
        p.clear();
        {
            // While the guard lives, boxes are recorded as non-blocking.
            NonBlockingMessages guard;
            ShowErrorResult("socket failure");
        }
        QCOMPARE(p.shown().size(), 1);
        QVERIFY(!p.shown().first().blocking);
        QCOMPARE(p.shown().first().title, QStringLiteral("Error Result"));
        p.clear();
        ShowSilentErrorResult("quiet");
        QVERIFY(p.shown().isEmpty());
        // Loading fails here, which shows one Agent Error box and leaves the agent off.
        LoadAgent(QRect(0, 0, 100, 100)); // no character available here
        QCOMPARE(p.titles(), QStringList{"Agent Error"});
        QVERIFY(Agent().agentOff);
    }

    void formsByName()
    {
        QObject a, b;
        a.setObjectName("frmComList");
        WindowRegistry::add(&a);
        WindowRegistry::add(&b);
        // Names match ignoring case and surrounding spaces; the unnamed object b never matches.
        QVERIFY(IsFormLoaded("  FRMCOMLIST "));
        QVERIFY(!IsFormLoaded("frmBook"));
        // Once removed, an object is no longer found, even under its own name.
        WindowRegistry::remove(&a);
        QVERIFY(!IsFormLoaded("frmComList"));
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
