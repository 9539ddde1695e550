/*
 * Reads and replaces small JSON list files. readWhole takes the bytes without following links or
 * blocking on special files, and read parses them and hands each list item to the caller. Any
 * reason to distrust the file sends it to setAside, which renames it under a dated name and logs
 * why. The logged lines are also kept in a process-wide list, capped at kMaxNotices, until
 * takeNotices hands them over and empties it. write replaces the whole file, or removes it when
 * the list is empty.
 */
#include "data/KeptFile.h"

#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// Lines said about files moved aside and not yet taken by a log.
constexpr int kMaxNotices = 16;

QStringList& notices()
{
    // One list for the whole process, built on first use; setAside appends to it and takeNotices
    // swaps it out.
    static QStringList lines;
    return lines;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads the whole file at `path`, when it is a plain file of at most `maxBytes`; never through
// a link, never waiting on a pipe. Why it could not, or nothing; `exists` tells whether there
// was anything at the name.
QString readWhole(const QString& path, qint64 maxBytes, QByteArray& data, bool& exists)
{
    data.clear();
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    // lstat rather than stat, so a link at the name is reported instead of followed. A missing
    // name or a missing parent folder (ENOENT, ENOTDIR) counts as no file at all. Any other
    // failure counts as a file that cannot be read.
    if (::lstat(name.constData(), &st) != 0) {
        exists = errno != ENOENT && errno != ENOTDIR;
        return exists ? errorText(errno) : QString();
    }
    exists = true;
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a link in its place");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder in its place");
    // O_NOFOLLOW refuses a link put in place after the lstat, and O_NONBLOCK keeps open from
    // waiting on a pipe. The fstat below then checks what was actually opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errorText(errno);
    QString why;
    if (::fstat(fd, &st) != 0) {
        why = errorText(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("not a file");
    } else if (st.st_size > maxBytes) {
        why = QStringLiteral("%1 bytes, more than the %2 this program writes into it")
                  .arg(qint64(st.st_size))
                  .arg(maxBytes);
    } else {
        // At most one byte past the bound, to tell a file that grew meanwhile.
        data.resize(qsizetype(st.st_size) + 1);
        qsizetype got = 0;
        // Reads until the buffer is full or the file ends, retrying after EINTR. With maxBytes
        // 4096 and a size of 4096, the buffer is 4097 bytes; reading a 4097th byte makes got
        // exceed the bound, and the file is refused.
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                why = errorText(errno);
            if (n <= 0)
                break;
            got += n;
            if (got > maxBytes) {
                why = QStringLiteral("more than the %1 bytes this program writes into it")
                          .arg(maxBytes);
                break;
            }
        }
        // Drops the spare byte when the file ended where fstat said it would.
        data.truncate(got);
    }
    ::close(fd);
    // Whenever there is a reason, the caller gets no bytes at all, never part of a file.
    if (!why.isEmpty())
        data.clear();
    return why;
}
} // namespace

KeptFile::KeptFile(QString path, QString listName, qint64 maxBytes, Texts texts)
    : m_path(std::move(path)), m_listName(std::move(listName)), m_maxBytes(maxBytes),
      m_texts(std::move(texts))
{
}

bool KeptFile::read(const std::function<QString(const QJsonValue&)>& take, bool* movedAside) const
{
    if (movedAside)
        *movedAside = false;
    QByteArray data;
    bool exists = false;
    QString why = readWhole(m_path, m_maxBytes, data, exists);
    // No file is not a failure: nothing is taken and nothing is moved.
    if (!exists)
        return true;
    if (why.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
        const QJsonValue list = doc.object().value(m_listName);
        // On a parse error, or with no list under m_listName, list is not an array, so no item is
        // handed over below.
        if (error.error != QJsonParseError::NoError)
            why = error.errorString();
        else if (!doc.isObject() || !list.isArray())
            why = QStringLiteral("no list of %1").arg(m_listName);
        // Each item's reason replaces the one before, so the last bad item names the reason. Items
        // before and after it are still handed to take, even when the file is moved aside
        // afterwards.
        for (const QJsonValue& item : list.toArray())
            if (QString itemWhy = take(item); !itemWhy.isEmpty())
                why = std::move(itemWhy);
    }
    if (why.isEmpty())
        return true;
    // From here on, read returns exactly whether the rename succeeded.
    const bool moved = setAside(why);
    if (movedAside)
        *movedAside = moved;
    return moved;
}

bool KeptFile::setAside(const QString& why) const
{
    const QFileInfo info(m_path);
    // The new name is the base name, then -unreadable-, then the local time to the second, then
    // the old suffix.
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral("-unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem + QLatin1Char('.') + info.suffix();
    // exists() follows links, so a dangling link at a candidate name is caught with isSymLink. A
    // name already taken gets -2, -3 and so on before the suffix.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QStringLiteral("-%1.").arg(n) + info.suffix();
    const bool moved = std::rename(QFile::encodeName(m_path).constData(),
                                   QFile::encodeName(aside).constData()) == 0;
    // errno is taken at once, before the string building below can change it.
    const int renameError = moved ? 0 : errno;
    const QString line =
        moved ? QStringLiteral("%1, %2, could not be read [%3]; it was moved to %4 and %5")
                    .arg(m_texts.file, QDir::toNativeSeparators(m_path), why,
                         QDir::toNativeSeparators(aside), m_texts.keptNew)
              : QStringLiteral("%1, %2, could not be read [%3] nor moved aside [%4]; it is left "
                               "as it is and %5")
                    .arg(m_texts.file, QDir::toNativeSeparators(m_path), why,
                         errorText(renameError), m_texts.keptNone);
    qWarning("%s", qPrintable(line));
    // Once 16 lines are waiting, further lines go only to the warning log.
    if (notices().size() < kMaxNotices)
        notices() << line;
    // The folder goes to SyncFolder only after a rename, since a failed move changed nothing
    // there.
    if (moved)
        SyncFolder(info.absolutePath());
    return moved;
}

bool KeptFile::write(const QJsonArray& list) const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    // An empty list means no file. With nothing at the name, not even a dangling link, there is
    // nothing to do.
    if (list.isEmpty()) {
        if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink())
            return true;
        // True only when both the removal and SyncFolder succeed.
        return QFile::remove(m_path) && SyncFolder(folder);
    }
    // Compact JSON with the one key m_listName, e.g. {"ends":[1,2]} for a list name of ends.
    const QByteArray data =
        QJsonDocument(QJsonObject{{m_listName, list}}).toJson(QJsonDocument::Compact);
    // The folder is made first, and the file is not replaced when that fails.
    return MakePrivateFolder(folder) && ReplacePrivateFile(m_path, data);
}

QStringList KeptFile::takeNotices()
{
    // Hands over the lines and leaves an empty list in their place.
    return std::exchange(notices(), {});
}
