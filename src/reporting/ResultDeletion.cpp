/*
 * Decides whether a searched row may be deleted, and words the message shown for the rows a bulk
 * delete kept.
 */
#include "reporting/ResultDeletion.h"

#include "bookings/BookingActions.h"
#include "operators/TableRights.h"

QString RefuseResultDelete(Connection& connection, const QString& table, const QVariant& key)
{
    // The rights are checked first, so their refusal wins even for a booking. Only Booking has a
    // row rule of its own; every other table passes with "".
    if (QString refusal = RefuseTableChange(table); !refusal.isEmpty())
        return refusal;
    if (table == QLatin1String("Booking"))
        return RefuseBookingDelete(connection, key);
    return {};
}

QString KeptRowsText(int deleted, const QStringList& kept)
{
    // Duplicates are dropped from the reasons but not from the count. Five rows kept for one
    // reason, with 2 deleted, read "2 deleted; 5 kept" and then that reason once.
    QStringList reasons = kept;
    reasons.removeDuplicates();
    // One reason that kept everything (the rights) is the whole message.
    if (deleted == 0 && reasons.size() == 1)
        return reasons.first();
    constexpr int kShown = 10;
    QString text = QStringLiteral("%1 record(s) are deleted; %2 record(s) are kept:")
                       .arg(deleted)
                       .arg(kept.size());
    for (int i = 0; i < reasons.size() && i < kShown; ++i)
        text += QLatin1Char('\n') + reasons[i];
    if (reasons.size() > kShown)
        text += QStringLiteral("\n... and %1 more.").arg(reasons.size() - kShown);
    return text;
}
