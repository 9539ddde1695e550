#include "data/SessionOwners.h"

#include "data/KeptFile.h"
#include "data/WaitingEnds.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <algorithm>

namespace {
const QString kFileName = QStringLiteral("SessionOwners.json");
// Other database files' owners kept besides the one in use (files opened in turn); the
// oldest go first.
constexpr int kMaxOtherFiles = 8;
// The most this program writes: every file's owners at the bound, each owner and path at
// their longest ({"book":2147483647,"ip":"255.255.255.255"}, a path of 4,096 bytes). A start
// reads no more.
constexpr qint64 kMaxBytes = 1 << 20;
static_assert((kMaxOtherFiles + 1) * (kMaxSessionOwners * 44 + 4096 + 128) < kMaxBytes);

QString cleanPath(const QString& database)
{
    return QDir::cleanPath(QFileInfo(database).absoluteFilePath());
}

// One database file's owners, as the file keeps them.
struct Section
{
    QString database;
    QString salt; // hex
    QHash<int, QString> owners;
};

KeptFile ownersFile()
{
    return KeptFile(SessionOwnersFile(), QStringLiteral("files"), kMaxBytes,
                    {QStringLiteral("The file of the stations that started sessions without a "
                                    "station number"),
                     QStringLiteral("the stations that could be read are kept in a new file"),
                     QStringLiteral("no station is kept in it")});
}

// The whole file, written beside it, synced and moved into its place: whatever stops the
// program meanwhile, the file is the old list or the new one.
bool writeAll(const QList<Section>& all)
{
    QJsonArray files;
    for (const Section& s : all) {
        QJsonArray owners;
        for (auto it = s.owners.cbegin(); it != s.owners.cend(); ++it)
            owners.append(QJsonObject{{QStringLiteral("book"), it.key()},
                                      {QStringLiteral("ip"), it.value()}});
        files.append(QJsonObject{{QStringLiteral("database"), s.database},
                                 {QStringLiteral("salt"), s.salt},
                                 {QStringLiteral("owners"), owners}});
    }
    return ownersFile().write(files);
}

// One database file's owners as the file keeps them, into `all`; why not all of them could
// be read, or nothing.
QString takeSection(const QJsonValue& v, QList<Section>& all)
{
    const QJsonObject o = v.toObject();
    const QJsonValue owners = o.value(QStringLiteral("owners"));
    Section s{o.value(QStringLiteral("database")).toString(),
              o.value(QStringLiteral("salt")).toString(),
              {}};
    if (s.database.isEmpty() || !owners.isArray())
        return QStringLiteral("a database file's stations that cannot be read");
    QString why;
    for (const QJsonValue& owner : owners.toArray()) {
        const QJsonObject w = owner.toObject();
        const int bookNo = w.value(QStringLiteral("book")).toInt();
        const QString ip = w.value(QStringLiteral("ip")).toString();
        if (bookNo > 0 && !ip.isEmpty())
            s.owners.insert(bookNo, ip);
        else
            why = QStringLiteral("a station that cannot be read");
    }
    // Never more than the program keeps: the newest bookings'.
    if (s.owners.size() > kMaxSessionOwners) {
        QList<int> books = s.owners.keys();
        std::sort(books.begin(), books.end());
        for (qsizetype k = 0; k < books.size() - kMaxSessionOwners; ++k)
            s.owners.remove(books[k]);
        why = QStringLiteral("more than %1 sessions of one database file").arg(kMaxSessionOwners);
    }
    if (!s.owners.isEmpty())
        all << s;
    return why;
}

// The sections of the file; nothing when there is none. A file that cannot be read or parsed
// is moved aside, never dropped, and what could be read of it is kept in a new file. False
// when it could not be moved, and nothing may be written then.
bool readAll(QList<Section>& all)
{
    all.clear();
    bool movedAside = false;
    if (!ownersFile().read([&](const QJsonValue& v) { return takeSection(v, all); }, &movedAside)) {
        all.clear();
        return false;
    }
    if (movedAside && !all.isEmpty())
        writeAll(all);
    return true;
}
} // namespace

QString SessionOwnersFile()
{
    return QFileInfo(WaitingEndsFile()).absolutePath() + QLatin1Char('/') + kFileName;
}

QHash<int, QString> LoadSessionOwners(const QString& database, const QByteArray& salt)
{
    const QString path = cleanPath(database);
    const QString saltHex = QString::fromLatin1(salt.toHex());
    QList<Section> all;
    if (!readAll(all))
        return {};
    QHash<int, QString> owners;
    const qsizetype before = all.size();
    all.removeIf([&](const Section& s) { return s.database == path && s.salt != saltHex; });
    for (const Section& s : all)
        if (s.database == path)
            owners.insert(s.owners);
    if (all.size() != before)
        writeAll(all);
    return owners;
}

bool SaveSessionOwners(const QString& database, const QByteArray& salt,
                       const QHash<int, QString>& owners)
{
    const QString path = cleanPath(database);
    QList<Section> all;
    if (!readAll(all))
        return false;
    all.removeIf([&](const Section& s) { return s.database == path; });
    while (all.size() > kMaxOtherFiles)
        all.removeFirst();
    if (!owners.isEmpty())
        all << Section{path, QString::fromLatin1(salt.toHex()), owners};
    return writeAll(all);
}

bool ForgetSessionOwners(const QString& database)
{
    const QString path = cleanPath(database);
    QList<Section> all;
    if (!readAll(all))
        return false;
    const qsizetype before = all.size();
    all.removeIf([&](const Section& s) { return s.database == path; });
    return all.size() == before || writeAll(all);
}
