#include "data/Schema.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/Statement.h"
#include "data/StoredMoney.h"
#include "data/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <cmath>

namespace {
// Indexes that the search's own comparisons can use, on the tables that grow large: text is
// compared without letter case, so its indexes ignore case too. Files made before they
// existed get them at start-up.
const char* const kSearchIndexes[] = {
    "CREATE INDEX IF NOT EXISTS BookingByCustICNoCase ON Booking(CustIC COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS BookingByBStart ON Booking(BStart)",
    "CREATE INDEX IF NOT EXISTS BookingByBEnd ON Booking(BEnd)",
    "CREATE INDEX IF NOT EXISTS BookingByBDone ON Booking(BDone)",
    // A station's bookings in booking order (the computer window's grid, a search by station)
    // without sorting them all first.
    "CREATE INDEX IF NOT EXISTS BookingByStation ON Booking(ComNo)",
    // The bookings not charged yet, running or waiting (the session list): a handful at any
    // time, so this index stays small however many bookings the file holds.
    "CREATE INDEX IF NOT EXISTS BookingUnpaid ON Booking(Pay) WHERE Pay=0",
    // The booking report's order with the amounts it adds up: its groups are counted and
    // summed, and its pages read, from this index alone.
    "CREATE INDEX IF NOT EXISTS BookingReportOrder ON Booking(BDone, BDate, BookNo, Pay, OPay)",
    // A member's bookings in booking order (the member window's grid) without sorting them.
    "CREATE INDEX IF NOT EXISTS BookingByMember ON Booking(MemNo)",
    // The income charts read their days' sums from this index alone; the booking number
    // keeps each day's amounts added in the order they were before.
    "CREATE INDEX IF NOT EXISTS BookingChartOrder ON Booking(BDate, BookNo, Pay, OPay)",
    "CREATE INDEX IF NOT EXISTS MemberByMNameNoCase ON Member(MName COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS MemberByMemICNoCase ON Member(MemIC COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS MemberByBonusPoint ON Member(BonusPoint)",
    "CREATE INDEX IF NOT EXISTS MemberByDiscount ON Member(Discount)",
    "CREATE INDEX IF NOT EXISTS MemberByMEDate ON Member(MEDate)",
    // In the order the search walks the log, so it serves that order as well.
    "CREATE INDEX IF NOT EXISTS OpLogByOCode ON OpLog(OCode, LoginDate, LoginTime, LogoutDate, "
    "LogoutTime)",
    "CREATE INDEX IF NOT EXISTS OpLogByLoginDate ON OpLog(LoginDate)",
    "CREATE INDEX IF NOT EXISTS OpLogByLogoutDate ON OpLog(LogoutDate)",
};

void createSearchIndexes(Connection& db)
{
    for (const char* sql : kSearchIndexes)
        db.exec(QString::fromLatin1(sql));
}

// The index's name in its statement: "... IF NOT EXISTS <name> ON ...".
QString indexName(const char* sql)
{
    const QString text = QString::fromLatin1(sql);
    const QString marker = QStringLiteral("IF NOT EXISTS ");
    const qsizetype from = text.indexOf(marker) + marker.size();
    return text.mid(from, text.indexOf(QLatin1Char(' '), from) - from);
}

// What a page of the encrypted file keeps for the cipher (its IV and its check), counted at
// the most the engine's versions keep.
constexpr qint64 kPageReserve = 80;
// A sample of a table's rows: runs of rows at spots spread over its keys.
constexpr int kSampleSpots = 64;
constexpr int kSampleRows = 32;

// The bytes of a whole number in the engine's records.
int integerBytes(qint64 n)
{
    if (n >= 0 && n <= 1)
        return 0;
    if (n >= -128 && n <= 127)
        return 1;
    if (n >= -32768 && n <= 32767)
        return 2;
    if (n >= -8388608 && n <= 8388607)
        return 3;
    if (n >= -2147483648LL && n <= 2147483647LL)
        return 4;
    if (n >= -140737488355328LL && n <= 140737488355327LL)
        return 6;
    return 8;
}

// The bytes of a varint of the engine's.
int varintBytes(qint64 n)
{
    int bytes = 1;
    while (n > 127 && bytes < 9) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

// The bytes a value takes in a record: its type in the record's header and its data. A
// real of a whole value is kept as a whole number.
qint64 storedBytes(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 1;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return 1 + integerBytes(value.toLongLong());
    case QMetaType::Double: {
        const double d = value.toDouble();
        const bool whole = d == std::trunc(d) && std::fabs(d) < 9.0e15;
        return 1 + (whole ? integerBytes(qint64(d)) : 8);
    }
    default: {
        const qint64 bytes = value.toString().toUtf8().size();
        return varintBytes(2 * bytes + 13) + bytes;
    }
    }
}

// An index entry as the engine keeps it: its bytes on the page (the record of the key and
// the row's number, its length, its place in the page's list of cells) and the pages of
// its overflow, where the record is too long to stay on the page whole.
struct IndexEntry
{
    qint64 onPage = 0;
    qint64 overflowPages = 0;
};
IndexEntry indexEntry(const QVariantList& key, qint64 usable)
{
    qint64 record = 0;
    for (const QVariant& value : key)
        record += storedBytes(value);
    record += varintBytes(key.size() + 1); // the header's own length
    const qint64 maxLocal = (usable - 12) * 64 / 255 - 23;
    const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
    IndexEntry entry;
    qint64 local = record;
    if (record > maxLocal) {
        local = minLocal + (record - minLocal) % (usable - 4);
        if (local > maxLocal)
            local = minLocal;
        entry.overflowPages = (record - local + usable - 5) / (usable - 4);
        local += 4; // the first overflow page's number
    }
    entry.onPage = local + varintBytes(record) + 2;
    return entry;
}

// The pages an index of `entries` entries takes, of `onPage` bytes and `overflow` pages
// each on average, built in order: its leaves filled up as the engine fills them when it
// builds an index, less half an entry each, and the pages above them, which hold a key
// (with its overflow) for every page below.
qint64 indexPages(qint64 entries, double onPage, double overflow, qint64 usable)
{
    if (entries <= 0)
        return 1;
    const double leafRoom = double(usable - 8) - onPage / 2;
    const qint64 leaves = qint64(std::ceil(double(entries) * onPage / leafRoom));
    double pages = double(leaves) + double(entries) * overflow;
    for (qint64 level = leaves; level > 1;) {
        const double keys = double(level);
        level = qint64(std::ceil(keys * (onPage + 4) / double(usable - 12 - (onPage + 4) / 2)));
        pages += double(level) + keys * overflow;
    }
    return qint64(std::ceil(pages));
}

QList<const char*> missingIndexes(Connection& db)
{
    QList<const char*> missing;
    for (const char* sql : kSearchIndexes)
        if (!db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND "
                                      "name = ? COLLATE NOCASE"),
                       {indexName(sql)})
                 .isValid())
            missing << sql;
    return missing;
}
} // namespace

