#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <optional>

class Connection;

// What a station's properties window shows: its Computer columns and its running booking.

inline const QString kOutOfRecord = QStringLiteral("<Out of Record>");
inline const QString kTooManyRecord = QStringLiteral("<Too many Record>");
inline const QString kNotAvailable = QStringLiteral("<N/A>");

// The running booking of a station: started, not ended, not done. The six values are the
// booking number, member, card, day number, minutes (a member's credit left at this
// station, else the booked minutes) and start time; or one filler in all six.
struct RunningBookingValues
{
    bool found = false;
    std::array<QVariant, 6> values;
};
RunningBookingValues LoadRunningBooking(Connection& db, int comNo, const QVariant& ip);

// The twelve label values of the properties window and the node's text for its caption.
// A null value leaves its label at "<N/A>".
struct StationPropertyValues
{
    std::array<QVariant, 12> values;
    QString nodeName;
};
// Nothing when the station has no Computer row (or the values cannot be read).
std::optional<StationPropertyValues> ReadStationProperties(Connection& db, int comNo,
                                                           const QString& nodeName,
                                                           const QString& currencySymbol);
