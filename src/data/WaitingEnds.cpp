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
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
const QString kFileName = QStringLiteral("WaitingEnds.json");
// Lines said about unreadable files and not yet taken by a log.
constexpr int kMaxNotices = 16;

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

// The whole list, written beside the file, synced and moved into its place: the file is
// the old list or the new one, whatever stops the program meanwhile.
bool writeAll(const QList<Entry>& all)
{
    const QString path = WaitingEndsFile();
    const QString folder = QFileInfo(path).absolutePath();
    if (all.isEmpty()) {
        if (!QFileInfo::exists(path))
            return true;
        return QFile::remove(path) && SyncFolder(folder);
    }
    if (!MakePrivateFolder(folder))
        return false;
    QJsonArray ends;
    for (const Entry& e : all) {
        QJsonObject end{{QStringLiteral("database"), e.database},
                        {QStringLiteral("salt"), e.salt},
                        {QStringLiteral("ip"), e.end.ip},
                        {QStringLiteral("key"), e.end.sessionKey},
                        {QStringLiteral("at"), e.end.at.toString(Qt::ISODateWithMs)}};
        if (e.end.byStation) {
            end.insert(QStringLiteral("byStation"), true);
            end.insert(QStringLiteral("ownBookNo"), e.end.ownBookNo);
        }
        ends.append(end);
    }
    const QByteArray data =
        QJsonDocument(QJsonObject{{QStringLiteral("ends"), ends}}).toJson(QJsonDocument::Compact);
    return ReplacePrivateFile(path, data);
}

// What was said about files moved aside, until a log takes it.
QStringList& notices()
{
    static QStringList lines;
    return lines;
}

// The entries of the file; nothing when there is none. A file that cannot be read or parsed
// is moved aside under a dated name, never written over: the ends it holds may be another
// database file's. False when it could not be moved, and nothing may be written then.
bool readAll(QList<Entry>& all)
{
    all.clear();
    const QString path = WaitingEndsFile();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    QFile file(path);
    QString why;
    QByteArray data;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else {
        data = file.readAll();
        if (file.error() != QFile::NoError)
            why = file.errorString();
        file.close();
    }
    if (why.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
        const QJsonValue ends = doc.object().value(QStringLiteral("ends"));
        if (error.error != QJsonParseError::NoError)
            why = error.errorString();
        else if (!doc.isObject() || !ends.isArray())
            why = QStringLiteral("no list of ends");
        for (const QJsonValue& v : ends.toArray()) {
            const QJsonObject o = v.toObject();
            Entry e;
            e.database = o.value(QStringLiteral("database")).toString();
            e.salt = o.value(QStringLiteral("salt")).toString();
            e.end.ip = o.value(QStringLiteral("ip")).toString();
            e.end.sessionKey = o.value(QStringLiteral("key")).toString();
            e.end.at =
                QDateTime::fromString(o.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
            e.end.byStation = o.value(QStringLiteral("byStation")).toBool();
            e.end.ownBookNo = o.value(QStringLiteral("ownBookNo")).toInt();
            if (!e.database.isEmpty() && !e.end.ip.isEmpty() && e.end.at.isValid())
                all << e;
            else
                why = QStringLiteral("an end that cannot be read");
        }
    }
    if (why.isEmpty())
        return true;
    // The ends that could be read go on being kept; the file stays as it was, aside.
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral("-unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem + QLatin1Char('.') + info.suffix();
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QStringLiteral("-%1.").arg(n) + info.suffix();
    const bool moved =
        std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
    const int renameError = moved ? 0 : errno;
    const QString line =
        moved ? QStringLiteral("The file of session ends waiting to be made, %1, could not be "
                               "read [%2]; it was moved to %3 and the ends are kept in a new file")
                    .arg(QDir::toNativeSeparators(path), why, QDir::toNativeSeparators(aside))
              : QStringLiteral("The file of session ends waiting to be made, %1, could not be "
                               "read [%2] nor moved aside [%3]; it is left as it is and no end "
                               "is kept in it")
                    .arg(QDir::toNativeSeparators(path), why,
                         QString::fromLocal8Bit(std::strerror(renameError)));
    qWarning("%s", qPrintable(line));
    if (notices().size() < kMaxNotices)
        notices() << line;
    if (!moved) {
        all.clear();
        return false;
    }
    SyncFolder(info.absolutePath());
    // What could be read is kept in the new file at once.
    if (!all.isEmpty())
        writeAll(all);
    return true;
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
    QList<Entry> all;
    readAll(all);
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
    QList<Entry> all;
    if (!readAll(all))
        return false;
    all.removeIf([&](const Entry& e) { return e.database == path; });
    for (const WaitingEnd& end : ends)
        all << Entry{path, saltHex, end};
    return writeAll(all);
}

bool ForgetWaitingEnds(const QString& database)
{
    const QString path = cleanPath(database);
    QList<Entry> all;
    if (!readAll(all))
        return false;
    const qsizetype before = all.size();
    all.removeIf([&](const Entry& e) { return e.database == path; });
    return all.size() == before || writeAll(all);
}

QStringList TakeWaitingEndsNotices()
{
    return std::exchange(notices(), {});
}
