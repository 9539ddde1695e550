#pragma once

#include <QString>
#include <optional>

// The money and time converter's arithmetic, apart from its window.
namespace Converter {

// The rate box's number when it is a number above 0; nothing otherwise (the window then
// takes the PayUnit setting again and refills the box).
std::optional<double> TypedRate(const QString& rateBox);

// Leaving the minute box: minutes / 60 x rate as "0.00"; nothing when the box is empty,
// no number, or holds no minutes.
std::optional<QString> PaymentForMinutes(const QString& minuteBox, double rate);

// Leaving the payment box: 60 x payment / rate, not rounded (at most 15 significant
// digits); nothing when the box is empty, no number, or the rate is not above 0.
std::optional<QString> MinutesForPayment(const QString& paymentBox, double rate);

// Entering the payment or rate box: its number as "0.00"; the text unchanged otherwise.
QString FormatOnEntry(const QString& text);

} // namespace Converter
