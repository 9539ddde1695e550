#pragma once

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

    // Runs the steps in order; announce() gets each status text before its work runs.
    static void run(const QList<StartupStep>& steps,
                    const std::function<void(const QString&)>& announce);

    // Runs one statement, swallowing whatever it throws.
    static void ignoreFailure(const std::function<void()>& statement);
};
