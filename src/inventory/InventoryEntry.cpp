/*
 * Turns the inventory windows' typed box texts into stored values and back: dates as day numbers,
 * units times cost as money text, and phone text split into area and number boxes.
 */
#include "inventory/InventoryEntry.h"

#include "data/Codecs.h"

TypedDate ReadTypedDate(const QString& day, const QString& month, const QString& year)
{
    // One empty box makes the whole date Empty, not Invalid.
    if (day.isEmpty() || month.isEmpty() || year.isEmpty())
        return {TypedDate::Kind::Empty, 0};
    if (!IsDigits(day) || day.size() > 2 || !IsDigits(month) || month.size() > 2 ||
        !IsDigits(year) || year.size() != 4)
        return {TypedDate::Kind::Invalid, 0};
    // QDate rejects impossible days, so day 31, month 4, year 2024 comes back Invalid.
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    if (!date.isValid())
        return {TypedDate::Kind::Invalid, 0};
    return {TypedDate::Kind::Valid, ToDayNumber(date)};
}

QStringList DateBoxTexts(int dayNumber)
{
    // The fixed ddMMyyyy form makes the slices positional: 5 March 2024 gives "05", "03", "2024".
    const QString s = FromDayNumber(dayNumber).toString(QStringLiteral("ddMMyyyy"));
    return {s.left(2), s.mid(2, 2), s.mid(4)};
}

std::optional<QString> TotalAmountText(const QString& units, const QString& unitCost)
{
    if (units.isEmpty() || unitCost.isEmpty())
        return std::nullopt;
    // QString::toDouble reads the C format only: "2.5" on every machine.
    bool okUnits = false, okCost = false;
    const double u = units.toDouble(&okUnits);
    const double c = unitCost.toDouble(&okCost);
    if (!okUnits || !okCost)
        return std::nullopt;
    // The units times the unit cost as it is stored, to the cent.
    return FormatMoney(u * RoundToCent(c));
}

PhoneParts ShowPhone(const QVariant& stored)
{
    PhoneParts p;
    // A null or invalid value leaves both boxes empty.
    if (stored.isNull() || !stored.isValid())
        return p;
    SplitPhoneNo(stored.toString(), p.area, p.number);
    return p;
}

std::optional<QString> PhoneToStore(const PhoneParts& shown, const PhoneParts& typed)
{
    // Comparing whole parts keeps a stored text without a hyphen untouched when nothing was typed.
    if (typed == shown)
        return std::nullopt;
    return JoinPhoneNo(typed.area, typed.number);
}
