#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

// Keeps the database file small and safe: the compaction at start-up and the scheduled
// backup.

class Connection;
class StopSwitch;

// Rounds the money an older file holds as the rate arithmetic left it (0.125, 1.0999999) to
// whole cents, once per file and in one transaction, so that what is stored is what every
// window shows and adds up. Rates are left as they are; rows already in whole cents are not
// written; the file is marked done (bit 0 of its user version). Part of the compaction at
// start-up. Throws DbError; the file is then as it was.
void RoundStoredMoney(Connection& db);

// Whether a file of `pages` pages, `freePages` of them free, is worth rewriting: when at
// least a quarter of it is free. Below that the engine fills the free pages again before the
// file grows, so the file never holds much more than a third beyond its rows.
bool CompactionWorthIt(qint64 pages, qint64 freePages);

// Compacts the database file (which = 1) or the backup file (any other value) of folder
// index `index`, in place: the file is rewritten only when compacting is worth it, and a
// failed or interrupted compaction (a damaged file among them) leaves the old file as it
// was. The engine's temporary work goes to files in the data folder, not to memory. A
// Temp.mdb left in the data folder by an older run is put back as the database file when
// that file is missing, and removed only while the database file exists. False after an
// error, reported as "Compact Result".
bool CompactDatabaseFile(int which, int index);

// The start-up's care of the database file, away from the window's thread so that the
// splash keeps drawing and says how far it is: what an unfinished restore left beside the
// file goes (RemoveUnfinishedRestoreFiles), then the compaction of the database file when it
// is worth it (a file the engine finds damaged on the way is left as it was and refused),
// then what a file made by an older program lacks: whole cents, the column that keeps a
// running session's start day, and the search indexes. Its own connection does the work
// with temporary files in the data folder; when it closes, the caches and files of the
// work go with it.
class StartupMaintenance
{
public:
    enum class Stage
    {
        Checking,   // deciding what the file needs
        Compacting, // rewriting the file (done/total: bytes read and written of the work's)
        Indexing,   // building search indexes (done/total: indexes)
        Finished
    };
    struct Progress
    {
        Stage stage = Stage::Checking;
        qint64 done = 0;
        qint64 total = 0; // 0: not known
    };
    enum class Policy
    {
        WhenWorthIt, // compacts when CompactionWorthIt says so
        Always       // compacts whenever a page is free
    };

    // On the window's thread: settles a work file an older compaction left, notes the file
    // and its key, points the engine's temporary files to the data folder, and lets go of the
    // shared connection so that the work's connection is the file's only one.
    explicit StartupMaintenance(Policy policy = Policy::WhenWorthIt);
    StartupMaintenance(const StartupMaintenance&) = delete;
    StartupMaintenance& operator=(const StartupMaintenance&) = delete;

    // The work, on a thread of its own. Never throws and never speaks: failures wait for
    // finish(). `stageChanged` is called on the work's thread as each stage begins.
    void run(const std::function<void(Stage)>& stageChanged = {});
    // From any thread while run() goes on.
    Progress progress() const;
    // On the window's thread after run(): reports a damaged file ("Database Error", with how
    // to restore the last backup) or a failed compaction ("Compact Result") and hands the
    // memory the work used back to the system. False after a failure.
    bool finish();
    // Whether the compaction found the file damaged: nothing was written into it, and the
    // program must stop.
    bool databaseUnusable() const { return !m_damage.isEmpty(); }
    // Whether run() rewrote the file.
    bool compacted() const { return m_compacted; }

private:
    void setStage(Stage stage, qint64 total);

    std::function<void(Stage)> m_stageChanged;
    Policy m_policy;
    QString m_file;
    QByteArray m_key;
    QString m_settleError;
    QString m_compactError;
    QString m_damage;
    QString m_indexError;
    bool m_compacted = false;
    std::atomic<int> m_stage{int(Stage::Checking)};
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    // The compaction is measured by what the worker's thread reads and writes, as the engine
    // gives no word while it copies the file back.
    std::atomic<qint64> m_ioThread{0};
    std::atomic<qint64> m_ioStart{0};
};

