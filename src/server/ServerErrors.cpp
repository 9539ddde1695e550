#include "ServerErrors.h"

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
} // namespace

void ReportServerError(const QString& text, bool msgBoxIfNoAgent)
{
    const QDateTime now = Clock::instance().now();
    auto& reports = lastReports();
    const auto it = reports.constFind(text);
    if (it != reports.constEnd() && it->secsTo(now) >= 0 && it->secsTo(now) < kRepeatQuietSecs)
        return;
    if (reports.size() > 200)
        reports.clear();
    reports.insert(text, now);
    // Waiting for the speech would run events inside the handler; the words stay on screen.
    NonBlockingMessages guard;
    AgentSay(text, QStringLiteral("Error Result"), QStringLiteral("Alert"), false, true, false,
             msgBoxIfNoAgent);
}

void ResetServerErrorReports()
{
    lastReports().clear();
}
