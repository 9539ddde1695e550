#include "data/StoredMoney.h"

#include "data/Connection.h"
#include "data/Transaction.h"

#include <QStringList>

namespace {
// The money columns (rates per hour are not money amounts and keep their value).
const char* const kMoneyColumns[][3] = {{"Booking", "Pay", "OPay"},
                                        {"Member", "CurUsage", "MaxUsage"},
                                        {"Hardware", "HUCost", nullptr},
                                        {"Software", "SUCost", nullptr}};
// A file whose money was rounded says so in a bit of its user version: every later start
// is spared reading every booking again (about a second for a million).
constexpr qint64 kMoneyInCents = 1;

// The rows of a money table whose amounts are not whole cents.
QString notInCents(const char* const (&c)[3])
{
    QStringList differs;
    for (int i = 1; i < 3 && c[i]; ++i)
        differs << QStringLiteral("%1<>RoundToCent(%1)").arg(QLatin1String(c[i]));
    return differs.join(QStringLiteral(" OR "));
}

} // namespace

bool StoredMoneyInCents(Connection& db)
{
    return db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() & kMoneyInCents;
}

qint64 MoneyRowsToRound(Connection& db)
{
    if (db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() & kMoneyInCents)
        return 0;
    qint64 rows = 0;
    for (const auto& c : kMoneyColumns)
        rows += db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                              .arg(QLatin1String(c[0]), notInCents(c)))
                    .toLongLong();
    return rows;
}

void RoundStoredMoney(Connection& db)
{
    // A file rounded before is only looked at: its start does not wait for another program
    // that holds the write lock.
    if (db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() & kMoneyInCents)
        return;
    Transaction t(db);
    const qint64 version = db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    if (version & kMoneyInCents)
        return;
    for (const auto& c : kMoneyColumns) {
        QStringList sets;
        for (int i = 1; i < 3 && c[i]; ++i)
            sets << QStringLiteral("%1=RoundToCent(%1)").arg(QLatin1String(c[i]));
        db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(QLatin1String(c[0]), sets.join(QLatin1Char(',')), notInCents(c)));
    }
    db.exec(QStringLiteral("PRAGMA user_version=%1").arg(version | kMoneyInCents));
    t.commit();
}
