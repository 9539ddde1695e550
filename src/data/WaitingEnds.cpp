#include "data/WaitingEnds.h"

#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kFileName = QStringLiteral("WaitingEnds.json");

QString cleanPath(const QString& database)
{
    return QDir::cleanPath(QFileInfo(database).absoluteFilePath());
}

struct Entry
{
    QString database;
    QString salt; // hex
    WaitingEnd end;
};

QList<Entry> readAll()
{
    QList<Entry> all;
    QFile file(WaitingEndsFile());
    if (!file.open(QIODevice::ReadOnly))
        return all;
    const QJsonArray ends =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("ends")).toArray();
    for (const QJsonValue& v : ends) {
        const QJsonObject o = v.toObject();
        Entry e;
        e.database = o.value(QStringLiteral("database")).toString();
        e.salt = o.value(QStringLiteral("salt")).toString();
        e.end.ip = o.value(QStringLiteral("ip")).toString();
        e.end.sessionKey = o.value(QStringLiteral("key")).toString();
        e.end.at =
            QDateTime::fromString(o.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
        if (!e.database.isEmpty() && !e.end.ip.isEmpty() && e.end.at.isValid())
            all << e;
    }
    return all;
}

bool syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The whole list, written beside the file, synced and moved into its place: the file is
// the old list or the new one, whatever stops the program meanwhile.
bool writeAll(const QList<Entry>& all)
{
    const QString path = WaitingEndsFile();
    const QString folder = QFileInfo(path).absolutePath();
    if (all.isEmpty()) {
        if (!QFileInfo::exists(path))
            return true;
        return QFile::remove(path) && syncFolder(folder);
    }
    if (!MakePrivateFolder(folder))
        return false;
    QJsonArray ends;
    for (const Entry& e : all)
        ends.append(QJsonObject{{QStringLiteral("database"), e.database},
                                {QStringLiteral("salt"), e.salt},
                                {QStringLiteral("ip"), e.end.ip},
                                {QStringLiteral("key"), e.end.sessionKey},
                                {QStringLiteral("at"), e.end.at.toString(Qt::ISODateWithMs)}});
    const QByteArray data =
        QJsonDocument(QJsonObject{{QStringLiteral("ends"), ends}}).toJson(QJsonDocument::Compact);
    const QString temp = path + QStringLiteral(".new");
    const int fd =
        ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A file left by an older run keeps no wider mode.
    ::fchmod(fd, 0600);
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
    if (!ok || std::rename(QFile::encodeName(temp).constData(),
                           QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return syncFolder(folder);
}
} // namespace

QString WaitingEndsFile()
{
    const QString settings = SettingsStore::instance().identity();
    const QString folder =
        settings.isEmpty() ? GetDataPath() : QFileInfo(settings).absolutePath() + QLatin1Char('/');
    return QDir::cleanPath(folder + QLatin1Char('/') + kFileName);
}

QList<WaitingEnd> LoadWaitingEnds(const QString& database, const QByteArray& salt, int* dropped)
{
    const QString path = cleanPath(database);
    const QString saltHex = QString::fromLatin1(salt.toHex());
    QList<Entry> all = readAll();
    QList<WaitingEnd> ends;
    int gone = 0;
    for (qsizetype k = 0; k < all.size();) {
        if (all[k].database != path) {
            ++k;
        } else if (all[k].salt == saltHex) {
            ends << all[k].end;
            ++k;
        } else {
            all.removeAt(k);
            ++gone;
        }
    }
    if (gone > 0)
        writeAll(all);
    if (dropped)
        *dropped = gone;
    return ends;
}

bool SaveWaitingEnds(const QString& database, const QByteArray& salt, const QList<WaitingEnd>& ends)
{
    const QString path = cleanPath(database);
    const QString saltHex = QString::fromLatin1(salt.toHex());
    QList<Entry> all = readAll();
    all.removeIf([&](const Entry& e) { return e.database == path; });
    for (const WaitingEnd& end : ends)
        all << Entry{path, saltHex, end};
    return writeAll(all);
}

bool ForgetWaitingEnds(const QString& database)
{
    const QString path = cleanPath(database);
    QList<Entry> all = readAll();
    const qsizetype before = all.size();
    all.removeIf([&](const Entry& e) { return e.database == path; });
    return all.size() == before || writeAll(all);
}
