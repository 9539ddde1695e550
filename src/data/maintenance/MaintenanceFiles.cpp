/*
 * File helpers shared by the compaction, the backup and the restore, built on POSIX stat, rename
 * and open. A file is treated together with the engine's -wal, -shm and -journal files beside it
 * when it is removed, and with -wal and -shm when it is moved. ReplaceFile and FileInUse both ask
 * OpenConnectionCount, so a file a connection of ours holds is refused or reported in use.
 */
#include "data/maintenance/MaintenanceFiles.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

FileIdentity FileIdentityOf(const QString& file)
{
    FileIdentity id;
    struct stat st = {};
    // A path stat cannot read keeps the default identity (size -1), so two missing files compare
    // equal.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    // Seconds and nanoseconds in one count: 2 s and 5 ns give 2000000005.
    id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

void RemoveWithCompanions(const QString& file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    QFile::remove(file + QStringLiteral("-journal"));
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat sa = {}, sb = {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // When either stat fails, the absolute paths are compared as text, which does not follow
    // links.
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

bool FileInUse(const QString& file, const QString& database)
{
    return SameFile(file, database) || OpenConnectionCount(file) > 0;
}

void ReplaceFile(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to) && OpenConnectionCount(to) > 0)
        throw DbError(QStringLiteral("Cannot replace %1: it is in use.").arg(to));
    // The old file's log and shared index go first, so none is left beside the new file.
    QFile::remove(to + QStringLiteral("-wal"));
    QFile::remove(to + QStringLiteral("-shm"));
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbError(QStringLiteral("Cannot replace %1.").arg(QFileInfo(to).fileName()));
}

QString WithoutFullStop(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString RestoreRefusal(const QString& why)
{
    QString text = why.trimmed();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text + QStringLiteral(" The database was not restored and is as it was.");
}

bool UnreadableFile(const DbError& e)
{
    // An extended result code keeps its primary code in the low 8 bits.
    const int primary = e.code() & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool MoveWithCompanions(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    // A companion is moved only when it exists, and its rename is not checked: only the main
    // file's decides the result.
    for (const char* companion : {"-wal", "-shm"})
        if (QFileInfo::exists(from + QLatin1String(companion)))
            std::rename(QFile::encodeName(from + QLatin1String(companion)).constData(),
                        QFile::encodeName(to + QLatin1String(companion)).constData());
    return true;
}

bool WriteSyncedFile(const QString& file, const QByteArray& bytes)
{
    // O_EXCL fails on an existing file, so nothing is overwritten.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    // A short write counts as a failure, as does a failed fsync.
    const bool written =
        ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written)
        QFile::remove(file);
    // True only when the folder holding the file is synced as well.
    return written && SyncFolder(QFileInfo(file).absolutePath());
}
