#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// What the inventory windows make of their typed boxes, apart from the boxes themselves.

// A date typed in day, month and year boxes.
struct TypedDate
{
    enum class Kind
    {
        Empty,  // a box is empty: the column is cleared
        Valid,  // dayNumber holds the date
        Invalid // no such date, or a year not of four digits: refused
    };
    Kind kind = Kind::Empty;
    int dayNumber = 0;
};
// One or two digits of day and month (a single digit counts as with a leading zero), four
// of year, read as day, month and year whatever the machine's own date order.
TypedDate ReadTypedDate(const QString& day, const QString& month, const QString& year);
// A day number as the texts of the three boxes: two digits of day, two of month, four of year.
QStringList DateBoxTexts(int dayNumber);

// Units × unit cost as "0.00", the numbers read in one fixed format whatever the machine's
// locale; nothing when a box is empty or holds no number, so the figure shown stays.
std::optional<QString> TotalAmountText(const QString& units, const QString& unitCost);

// A phone number in its area and number boxes.
struct PhoneParts
{
    QString area;
    QString number;
    bool operator==(const PhoneParts&) const = default;
};
// The boxes of a stored phone text: area up to the first hyphen, number after it; a text
// without a hyphen is all number, so that it can be seen and is kept by a save.
PhoneParts ShowPhone(const QVariant& stored);
// What to store from the boxes as they are now: nothing when they still show what was
// shown (the stored text stays exactly as it was), "" when the number is empty, else
// area, "-" and number.
std::optional<QString> PhoneToStore(const PhoneParts& shown, const PhoneParts& typed);
