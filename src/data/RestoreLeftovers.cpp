#include "data/RestoreLeftovers.h"

#include "data/Codecs.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/MaintenanceFiles.h"
#include "data/RestoreFromBackup.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString pendingTargetFile()
{
    return PendingRestoreFile() + QStringLiteral(".target");
}

void reportDatabaseError(const QString& text)
{
    AgentSay(text, QStringLiteral("Database Error"), QStringLiteral("Alert"), false, true, false,
             true);
}
} // namespace

QString PendingRestoreFile()
{
    return GetDataPath() + QStringLiteral("Restore.mdb");
}

QStringList RemoveUnfinishedRestoreFiles(const QString& database)
{
    const QFileInfo live(database);
    const QDir folder = live.absoluteDir();
    // The restore's copies: of the database as it was, named for keeping once the restore
    // commits; of the backup in place of a database that could not be read.
    const QStringList parts{QStringLiteral("KOV-replaced-*.mdb.part"),
                            live.fileName() + QStringLiteral(".part")};
    QStringList patterns;
    for (const QString& part : parts)
        for (const char* companion : {"", "-journal", "-wal", "-shm"})
            patterns << part + QLatin1String(companion);
    const QStringList own{live.fileName(), live.fileName() + QStringLiteral("-wal"),
                          live.fileName() + QStringLiteral("-shm"),
                          live.fileName() + QStringLiteral("-journal")};
    QStringList removed;
    for (const QString& name : folder.entryList(patterns, QDir::Files | QDir::Hidden)) {
        if (own.contains(name))
            continue; // never the database's own files, whatever the patterns match
        if (QFile::remove(folder.filePath(name)))
            removed << name;
    }
    return removed;
}

bool ApplyPendingRestore()
{
    const QString pending = PendingRestoreFile();
    if (!QFileInfo::exists(pending))
        return false;
    bool applied = false;
    try {
        QFile target(pendingTargetFile());
        const QString meant =
            target.open(QIODevice::ReadOnly) ? QString::fromUtf8(target.readAll()) : QString();
        target.close();
        // Only the database it was asked for: a database folder changed since then is left
        // alone.
        if (meant != DatabaseFile())
            throw DbError(QStringLiteral("The restore asked for %1 was not done: the database "
                                         "is now %2.")
                              .arg(meant, DatabaseFile()));
        // What was recorded since it was asked for would be replaced: only on the user's word.
        QFileInfo asked(pendingTargetFile());
        if (!asked.exists())
            asked = QFileInfo(pending);
        const QDateTime when = asked.lastModified();
        const QString question =
            QStringLiteral("A restore of the database from its backup was asked for on %1 at "
                           "%2 and has not been done. Restore the database from that backup "
                           "now? Everything recorded since then will be replaced. No keeps the "
                           "database as it is and drops the waiting restore.")
                .arg(FormatDayNumber(ToDayNumber(when.date())),
                     FormatTimeOfDay(ToTimeOfDay(when.time())));
        if (AskYesNo(question, QStringLiteral("Restore Confirmation")) == Prompter::Yes) {
            QString unfinished;
            RestoreDatabaseFrom(pending, &unfinished);
            applied = true;
            if (!unfinished.isEmpty())
                reportDatabaseError(unfinished);
        }
    } catch (const DbError& e) {
        reportDatabaseError(e.text());
    } catch (const std::exception& e) {
        reportDatabaseError(QString::fromLocal8Bit(e.what()));
    }
    RemoveWithCompanions(pending);
    QFile::remove(pendingTargetFile());
    return applied;
}
