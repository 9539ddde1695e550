#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// Dates are whole days counted from 30-12-1899 (day 0).
QDate DayZero();
int ToDayNumber(const QDate& date);
QDate FromDayNumber(int dayNumber);
QString FormatDayNumber(int dayNumber); // "dd-mm-yyyy"

// Times of day are seconds since midnight; 0 (00:00) means not set.
int ToTimeOfDay(const QTime& time);
QTime FromTimeOfDay(int seconds);
QString FormatTimeOfDay(int seconds); // "hh:mm"
// The station server's clock time: 00:00:00 to 00:00:59 is taken as 00:01:00, so that a
// session that starts at midnight never reads as not started.
int SessionTimeOfDay(const QTime& time);

// Money is whole cents. An amount is rounded to the cent half away from zero on its decimal
// value (the amount written to 15 significant digits), not on its binary one: 1.005 and
// 2.675 go up to 1.01 and 2.68 although their nearest doubles lie just below the half.
// Every amount is rounded where it is computed, shown and added up through these.
qint64 ToCents(double amount);
double RoundToCent(double amount);
// Money with two decimals ("0.00"), rounded as above; never "-0.00".
QString FormatMoney(double amount);
// The decimal value a single-precision number was written as: 3.3f gives 3.3, not the
// 3.2999999523 its binary value widens to.
double DecimalOf(float value);

// True when the text is one or more of the digits 0-9 and nothing else.
bool IsDigits(const QString& text);

// Identity card text "999999-99-9999" from its three boxes and back.
inline const QString kNoCustomerIC = QStringLiteral("000000-00-0000");
QString JoinICNo(const QString& part1, const QString& part2, const QString& part3);
bool SplitICNo(const QString& icNo, QString& part1, QString& part2, QString& part3);
// Phone text "area-number", "" when the number is empty.
QString JoinPhoneNo(const QString& area, const QString& number);
void SplitPhoneNo(const QString& phone, QString& area, QString& number);

// The typed day, month and year as a day number; 0 when there is no such date (also for
// an empty or non-digit part, or a year not of four digits).
int DateFromParts(const QString& day, const QString& month, const QString& year);
void SplitDate(int dayNumber, QString& day, QString& month, QString& year);
// day number x 1440 + hours x 60 + minutes (seconds dropped); nothing on failure.
std::optional<int> ToMinutes(int dayNumber, int timeOfDaySeconds);
