#include "app/ui/StartupSequence.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/ShellRoutines.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "data/maintenance/StartCheck.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {
struct StatusSinks
{
    std::function<void(const QString&)> announce;
    std::function<void(qint64, qint64)> progress;
};

StatusSinks& sinks()
{
    static StatusSinks current;
    return current;
}

QString stageText(StartupMaintenance::Stage stage)
{
    switch (stage) {
    case StartupMaintenance::Stage::Compacting:
        return QStringLiteral("Compacting and repairing database ...");
    case StartupMaintenance::Stage::Indexing:
        return QStringLiteral("Building search indexes ...");
    default:
        return {};
    }
}
} // namespace

void StartupSequence::ReportUnreadableSettings()
{
    const QString kept = SettingsStore::instance().keptUnreadableFile();
    if (kept.isEmpty())
        return;
    AgentSay(QStringLiteral("The settings file could not be read. It is kept unchanged as %1; "
                            "the program starts with new settings.")
                 .arg(kept),
             QStringLiteral("Settings Error"), QStringLiteral("Alert"), false, true, false, true);
}

namespace {
StartCheck* g_runningCheck = nullptr;
}

bool StartupSequence::CheckDatabaseAtStart()
{
    StartCheck check(DatabaseFile(), DatabaseKey());
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&check] { check.run(); }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // Said only when the file is read whole: a file as it was left is taken at once.
    bool told = false;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&check, &told] {
        if (check.total() <= 0)
            return;
        if (!told) {
            told = true;
            announce(QStringLiteral("Checking the database file ..."));
        }
        showProgress(check.done(), check.total());
    });
    g_runningCheck = &check;
    worker->start();
    tick.start();
    if (!worker->isFinished())
        loop.exec();
    // Left early only when the program is ending.
    if (!worker->isFinished())
        check.interrupt();
    worker->wait();
    g_runningCheck = nullptr;
    tick.stop();
    showProgress(0, 0);
    if (check.interrupted()) {
        QuitFlag = true;
        return false;
    }
    if (check.refusal().refused()) {
        AgentSay(RefusalMessage(DatabaseFile(), check.refusal()), QStringLiteral("Database Error"),
                 QStringLiteral("Alert"), false, true, false, true);
        QuitFlag = true;
        return false;
    }
    // From here on the file is worked on: only the next clean end says again how it was left.
    ForgetCleanEnd();
    DatabaseAccepted = true;
    return true;
}

void StartupSequence::InterruptCheck()
{
    if (g_runningCheck)
        g_runningCheck->interrupt();
}

void StartupSequence::ignoreFailure(const std::function<void()>& statement)
{
    try {
        statement();
    } catch (const std::exception& e) {
        qWarning("start-up: %s", e.what());
    } catch (...) {
        qWarning("start-up: a step failed");
    }
}

void StartupSequence::run(const QList<StartupStep>& steps,
                          const std::function<void(const QString&)>& announce,
                          const std::function<void(qint64, qint64)>& progress)
{
    const StatusSinks before = sinks();
    sinks() = {announce, progress};
    for (const StartupStep& step : steps) {
        // A database file that must not be used ends the start-up (and the program).
        if (QuitFlag)
            break;
        if (announce)
            ignoreFailure([&] { announce(step.status); });
        if (step.work)
            ignoreFailure(step.work);
    }
    sinks() = before;
}

void StartupSequence::announce(const QString& status)
{
    if (sinks().announce)
        ignoreFailure([&] { sinks().announce(status); });
}

void StartupSequence::showProgress(qint64 done, qint64 total)
{
    if (sinks().progress)
        ignoreFailure([&] { sinks().progress(done, total); });
}

void RunDatabaseCare(StartupMaintenance::Policy policy)
{
    StartupMaintenance care(policy);
    QEventLoop loop;
    // Each stage is told here in the order the work began them, also when one was over
    // before the next look at the measures.
    std::unique_ptr<QThread> worker(QThread::create([&care, &loop] {
        care.run([&loop](StartupMaintenance::Stage stage) {
            const QString text = stageText(stage);
            if (!text.isEmpty())
                QMetaObject::invokeMethod(
                    &loop, [text] { StartupSequence::announce(text); }, Qt::QueuedConnection);
        });
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&care] {
        const StartupMaintenance::Progress p = care.progress();
        if (p.stage != StartupMaintenance::Stage::Finished)
            StartupSequence::showProgress(p.done, p.total);
    });
    worker->start();
    tick.start();
    // Until the work ends the windows go on drawing; nothing else of the program is loaded
    // yet that could use the file meanwhile.
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    tick.stop();
    QCoreApplication::sendPostedEvents(&loop, QEvent::MetaCall);
    StartupSequence::showProgress(0, 0);
    care.finish();
    if (care.databaseUnusable())
        QuitFlag = true;
}

QList<StartupStep> StartupSequence::standardSteps()
{
    return {
        {QStringLiteral("Initialize important variables ..."),
         [] {
             ignoreFailure(ReportUnreadableSettings);
             ignoreFailure([] {
                 TipOfDayFlag = GetRegNumber(kRegOption, QStringLiteral("TipOfDay"), 1) & 0xFF;
             });
             ignoreFailure([] { WindowsDir = GetCharacterDir(); });
             Agent().agentOff = true;
             ignoreFailure([] {
                 Agent().agentCharacter =
                     GetRegText(kRegOption, QStringLiteral("AgentName"), QStringLiteral("Merlin"));
             });
             ignoreFailure([] {
                 Agent().useAgent = GetRegNumber(kRegOption, QStringLiteral("AgentFlag"), 1);
             });
             // A restore asked for while the database was in use, then the database of
             // this run: a folder chosen later is used from the next start.
             ignoreFailure([] { ApplyPendingRestore(); });
             ignoreFailure([] { KeepDatabaseFolderForThisRun(); });
             // A file that is damaged, empty, not ours or cannot be written is found before
             // anything opens it to work; the program says so and stops.
             ignoreFailure([] { CheckDatabaseAtStart(); });
         }},
        {QStringLiteral("Loading server port ..."), [] { LoadServerPort(); }},
        {QStringLiteral("Cleaning up previous temporary file(s) ..."), [] { DeleteTempFiles(); }},
        // The file is compacted only when that is worth it, and only then does the status
        // line say so.
        {QStringLiteral("Checking database ..."), [] { RunDatabaseCare(); }},
        {QStringLiteral("Initialize working environment ..."),
         [] {
             ignoreFailure(LoadServerForm);
             ignoreFailure(LoadIdleTimerForm);
             ignoreFailure(LoadBalloonForm);
         }},
        {QStringLiteral("Loading completed ..."), {}},
    };
}
