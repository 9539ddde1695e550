#pragma once

#include "data/maintenance/DatabaseMaintenance.h"

#include <QList>
#include <QString>
#include <functional>

// The start-up steps that the splash announces one by one. Each step's statements ignore
// their own failures, and no step stops the ones after it.
struct StartupStep
{
    QString status; // the text of the splash's status line
    std::function<void()> work;
};

class StartupSequence
{
public:
    // The six steps of the program: variables, server port, temporary files, compaction,
    // the service windows, completion.
    static QList<StartupStep> standardSteps();

    // Runs the steps in order; announce() gets each status text before its work runs, and
    // what a step's work says meanwhile (announce, showProgress) goes to the two callbacks.
    // A step that sets QuitFlag (a database file that must not be used) ends the run.
    static void run(const QList<StartupStep>& steps,
                    const std::function<void(const QString&)>& announce,
                    const std::function<void(qint64 done, qint64 total)>& progress = {});

    // For a step's work that takes long: a new status text, and how far it has come
    // (total 0: nothing to measure). Outside run() they do nothing.
    static void announce(const QString& status);
    static void showProgress(qint64 done, qint64 total);

    // Tells the user when the settings file could not be read and was kept aside.
    static void ReportUnreadableSettings();

    // The database file of this run, before anything works on it: a file as the last clean
    // end left it is taken as it is; any other is read whole by the engine's quick check on a
    // thread of its own while the splash goes on drawing and shows how far it is. When the
    // file cannot be used the user has been told why and QuitFlag is set.
    static bool CheckDatabaseAtStart();
    // Ends a check under way (the program is ending): the start-up goes no further.
    static void InterruptCheck();

    // Runs one statement, swallowing whatever it throws.
    static void ignoreFailure(const std::function<void()>& statement);
};

// The start-up's care of the database file (compaction when worth it, search indexes a file
// lacks) on a thread of its own, while this thread keeps the windows drawn and tells the
// splash what is being done and how far it is. Returns once the work has ended.
void RunDatabaseCare(StartupMaintenance::Policy policy = StartupMaintenance::Policy::WhenWorthIt);