int MissingSearchIndexes(Connection& db)
{
    return int(missingIndexes(db).size());
}

qint64 MissingSearchIndexPages(Connection& db)
{
    const qint64 usable = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong() - kPageReserve;
    // The missing indexes by table, each with its columns and the condition of its entries.
    struct Index
    {
        QStringList columns;
        QString where;
        qint64 matched = 0;  // sampled rows it holds an entry for
        qint64 onPage = 0;   // their entries' bytes on the pages
        qint64 overflow = 0; // and pages of overflow
    };
    QMap<QString, QList<Index>> byTable;
    for (const char* sql : missingIndexes(db)) {
        const QString text = QString::fromLatin1(sql);
        const qsizetype on = text.indexOf(QStringLiteral(" ON ")) + 4;
        const qsizetype open = text.indexOf(QLatin1Char('('), on);
        const qsizetype close = text.indexOf(QLatin1Char(')'), open);
        Index index;
        for (const QString& column : text.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
            index.columns << column.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        index.where = text.mid(close + 1).trimmed().section(QLatin1Char(' '), 1);
        byTable[text.mid(on, open - on).trimmed()] << index;
    }
    qint64 pages = 0;
    for (auto it = byTable.begin(); it != byTable.end(); ++it) {
        // Table, columns and conditions come from the fixed list above.
        const QString& table = it.key();
        QList<Index>& indexes = it.value();
        QStringList select{QStringLiteral("rowid")};
        for (const Index& index : indexes) {
            select << (index.where.isEmpty() ? QStringLiteral("1") : index.where);
            select << index.columns;
        }
        const qint64 rows =
            db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
        qint64 sampled = 0;
        auto take = [&](Statement& rowsRead) {
            while (rowsRead.step()) {
                ++sampled;
                int at = 1;
                for (Index& index : indexes) {
                    const bool holds = rowsRead.value(at++).toBool();
                    QVariantList key;
                    for (qsizetype c = 0; c < index.columns.size(); ++c)
                        key << rowsRead.value(at++);
                    if (!holds)
                        continue;
                    key << rowsRead.value(0);
                    ++index.matched;
                    const IndexEntry entry = indexEntry(key, usable);
                    index.onPage += entry.onPage;
                    index.overflow += entry.overflowPages;
                }
            }
        };
        const QString columns = select.join(QStringLiteral(", "));
        if (rows <= kSampleSpots * kSampleRows) {
            Statement all(db, QStringLiteral("SELECT %1 FROM %2").arg(columns, table));
            take(all);
        } else {
            // Rows spread over the table, each run found through the table's own key.
            const qint64 first =
                db.scalar(QStringLiteral("SELECT min(rowid) FROM %1").arg(table)).toLongLong();
            const qint64 last =
                db.scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(table)).toLongLong();
            Statement run(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid >= ? ORDER BY rowid "
                                             "LIMIT %3")
                                  .arg(columns, table)
                                  .arg(kSampleRows));
            for (int spot = 0; spot < kSampleSpots; ++spot) {
                run.reset();
                run.bind(1, first + (last - first + 1) * spot / kSampleSpots);
                take(run);
            }
        }
        for (const Index& index : indexes) {
            if (index.matched == 0 || sampled == 0) {
                pages += indexPages(0, 0, 0, usable);
                continue;
            }
            const double entries = double(rows) * double(index.matched) / double(sampled);
            pages += indexPages(qint64(std::ceil(entries)), double(index.onPage) / index.matched,
                                double(index.overflow) / index.matched, usable);
        }
    }
    return pages;
}

