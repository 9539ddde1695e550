/*
 * Parses and checks the numbers typed into the top-up strip and turns them into minutes, money or
 * days. Every conversion starts from ParseAmount, so all of them share its rules: empty text is 0,
 * and anything else must be a plain signed decimal.
 */
#include "bookings/CreditTopUp.h"

#include "data/Codecs.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace CreditTopUp {

std::optional<double> ParseAmount(const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return 0.0;
    // Accepts "12", "12.", ".5" and "-3.25"; refuses "1e3", "1,000", a lone "+" and two dots.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

bool KeyAllowed(QChar c, const QString& boxText, Mode mode, bool supervisor)
{
    // Characters 8 and 9 are Backspace and Tab.
    if (c == QChar(8) || c == QChar(9))
        return true;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    // In renewal mode a second "." gets through the key filter, and ParseAmount then refuses that
    // text.
    if (c == QLatin1Char('.'))
        return mode == Mode::Renewal || !boxText.contains(QLatin1Char('.'));
    if (c == QLatin1Char('+') || c == QLatin1Char('-'))
        return supervisor && mode != Mode::Minutes;
    return false;
}

std::optional<QString> MinutesText(const QString& amount, double rate)
{
    const auto a = ParseAmount(amount);
    // A NaN or infinite rate is refused before the division.
    if (!a || !(rate > 0) || !std::isfinite(rate))
        return std::nullopt;
    if (!(*a > 0))
        return QStringLiteral("0");
    // Example: amount 5 at rate 2 gives 150.
    return QString::number(60.0 * (*a / rate), 'g', 15);
}

std::optional<QString> WholeMinutesText(const QString& amount, double rate)
{
    const auto a = ParseAmount(amount);
    if (!a || !(rate > 0) || !std::isfinite(rate))
        return std::nullopt;
    if (!(*a > 0))
        return QStringLiteral("0");
    // Example: amount 3 at rate 8 gives 22.5, written as 22.
    const double minutes = std::nearbyint(60.0 * (*a / rate)); // halves go to the even one
    if (!std::isfinite(minutes) || minutes >= double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return QString::number(qint64(minutes));
}

std::optional<double> TopUpAmount(const QString& amount)
{
    return ParseAmount(amount);
}

std::optional<QString> TopUpText(const QString& amount, const QString& boxText)
{
    const auto a = ParseAmount(amount);
    if (!a || boxText.trimmed().isEmpty())
        return std::nullopt;
    const auto box = ParseAmount(boxText);
    if (!box)
        return std::nullopt;
    // An empty typed amount parses as 0, so the box's amount comes back unchanged; an empty box
    // gives nothing.
    return FormatMoney(RoundToCent(*box) + RoundToCent(*a)); // the two amounts as shown, added
}

std::optional<int> RenewalDays(const QString& text)
{
    const auto d = ParseAmount(text);
    if (!d)
        return std::nullopt;
    const double r = std::nearbyint(*d); // halves go to the even neighbour
    // Days beyond half the int range either way give nothing. Example: 2.5 days gives 2.
    if (r > std::numeric_limits<int>::max() / 2 || r < std::numeric_limits<int>::min() / 2)
        return std::nullopt;
    return int(r);
}

} // namespace CreditTopUp
