#include "data/maintenance/RestoreLeftovers.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/maintenance/MaintenanceFiles.h"
#include "data/maintenance/RestoreFromBackup.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace {
QString pendingTargetFile()
{
    return PendingRestoreFile() + QStringLiteral(".target");
}

// What a restore about to commit leaves beside the copy kept of the database.
const QString kMarkEnd = QStringLiteral(".restoring");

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

namespace {
// Whether the restore that left `mark` committed into `database`: the engine's copy of the
// backup changes the database's schema version, and the mark holds the one it had before.
// The mark is on the disk before the restore writes a page, so one without its bytes (none,
// or zeros where its sync never came) is of a restore that wrote nothing. Empty `unknown`
// when it could be told, else why not.
bool restoreCommitted(const QString& mark, const QString& database, const QByteArray& key,
                      QString& unknown)
{
    QFile file(mark);
    QByteArray written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    written = written.replace('\0', QByteArray()).trimmed();
    const bool read = file.error() == QFileDevice::NoError;
    if (read && written.isEmpty())
        return false;
    bool number = false;
    const qint64 before = written.toLongLong(&number);
    if (!read || !number) {
        unknown = QStringLiteral("its mark could not be read");
        return false;
    }
    try {
        Connection db(database, key, Connection::Mode::ReadOnly);
        return db.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong() != before;
    } catch (const DbError& e) {
        unknown = WithoutFullStop(e.text());
        return false;
    }
}

QString keptLine(const QString& name)
{
    return QStringLiteral("kept %1: the database as the restore under way when the program was "
                          "ended replaced it")
        .arg(name);
}
} // namespace

QStringList FinishInterruptedRestores(const QString& database, const QByteArray& key)
{
    const QDir folder = QFileInfo(database).absoluteDir();
    QStringList done;
    for (const QString& markName : folder.entryList(
             {QStringLiteral("KOV-replaced-*.mdb") + kMarkEnd}, QDir::Files | QDir::Hidden)) {
        const QString mark = folder.filePath(markName);
        const QString kept = mark.left(mark.size() - kMarkEnd.size());
        const QString part = kept + QStringLiteral(".part");
        const QString name = QFileInfo(kept).fileName();
        if (!QFileInfo::exists(part)) {
            // The copy is named only once the restore has committed: a kill after the naming
            // left the mark beside it. A mark alone is what a refused restore was removing.
            done << (QFileInfo::exists(kept)
                         ? keptLine(name)
                         : QStringLiteral("removed %1: the mark of a restore under way when the "
                                          "program was ended, which left no copy of the "
                                          "database")
                               .arg(markName));
        } else {
            QString unknown;
            const bool committed = restoreCommitted(mark, database, key, unknown);
            if (unknown.isEmpty() && !committed) {
                RemoveWithCompanions(part);
                done << QStringLiteral("removed %1.part: the restore under way when the program "
                                       "was ended had not replaced the database, which is as it "
                                       "was before it")
                            .arg(name);
            } else if (!MoveWithCompanions(part, kept)) {
                done << QStringLiteral("%1.part could not be named %1 (%2); it is left as it is")
                            .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
                continue; // the mark stays for the next start
            } else if (unknown.isEmpty()) {
                done << keptLine(name);
            } else {
                done << QStringLiteral("kept %1: the database as it was before a restore that "
                                       "was under way when the program was ended; whether the "
                                       "restore replaced it could not be told (%2)")
                            .arg(name, unknown);
            }
        }
        QFile::remove(mark);
    }
    if (!done.isEmpty())
        SyncFolder(folder.absolutePath());
    return done;
}

QStringList RemoveUnfinishedRestoreFiles(const QString& database)
{
    const QFileInfo live(database);
    const QDir folder = live.absoluteDir();
    // The restore's copies: of the database as it was, named for keeping once the restore
    // commits (one with a restore's mark beside it is FinishInterruptedRestores' to settle);
    // of the backup in place of a database that could not be read; of a backup read in a
    // private copy.
    const QStringList parts{QStringLiteral("KOV-replaced-*.mdb.part"),
                            live.fileName() + QStringLiteral(".part"),
                            QStringLiteral("KOV-backup-*.mdb.part")};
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
        if (const qsizetype part = name.lastIndexOf(QLatin1String(".mdb.part"));
            part > 0 && QFileInfo::exists(folder.filePath(name.left(part + 4) + kMarkEnd)))
            continue;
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
