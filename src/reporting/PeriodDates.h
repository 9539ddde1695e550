#pragma once

#include <QString>
#include <optional>

// The rules of a date typed in the period filters' day, month and year boxes, apart from
// the dialogs.

// A refused date: the box to correct (0 day, 1 month, 2 year) and what to tell the user.
struct DateRefusal
{
    int box = 0;
    QString text;
};

// Checks the three boxes of one date; which names it in the message ("starting", "ending",
// "end"). A box left empty, a year of fewer than four digits or a date that does not exist
// is refused; single-digit days and months are fine.
std::optional<DateRefusal> CheckPeriodDate(const QString& which, const QString& day,
                                           const QString& month, const QString& year);

// A day or month of one digit with the "0" in front that it is read with ("5" gives "05");
// any other text as it is.
QString PadDatePart(const QString& text);
