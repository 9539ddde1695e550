#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool MakePrivateFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The missing folders, the outermost last.
    QStringList missing;
    while (!QFileInfo(path).exists()) {
        missing << path;
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    for (auto it = missing.crbegin(); it != missing.crend(); ++it)
        if (::mkdir(QFile::encodeName(*it).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    return QFileInfo(folder).isDir();
}

bool CreatePrivateFile(const QString& file)
{
    if (file.isEmpty())
        return false;
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

bool SyncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

namespace {
// A temporary is named after its file with a random part, "<file>.<letters>.new", made new
// each time: a name planted in advance is never written through. "<file>.new" is the name
// an older run gave its temporary.
constexpr int kTempLetters = 8;
const QLatin1String kTempEnd(".new");

QString newTempName(const QString& file)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = file + QLatin1Char('.');
    for (int k = 0; k < kTempLetters; ++k)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name + kTempEnd;
}

bool isTempOf(const QString& name, const QString& fileName)
{
    if (name == fileName + kTempEnd)
        return true;
    if (name.size() != fileName.size() + 1 + kTempLetters + kTempEnd.size() ||
        !name.startsWith(fileName + QLatin1Char('.')) || !name.endsWith(kTempEnd))
        return false;
    const QStringView letters = QStringView(name).mid(fileName.size() + 1, kTempLetters);
    return std::all_of(letters.begin(), letters.end(),
                       [](QChar c) { return c.unicode() < 128 && std::isalnum(c.unicode()); });
}

// The temporaries of `file` that a run killed while writing left behind: plain files of
// this account under a temporary's name. Anything else there is left alone.
void removeLeftovers(const QString& file)
{
    const QFileInfo info(file);
    const QDir folder = info.absoluteDir();
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!isTempOf(name, info.fileName()))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat st = {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
}
} // namespace

bool ReplacePrivateFile(const QString& file, const QByteArray& data)
{
    // One replace at a time: the leftovers of a killed run are looked for once per file, and
    // never while a temporary of this run is being written.
    static QMutex lock;
    static QSet<QString> swept;
    const QMutexLocker locked(&lock);
    const QString target = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    if (!swept.contains(target)) {
        removeLeftovers(target);
        swept.insert(target);
    }
    QString temp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 16; ++tries) {
        temp = newTempName(target);
        fd = ::open(QFile::encodeName(temp).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool ok = written == data.size() && ::fsync(fd) == 0;
    ::close(fd);
    // The rename replaces whatever is at the file's name, a link too, without following it.
    if (!ok || std::rename(QFile::encodeName(temp).constData(),
                           QFile::encodeName(target).constData()) != 0) {
        ::unlink(QFile::encodeName(temp).constData());
        return false;
    }
    return SyncFolder(QFileInfo(target).absolutePath());
}
