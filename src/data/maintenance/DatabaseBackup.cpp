#include "data/maintenance/DatabaseBackup.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/maintenance/Compaction.h"
#include "data/maintenance/DatabaseCopy.h"
#include "data/maintenance/MaintenanceFiles.h"
#include "data/maintenance/StopSwitch.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/Progress.h"
#include "platform/Registry.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {
const QString kBackupFailure = QStringLiteral("The backup could not be written: %1");

// One backup, run on a thread of its own: a connection of its own reads the database in one
// step of the online backup, so its read snapshot holds for the whole copy while the
// stations write on in the log.
class BackupJob
{
public:
    BackupJob(const QString& target, bool compact)
        : m_database(DatabaseFile()), m_key(DatabaseKey()), m_target(target), m_compact(compact)
    {
    }

    void run()
    {
        try {
            Connection source(m_database, m_key);
            if (m_switch.stopped())
                throw DbError(QStringLiteral("stopped"));
            const qint64 bytes = source.scalar(QStringLiteral("PRAGMA page_count")).toLongLong() *
                                 source.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
            m_total = bytes;
            CopyWork work;
            work.key = m_key;
            work.layer = m_switch.layer();
            if (m_compact)
                work.finishing = [this](Connection& copy) {
                    // A copy that cannot be compacted is still a whole backup.
                    try {
                        CompactWith(copy, m_key, false, [this](qint64 more) { m_total += more; });
                    } catch (const DbError& e) {
                        if (m_switch.stopped())
                            throw;
                        m_outcome.compactError = e.text();
                    }
                };
            CopyDatabase(source, m_target, kBackupFailure, work);
            m_outcome.made = true;
        } catch (const DbError& e) {
            if (m_switch.stopped())
                m_outcome.stopped = true;
            else
                m_outcome.error = e.text();
        } catch (const std::exception& e) {
            m_outcome.error = QString::fromLocal8Bit(e.what());
        }
    }

    void stop() { m_switch.stop(); }
    int percent() const
    {
        const qint64 total = m_total;
        return total > 0 ? int(std::min<qint64>(99, m_switch.bytes() * 100 / total)) : 0;
    }
    const BackupOutcome& outcome() const { return m_outcome; }

private:
    QString m_database;
    QByteArray m_key;
    QString m_target;
    bool m_compact;
    StopSwitch m_switch;
    std::atomic<qint64> m_total{0};
    BackupOutcome m_outcome;
};

// The backup under way, on the window's thread.
struct RunningBackup
{
    std::shared_ptr<BackupJob> job;
    std::unique_ptr<QThread> thread;
    std::unique_ptr<QTimer> tick; // the bar; also the context of the end's call
    std::unique_ptr<ProgressScope> bar;
    std::function<void(const BackupOutcome&)> finished;
};

std::unique_ptr<RunningBackup>& runningBackup()
{
    static std::unique_ptr<RunningBackup> running;
    return running;
}

// The job a stop may be asked of, from any thread.
struct StoppableBackup
{
    std::mutex mutex;
    std::shared_ptr<BackupJob> job;
};

StoppableBackup& stoppableBackup()
{
    static StoppableBackup current;
    return current;
}

void setStoppableBackup(std::shared_ptr<BackupJob> job)
{
    std::lock_guard lock(stoppableBackup().mutex);
    stoppableBackup().job = std::move(job);
}

// The backup under way ends here: its thread has let go of every file, and the bar goes.
std::unique_ptr<RunningBackup> takeRunningBackup()
{
    std::unique_ptr<RunningBackup> run = std::move(runningBackup());
    if (run) {
        run->thread->wait();
        setStoppableBackup(nullptr);
        run->bar->finish();
        // Its end may be the timer's own call.
        QTimer* tick = run->tick.release();
        tick->stop();
        tick->deleteLater();
    }
    return run;
}

void refuseBackupOntoDatabase(const QString& target)
{
    if (FileInUse(target, DatabaseFile()))
        throw DbError(QStringLiteral("The backup cannot be written to %1: it is the database "
                                     "file itself.")
                          .arg(target));
}
} // namespace

void BackupDatabaseTo(const QString& target)
{
    refuseBackupOntoDatabase(target);
    // The stations' writes meanwhile land either wholly before or wholly after the copy.
    CopyDatabase(SharedConnection(), target, kBackupFailure);
}

void StartBackup(const QString& target, bool compact,
                 std::function<void(const BackupOutcome&)> finished)
{
    if (runningBackup())
        throw DbError(QStringLiteral("A backup of the database is being made already; try again "
                                     "when it has finished."));
    refuseBackupOntoDatabase(target);
    // Set while no other thread works with the engine's temporary files.
    PointTemporaryFilesTo(GetDataPath());
    auto run = std::make_unique<RunningBackup>();
    run->job = std::make_shared<BackupJob>(target, compact);
    run->finished = std::move(finished);
    run->bar = std::make_unique<ProgressScope>(QStringLiteral("Backing up"));
    run->tick = std::make_unique<QTimer>();
    run->tick->setInterval(100);
    BackupJob* job = run->job.get();
    QObject::connect(run->tick.get(), &QTimer::timeout, [job] {
        if (auto& r = runningBackup())
            r->bar->set(job->percent());
    });
    run->thread.reset(QThread::create([keep = run->job] { keep->run(); }));
    QObject::connect(run->thread.get(), &QThread::finished, run->tick.get(), [job] {
        // Not when StopBackup has ended it already.
        if (!runningBackup() || runningBackup()->job.get() != job)
            return;
        std::unique_ptr<RunningBackup> ended = takeRunningBackup();
        if (ended->finished)
            ended->finished(job->outcome());
    });
    setStoppableBackup(run->job);
    run->tick->start();
    run->thread->start();
    runningBackup() = std::move(run);
}

bool BackupRunning()
{
    return bool(runningBackup());
}

void RequestBackupStop()
{
    std::lock_guard lock(stoppableBackup().mutex);
    if (stoppableBackup().job)
        stoppableBackup().job->stop();
}

void StopBackup()
{
    RequestBackupStop();
    takeRunningBackup();
}

bool CheckAutoBackup()
{
    try {
        if (GetRegNumber(kRegDatabase, QStringLiteral("AutoBackup"), 0) != 1)
            return true;
        const int today = ToDayNumber(Clock::instance().now().date());
        const int period = GetRegNumber(kRegDatabase, QStringLiteral("BackupPeriod"), 30);
        int last = GetRegNumber(kRegDatabase, QStringLiteral("LastBackup"), 0);
        if (last == 0) {
            SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), today, REG_DWORD);
            last = today;
        }
        // A last backup in the future (a clock set back) counts as due.
        if (last <= today && today - last < period)
            return true;
        // The copy goes on while the stations are answered and the operator logs in; a
        // backup stopped by the program's end is made again at the next start.
        StartBackup(GetBackupFolder(1) + kBackupFileName, true, [today](const BackupOutcome& o) {
            if (o.made)
                SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), today, REG_DWORD);
            if (!o.error.isEmpty())
                AgentSay(o.error, QStringLiteral("Backup Error"), QStringLiteral("Alert"), false,
                         true, false, true);
            else if (!o.compactError.isEmpty())
                ReportCompact(o.compactError);
        });
        return true;
    } catch (const DbError& e) {
        AgentSay(e.text(), QStringLiteral("Backup Error"), QStringLiteral("Alert"), false, true,
                 false, true);
    } catch (const std::exception& e) {
        AgentSay(QString::fromLocal8Bit(e.what()), QStringLiteral("Backup Error"),
                 QStringLiteral("Alert"), false, true, false, true);
    }
    return false;
}
