#include "app/ui/StartupSequence.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/ShellRoutines.h"
#include "data/Database.h"
#include "data/DatabaseMaintenance.h"
#include "data/Schema.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SettingsStore.h"

#include <QLoggingCategory>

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

bool StartupSequence::CheckDatabaseAtStart(IntegrityCheck depth)
{
    if (CheckDatabaseIntegrity(depth))
        return true;
    QuitFlag = true;
    return false;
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
                          const std::function<void(const QString&)>& announce)
{
    for (const StartupStep& step : steps) {
        // A database file that must not be used ends the start-up (and the program).
        if (QuitFlag)
            return;
        if (announce)
            ignoreFailure([&] { announce(step.status); });
        if (step.work)
            ignoreFailure(step.work);
    }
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
             // A file that is damaged, empty or not ours is found before anything opens it
             // to work; the program says so and stops.
             ignoreFailure([] { CheckDatabaseAtStart(IntegrityCheck::Quick); });
         }},
        {QStringLiteral("Loading server port ..."), [] { LoadServerPort(); }},
        {QStringLiteral("Cleaning up previous temporary file(s) ..."), [] { DeleteTempFiles(); }},
        {QStringLiteral("Compacting and repairing database ..."),
         [] {
             // The full check, before the compaction rewrites the file.
             if (!CheckDatabaseAtStart(IntegrityCheck::BeforeCompaction))
                 return;
             ignoreFailure([] { CompactDatabaseFile(1, 1); });
             // Files made before the search's indexes existed get them once, here.
             ignoreFailure([] { AddSearchIndexes(SharedConnection()); });
         }},
        {QStringLiteral("Initialize working environment ..."),
         [] {
             ignoreFailure(LoadServerForm);
             ignoreFailure(LoadIdleTimerForm);
             ignoreFailure(LoadBalloonForm);
         }},
        {QStringLiteral("Loading completed ..."), {}},
    };
}
