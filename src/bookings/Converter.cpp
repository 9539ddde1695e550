/*
 * Converts between minutes and money at a rate for the converter window. Every box goes through
 * CreditTopUp::ParseAmount, which reads empty as 0, so an empty box is caught first by a trimmed
 * check.
 */
#include "bookings/Converter.h"

#include "bookings/CreditTopUp.h"
#include "data/Codecs.h"

namespace Converter {

std::optional<double> TypedRate(const QString& rateBox)
{
    if (rateBox.trimmed().isEmpty())
        return std::nullopt;
    const auto rate = CreditTopUp::ParseAmount(rateBox);
    // The negated comparison also refuses NaN, as well as 0 and negatives.
    if (!rate || !(*rate > 0))
        return std::nullopt;
    return rate;
}

std::optional<QString> PaymentForMinutes(const QString& minuteBox, double rate)
{
    if (minuteBox.trimmed().isEmpty())
        return std::nullopt;
    const auto minutes = CreditTopUp::ParseAmount(minuteBox);
    if (!minutes || !(*minutes / 60.0 > 0))
        return std::nullopt;
    // Example: 90 minutes at rate 2 gives 1.5 x 2 = 3 before formatting.
    return FormatMoney(*minutes / 60.0 * rate);
}

std::optional<QString> MinutesForPayment(const QString& paymentBox, double rate)
{
    if (paymentBox.trimmed().isEmpty())
        return std::nullopt;
    // The rate and amount checks are left to MinutesText.
    return CreditTopUp::MinutesText(paymentBox, rate);
}

QString FormatOnEntry(const QString& text)
{
    if (text.trimmed().isEmpty())
        return text;
    const auto n = CreditTopUp::ParseAmount(text);
    return n ? FormatMoney(*n) : text;
}

} // namespace Converter
