#include "server/ServerErrors.h"

#include "platform/Clock.h"
#include "platform/HelpAgent.h"

#include <QDateTime>
#include <QHash>

namespace {
constexpr qint64 kRepeatQuietSecs = 60;

QHash<QString, QDateTime>& lastReports()
{
    static QHash<QString, QDateTime> reports;
    return reports;
}

// True when the same report was made within the last minute.
bool repeated(const QString& text)
{
    const QDateTime now = Clock::live().now();
    auto& reports = lastReports();
    const auto it = reports.constFind(text);
    if (it != reports.constEnd() && it->secsTo(now) >= 0 && it->secsTo(now) < kRepeatQuietSecs)
        return true;
    if (reports.size() > 200)
        reports.clear();
    reports.insert(text, now);
    return false;
}
} // namespace

void ReportServerError(const QString& text, bool msgBoxIfNoAgent)
{
    // Inside socket and timer events the report must not wait: a message box becomes a
    // notice, the speech is not waited for, and a failure that repeats on every frame is
    // told once a minute. A command of the counter's own windows reports as any command.
    const bool inEvent = NonBlockingMessages::active();
    if (inEvent && repeated(text))
        return;
    AgentSay(text, QStringLiteral("Error Result"), QStringLiteral("Alert"), false, true, !inEvent,
             msgBoxIfNoAgent);
}

void ResetServerErrorReports()
{
    lastReports().clear();
}
