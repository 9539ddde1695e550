#pragma once

#include <QChar>
#include <QString>
#include <optional>

// The arithmetic and key rules of the credit top-up strip, apart from its window.
namespace CreditTopUp {

enum class Mode
{
    TopUp,   // money added to a member's credit bought
    Renewal, // days added to a member's expiry
    Minutes  // money turned into booked minutes at the default rate
};

// The strip's number: empty counts as 0; a sign only in front; nothing when it is no number.
std::optional<double> ParseAmount(const QString& text);

// Whether a typed character is taken by the box (Backspace and Tab always are): the
// supervisor may type a sign outside minutes mode, everybody digits and "."; outside
// renewal mode only one ".".
bool KeyAllowed(QChar c, const QString& boxText, Mode mode, bool supervisor);

// Minutes mode: 60 x amount / rate, not rounded, as text of at most 15 significant digits;
// "0" for an amount that is not above 0; nothing when the amount is no number or the rate
// is not above 0.
std::optional<QString> MinutesText(const QString& amount, double rate);

// Minutes mode as the strip writes it into a booking's whole-minutes duration box: the
// minutes above rounded to a whole number (a half to the even one, as a save of the box
// rounds), as plain digits; "0" for an amount that is not above 0; nothing when the amount
// is no number, the rate is not above 0 or the minutes are more than a booking can hold.
std::optional<QString> WholeMinutesText(const QString& amount, double rate);

// Top-up mode: the box's amount plus the typed one, in double precision rounded to the
// cent, "0.00"; nothing when either is no number.
std::optional<QString> TopUpText(const QString& amount, const QString& boxText);
std::optional<double> TopUpAmount(const QString& amount);

// Renewal mode: the days, rounded to a whole number (a half to the even one).
std::optional<int> RenewalDays(const QString& text);

} // namespace CreditTopUp
