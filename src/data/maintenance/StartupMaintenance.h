#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

// The start-up's care of the database file, away from the window's thread so that the
// splash keeps drawing and says how far it is: what an unfinished restore left beside the
// file is settled (FinishInterruptedRestores, RemoveUnfinishedRestoreFiles), then the compaction of
// the database file when it is worth it (a file the engine finds damaged on the way is left as it
// was and refused), then what a file made by an older program lacks: whole cents, the column that
// keeps a running session's start day, and the search indexes. Its own connection does the work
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