void AddSearchIndexes(Connection& db, const std::function<void(int, int)>& built)
{
    const QList<const char*> missing = missingIndexes(db);
    if (missing.isEmpty())
        return;
    Transaction t(db);
    for (qsizetype i = 0; i < missing.size(); ++i) {
        db.exec(QString::fromLatin1(missing[i]));
        if (built)
            built(int(i + 1), int(missing.size()));
    }
    t.commit();
}

bool HasSessionStartDay(Connection& db)
{
    Statement info(db, QStringLiteral("PRAGMA table_info(Booking)"));
    while (info.step())
        if (info.value(1).toString().compare(QLatin1String("BStartDay"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void AddSessionStartDay(Connection& db)
{
    if (HasSessionStartDay(db))
        return;
    // The sessions running in such a file started under a program that kept their day in
    // memory only: their day stays unknown (NULL), and their end counts as it did then.
    db.exec(QStringLiteral("ALTER TABLE Booking ADD COLUMN BStartDay INTEGER"));
}

QStringList DatabaseTables()
{
    return {QStringLiteral("Booking"),  QStringLiteral("Member"),   QStringLiteral("Operator"),
            QStringLiteral("Computer"), QStringLiteral("Hardware"), QStringLiteral("Software"),
            QStringLiteral("Vendor"),   QStringLiteral("CompHard"), QStringLiteral("CompSoft"),
            QStringLiteral("OpLog"),    QStringLiteral("IP"),       QStringLiteral("Options"),
            QStringLiteral("HwCat"),    QStringLiteral("SwCat"),    QStringLiteral("SoftLic")};
}

void CreateDatabaseFile(const QString& path, const QByteArray& key,
                        const QString& supervisorPassword)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("%1 already exists; it is left as it is.").arg(path));
    if (supervisorPassword.isEmpty())
        throw DbError(QStringLiteral("The supervisor's password cannot be empty."));
    QFile schemaFile(QStringLiteral(":/kov/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("The schema is missing from the program."));
    const QString schema = QString::fromUtf8(schemaFile.readAll());
    const QString hash = HashPassword(supervisorPassword);
    // The idle password starts as the same password with a salt of its own, so the two
    // stored hashes never show that they are equal.
    const QString idleHash = HashPassword(supervisorPassword);
    if (hash.isEmpty() || idleHash.isEmpty())
        throw DbError(QStringLiteral("The password could not be hashed."));
    try {
        Connection db(path, key, Connection::Mode::Create);
        Transaction t(db);
        db.exec(schema);
        createSearchIndexes(db);
        db.execute(
            QStringLiteral("INSERT INTO Options (SuperName, SuperPass, SuperIdlePass, IdlePeriod, "
                           "CurSym, PayUnit, OPayUnit, BonusUnit, BookDur, MEPeriod, HWEPeriod, "
                           "MaPeriod, MaxUsg, ListenPort) VALUES "
                           "(?, ?, ?, 5, 'RM', 1.5, 2, 1.5, 60, 365, 365, 30, 10, 10000)"),
            {QStringLiteral("Admin"), hash, idleHash});
        t.commit();
        // Its money is in whole cents from the start: its first start has nothing to round,
        // and so does not wait for another program that holds the write lock.
        RoundStoredMoney(db);
    } catch (const DbError&) {
        // The connection is closed here: the unfinished file goes with its journal.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        throw;
    }
}
