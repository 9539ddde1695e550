#pragma once

#include "data/Connection.h"
#include "data/Statement.h"
#include "data/Transaction.h"

#include <QStringList>
#include <algorithm>

// A large café's bookings, written quickly by the engine itself: 40 stations, a third of the
// bookings by 5,000 members and the rest by walk-in customers, 200 bookings a day. The file's
// indexes are put aside while the rows go in and built again afterwards, as sorting them
// once is much faster than keeping them up to date row by row.
inline void GenerateBookings(Connection& db, qint64 count)
{
    db.exec(QStringLiteral("PRAGMA cache_size=-262144"));
    QStringList names, indexes;
    {
        Statement list(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = "
                                          "'index' AND tbl_name = 'Booking' AND sql IS NOT NULL"));
        while (list.step()) {
            names << list.value(0).toString();
            indexes << list.value(1).toString();
        }
    }
    {
        Transaction drop(db);
        for (const QString& name : names)
            db.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
        drop.commit();
    }
    const qint64 first = db.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toLongLong();
    for (qint64 from = first; from < first + count; from += 500000) {
        const qint64 to = std::min(first + count, from + 500000);
        Transaction slice(db);
        db.execute(
            QStringLiteral(
                "WITH RECURSIVE k(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                "INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BDur, BStart, BEnd, Pay, OPay, "
                "OLog, BDone) SELECT i % 40 + 1, CASE WHEN i % 3 = 0 THEN i % 5000 + 1 END, "
                "CASE WHEN i % 3 = 0 THEN '000000-00-0000' ELSE printf('%d-14-%04d', "
                "800101 + i % 900, i % 10000) END, 40000 + i / 200, 60, 36000 + i % 3600, "
                "39600 + i % 3600, 1.5, 0, 0, 1 FROM k"),
            {from, to - 1});
        slice.commit();
    }
    Transaction build(db);
    for (const QString& sql : indexes)
        db.exec(sql);
    build.commit();
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    db.exec(QStringLiteral("PRAGMA cache_size=-2000"));
}
