#include "server/BatchRun.h"

#include "data/Connection.h"
#include "data/Statement.h"
#include "server/StationServer.h"

#include <QFile>
#include <QRegularExpression>

QStringList ReadRunList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLocal8Bit(file.readAll());
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // The end of the last line is not a line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList ReadBatchTargets(Connection& db, const QString& allText)
{
    QStringList targets{allText};
    Statement& st = db.cached(QStringLiteral("SELECT IPAddr FROM Computer ORDER BY IPAddr"));
    while (st.step()) {
        const QString ip = st.value(0).toString().trimmed();
        if (!ip.isEmpty())
            targets << ip;
    }
    st.reset();
    return targets;
}

QString RunBatchParam(const QString& command, const QString& word)
{
    return command.trimmed() + QLatin1Char('%') + word.trimmed();
}

QString RunBatch(StationServer* server, const QString& target, const QString& command,
                 const QString& word)
{
    const QString t = target.trimmed(), c = command.trimmed(), w = word.trimmed();
    if (t.isEmpty() || c.isEmpty() || w.isEmpty())
        return QStringLiteral("Input cannot be blank.");
    // The station splits the message on "%": a "%" in the command would change the word
    // that says what the station does afterwards.
    if (c.contains(QLatin1Char('%')))
        return QStringLiteral("A batch command cannot contain \"%\".");
    const bool all = t.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0;
    if (all) {
        bool any = false;
        for (int i = 1; server && i <= server->connectionCount() && !any; ++i)
            any = server->isConnected(i);
        if (!any)
            return QStringLiteral("No computer is connected: the command was not sent.");
    } else if (!server || !server->ChkExistIP(t)) {
        return QStringLiteral("Computer %1 is not connected: the command was not sent.").arg(t);
    }
    server->AskRemote(all ? QStringLiteral("ALL") : t, QStringLiteral("RUNBAT"),
                      RunBatchParam(c, w));
    return {};
}
