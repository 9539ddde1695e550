#include "data/WaitingEnds.h"

#include "data/KeptFile.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {
const QString kFileName = QStringLiteral("WaitingEnds.json");
// Far more ends than ever wait at once: a file past it was not written by this program.
constexpr qint64 kMaxBytes = 16 << 20;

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

KeptFile endsFile()
{
    return KeptFile(WaitingEndsFile(), QStringLiteral("ends"), kMaxBytes,
                    {QStringLiteral("The file of session ends waiting to be made"),
                     QStringLiteral("the ends are kept in a new file"),
                     QStringLiteral("no end is kept in it")});
}

// The whole list, written beside the file, synced and moved into its place: the file is
// the old list or the new one, whatever stops the program meanwhile.
bool writeAll(const QList<Entry>& all)
{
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
    return endsFile().write(ends);
}

// The entries of the file; nothing when there is none. A file that cannot be read or parsed
// is moved aside, never written over: the ends it holds may be another database file's.
// What could be read of it is kept in a new file at once. False when it could not be moved,
// and nothing may be written then.
bool readAll(QList<Entry>& all)
{
    all.clear();
    const auto take = [&](const QJsonValue& v) {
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
        if (e.database.isEmpty() || e.end.ip.isEmpty() || !e.end.at.isValid())
            return QStringLiteral("an end that cannot be read");
        all << e;
        return QString();
    };
    bool movedAside = false;
    if (!endsFile().read(take, &movedAside)) {
        all.clear();
        return false;
    }
    if (movedAside && !all.isEmpty())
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
