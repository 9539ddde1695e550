/*
 * Builds the by-hand restore advice for a database file that cannot be used, and shows it.
 * RestoreAdvice picks one of four texts, by whether a backup exists in the first backup folder and
 * whether the database file exists. ReportUnusableDatabase joins the reason, a note on the file
 * and that advice into one alert.
 */
#include "data/maintenance/RestoreAdvice.h"

#include "data/Database.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

QString RestoreAdvice(const QString& database)
{
    const QString backup = GetBackupFolder(1) + kBackupFileName;
    const QFileInfo info(backup);
    const QString folder = QFileInfo(database).absolutePath();
    if (!info.isFile()) {
        // The database tool is installed beside the program.
        const auto quoted = [](const QString& path) {
            // A path with a space is put in single quotes so that it is typed as one argument;
            // e.g. /opt/my app/kov-newdb becomes '/opt/my app/kov-newdb'.
            return path.contains(QLatin1Char(' ')) ? QLatin1Char('\'') + path + QLatin1Char('\'')
                                                   : path;
        };
        const QString command =
            quoted(QCoreApplication::applicationDirPath() + QStringLiteral("/kov-newdb")) +
            QLatin1Char(' ') + quoted(QFileInfo(database).absoluteFilePath());
        const QString make =
            QStringLiteral(
                "make a new, empty database file with the command %1 (then type the "
                "supervisor's first password and press Enter), and start the program again.")
                .arg(command);
        // With no database file there is nothing to move out of the folder first.
        if (!QFileInfo::exists(database))
            return QStringLiteral("No backup was found at %1. To start with a new database, ")
                       .arg(backup) +
                   make;
        return QStringLiteral("No backup was found at %1. To start with a new database (the "
                              "records of this one are lost): move %2 and any %2-wal and %2-shm "
                              "out of %3, ")
                   .arg(backup, kDatabaseFileName, folder) +
               make;
    }
    // The backup's last change time stands for when it was made.
    const QString made = info.lastModified().toString(QStringLiteral("dd-MM-yyyy hh:mm"));
    if (!QFileInfo::exists(database))
        return QStringLiteral("To restore the last backup (%1, made %2): copy it into %3 as %4, "
                              "and start the program again.")
            .arg(backup, made, folder, kDatabaseFileName);
    return QStringLiteral("To restore the last backup (%1, made %2): move %3 and any %3-wal "
                          "and %3-shm out of %4, copy the backup into that folder as %3, and "
                          "start the program again.")
        .arg(backup, made, kDatabaseFileName, folder);
}

void ReportUnusableDatabase(const QString& database, const QString& why)
{
    // That nothing was written is said only when there is a file to say it of.
    const QString stops =
        QFileInfo::exists(database)
            ? QStringLiteral("The program stops; nothing has been written into the file.")
            : QStringLiteral("The program stops.");
    AgentSay(why + QStringLiteral("\n\n") + stops + QStringLiteral("\n\n") +
                 RestoreAdvice(database),
             QStringLiteral("Database Error"), QStringLiteral("Alert"), false, true, false, true);
}
