#include "data/SessionOwners.h"

#include "data/WaitingEnds.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kFileName = QStringLiteral("SessionOwners.json");
// Other database files' owners kept besides the one in use (files opened in turn); the
// oldest go first.
constexpr int kMaxOtherFiles = 8;

QString cleanPath(const QString& database)
{
    return QDir::cleanPath(QFileInfo(database).absoluteFilePath());
}

// One database file's owners, as the file keeps them.
struct Section
{
    QString database;
    QString salt; // hex
    QJsonArray owners;
};

QList<Section> readAll()
{
    QList<Section> all;
    QFile file(SessionOwnersFile());
    if (!file.open(QIODevice::ReadOnly))
        return all;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    for (const QJsonValue& v : doc.object().value(QStringLiteral("files")).toArray()) {
        const QJsonObject o = v.toObject();
        Section s{o.value(QStringLiteral("database")).toString(),
                  o.value(QStringLiteral("salt")).toString(),
                  o.value(QStringLiteral("owners")).toArray()};
        if (!s.database.isEmpty())
            all << s;
    }
    return all;
}

// The whole file, written beside it, synced and moved into its place: whatever stops the
// program meanwhile, the file is the old list or the new one.
bool writeAll(const QList<Section>& all)
{
    const QString path = SessionOwnersFile();
    if (all.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    if (!MakePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    QJsonArray files;
    for (const Section& s : all)
        files.append(QJsonObject{{QStringLiteral("database"), s.database},
                                 {QStringLiteral("salt"), s.salt},
                                 {QStringLiteral("owners"), s.owners}});
    const QByteArray data =
        QJsonDocument(QJsonObject{{QStringLiteral("files"), files}}).toJson(QJsonDocument::Compact);
    return ReplacePrivateFile(path, data);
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
    QList<Section> all = readAll();
    QHash<int, QString> owners;
    const qsizetype before = all.size();
    all.removeIf([&](const Section& s) { return s.database == path && s.salt != saltHex; });
    for (const Section& s : all) {
        if (s.database != path)
            continue;
        for (const QJsonValue& v : s.owners) {
            const QJsonObject o = v.toObject();
            const int bookNo = o.value(QStringLiteral("book")).toInt();
            const QString ip = o.value(QStringLiteral("ip")).toString();
            if (bookNo > 0 && !ip.isEmpty())
                owners.insert(bookNo, ip);
        }
    }
    if (all.size() != before)
        writeAll(all);
    return owners;
}

bool SaveSessionOwners(const QString& database, const QByteArray& salt,
                       const QHash<int, QString>& owners)
{
    const QString path = cleanPath(database);
    QList<Section> all = readAll();
    all.removeIf([&](const Section& s) { return s.database == path; });
    while (all.size() > kMaxOtherFiles)
        all.removeFirst();
    if (!owners.isEmpty()) {
        QJsonArray list;
        for (auto it = owners.cbegin(); it != owners.cend(); ++it)
            list.append(QJsonObject{{QStringLiteral("book"), it.key()},
                                    {QStringLiteral("ip"), it.value()}});
        all << Section{path, QString::fromLatin1(salt.toHex()), list};
    }
    return writeAll(all);
}

bool ForgetSessionOwners(const QString& database)
{
    const QString path = cleanPath(database);
    QList<Section> all = readAll();
    const qsizetype before = all.size();
    all.removeIf([&](const Section& s) { return s.database == path; });
    return all.size() == before || writeAll(all);
}