// The automatic backup: when AutoBackup is 1 and BackupPeriod days have passed since
// LastBackup (or LastBackup lies in the future), starts a backup of the live database to
// Backup.mdb in the backup folder (StartBackup), compacted when that is worth it, and
// returns at once; LastBackup becomes today once the copy is in place. The first check that
// finds the backup switched on only records the day. A failure is reported ("Backup Error",
// or "Compact Result" for the copy's compaction) when the backup ends. False when it could
// not be started.
bool CheckAutoBackup();

// A consistent copy of the live database file (the online backup, under the same key) to
// `target`, written beside it first and moved into place once complete, so an older copy
// is replaced only by a whole one. On the calling thread, through the shared connection.
// Throws DbError.
void BackupDatabaseTo(const QString& target);

// How a backup made by StartBackup ended.
struct BackupOutcome
{
    bool made = false;    // the copy is in place
    bool stopped = false; // stopped before it was whole: the older backup stays
    QString error;        // why no copy was made
    QString compactError; // the copy is in place, but its compaction failed
};

// A backup of the live database to `target` made on a thread of its own, while the stations
// are answered and the windows drawn, with the status bar's progress bar: a connection of
// its own copies the file with the engine's online backup in one step over its read
// snapshot, so the stations write on meanwhile and what they write is wholly in the copy or
// wholly after it. The copy is written beside `target` and moved into place only when whole
// (and compacted first, with `compact`, when that is worth it). `finished` is called on this
// (the window's) thread when it ends, unless StopBackup ended it. One at a time: throws
// DbError when one is under way, or when `target` is the database file itself.
void StartBackup(const QString& target, bool compact,
                 std::function<void(const BackupOutcome&)> finished = {});
bool BackupRunning();
// Stops a backup under way at once and waits until its thread has let go of every file;
// the older backup stays as it was, and `finished` is not called. Nothing when none runs.
void StopBackup();
// From any thread, without waiting: the backup under way stops at its next read or write
// and ends as stopped (`finished` hears so); the older backup stays as it was.
void RequestBackupStop();

// How to put the last backup in place by hand, for a database file that cannot be used.
QString RestoreAdvice(const QString& database);

// The work file of an older compaction, in the data folder.
QString CompactionWorkFile();

// Restoring the database from a backup file.

// What a restore writes for a backup, read from the backup once, when it is checked: its
// pages, and what bringing it up to date adds (see the restore's plan).
struct BackupFigures
{
    qint64 backupPages = 0;
    qint64 backupPageSize = 0;
    qint64 checkpointFrames = 0;
    qint64 moneyPages = 0;
    qint64 columnPages = 0;
    qint64 indexFrames = 0;
    qint64 indexPages = 0;
};

// Which file a path named when it was looked at, and as it was then: a file replaced or
// written since differs.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};

// The engine's connection that checked a backup, in the read transaction its check began:
// while it lives the engine's read lock keeps any writer of the engine (ours or another
// program's) from changing the file, and what it reads is what was checked.
struct HeldBackup;

// A backup file that passed its check, as the check found it, held so until the last copy
// of it goes.
struct CheckedBackup
{
    QString file;
    FileIdentity identity;
    BackupFigures figures;
    std::shared_ptr<HeldBackup> held;
};

// Checks that a file can take the database's place: it opens with the database key and
// holds every table of the database. The backup as checked; throws DbError with the reason.
CheckedBackup CheckBackupFile(const QString& file);
// The same for the database file `database` and its key, reading the backup through the
// file layer of `stop` (null: the engine's default), which lives as long as the backup is
// held. Reads neither the settings nor the shared connection, so that it may run on a thread
// of its own.
CheckedBackup CheckBackupFile(const QString& file, const QString& database, const QByteArray& key,
                              std::shared_ptr<StopSwitch> stop = {});

