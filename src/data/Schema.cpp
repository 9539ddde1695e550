#include "data/Schema.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/Statement.h"
#include "data/Transaction.h"

#include <QFile>
#include <QFileInfo>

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

qint64 MissingSearchIndexBytes(Connection& db)
{
    // Per entry beyond the columns: the row's number, the record's header, the cell's
    // pointer and size. Pages built in order are filled to about nine tenths; counted at
    // two thirds, with a page more per index.
    constexpr qint64 kEntryOverhead = 24;
    const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    qint64 total = 0;
    for (const char* sql : missingIndexes(db)) {
        const QString text = QString::fromLatin1(sql);
        const qsizetype on = text.indexOf(QStringLiteral(" ON ")) + 4;
        const qsizetype open = text.indexOf(QLatin1Char('('), on);
        const qsizetype close = text.indexOf(QLatin1Char(')'), open);
        const QString table = text.mid(on, open - on).trimmed();
        const QString where = text.mid(close + 1).trimmed();
        QStringList lengths;
        for (QString column : text.mid(open + 1, close - open - 1).split(QLatin1Char(','))) {
            column = column.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
            lengths << QStringLiteral("coalesce(length(%1), 0)").arg(column);
        }
        // The statement, table and columns come from the fixed list above.
        const QVariant bytes =
            db.scalar(QStringLiteral("SELECT coalesce(sum(%1), 0) + count(*) * %2 FROM %3 %4")
                          .arg(lengths.join(QLatin1Char('+')))
                          .arg(kEntryOverhead)
                          .arg(table, where));
        total += bytes.toLongLong() * 3 / 2 + pageSize;
    }
    return total;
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
    } catch (const DbError&) {
        // The connection is closed here: the unfinished file goes with its journal.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        throw;
    }
}