// Everything that can refuse a restore from `backup`, settled while nothing is let go yet
// (the stations are served, the windows open): the backup is still the one checked, the
// disk of the database has room for the restore, and the database's write lock can be had
// (no other program holds it). Throws DbError with the reason; nothing is changed.
void SettleRestore(const CheckedBackup& backup);

// Refused while a backup of the database is being made: the restore would read the older
// backup the running one is to replace.
extern const QString kRestoreDuringBackup;

// Replaces the database by the backup's copy at once, after checking it (refused before
// that while a backup is being made). The backup is only read. The replaced database is
// kept beside it (KOV-replaced-<date>-<time>.mdb). Every connection of ours to the database
// must be closed first (the shared one is closed here); while another is open nothing is
// done. A restore the disk has no room for is refused before anything is written (the steps
// that bring an older backup up to date counted). A backup made before whole cents and the
// search's indexes gets them at once, as the start-up gives them to an older file; when
// that (or moving the restored data into the file) fails, `unfinished` receives what the
// user is to be told, with what to do. The kept file's path (empty when there was no
// database file). Throws DbError with the cause; the database file is then exactly as it
// was.
QString RestoreDatabaseFrom(const QString& backup, QString* unfinished = nullptr);
// The same from a backup checked already (off the window's thread): it is not read again
// for a check, and what is copied is what was checked (its read transaction is held to the
// restore's commit); a file written or replaced since its check is refused, before the
// restored data is committed. SettleRestore refuses first. The restore's copies stop at
// their next read or write once `stopWhen` says so (asked from the engine's file calls, on
// this thread): before the restored data is in the database's log, the database stays as
// it was and DbError is thrown; after, the database is the restored one and what is left
// waits, as `unfinished` says: moving it from the log into the file, for the close of the
// database's last connection (the program's end; after a kill, the next start); bringing an
// older backup up to date, for the next start.
QString RestoreDatabaseFrom(const CheckedBackup& backup, QString* unfinished = nullptr,
                            const std::function<bool()>& stopWhen = {});

// Start-up, before anything opens the database: what a restore ended by a kill left beside
// the database file is removed (its copies not yet whole or never put to use, all named
// "*.part" with their journals); the database file, its journal files and the copies kept of
// restores that happened stay. The names removed, for the log. Reads the folder: off the
// window's thread.
QStringList RemoveUnfinishedRestoreFiles(const QString& database);

// Whether the disk of the database has room for a restore from `backup`; throws DbError
// saying how much is missing. Asked before anything of the restore begins.
void CheckRestoreRoom(const QString& backup);
// The size of the database file, as the room of a restore is reckoned from it: read through
// the shared connection (cheap: the engine's figures). Nothing when the file is missing or
// cannot be read. Throws DbError for any other failure.
struct DatabaseSize
{
    qint64 pages = 0;
    qint64 pageSize = 0;
};
DatabaseSize CurrentDatabaseSize();
// CheckRestoreRoom over the database file `database` of size `live`; as CheckBackupFile's
// second form, for a thread of its own.
void CheckRestoreRoom(const QString& backup, const QString& database, const QByteArray& key,
                      const DatabaseSize& live, const char* layer = nullptr);
// The same for a backup checked already, from its figures: nothing is read.
void CheckRestoreRoom(const CheckedBackup& backup, const QString& database,
                      const DatabaseSize& live);
// The room, in bytes, that CheckRestoreRoom asks for on the disk of the database: the most
// the restore from `backup` holds there at once beyond what the disk holds now. Throws
// DbError.
qint64 RestoreRoomNeeded(const QString& backup);

// Start-up: a restore that an older version left waiting for the next start (Restore.mdb in
// the data folder) is done only when the user, asked with the time it was asked for, says
// Yes; either way the waiting copy goes. True when it was put in place; a failure is
// reported ("Database Error").
bool ApplyPendingRestore();
// The waiting copy, in the data folder.
QString PendingRestoreFile();
