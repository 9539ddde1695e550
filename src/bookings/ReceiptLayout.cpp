/*
 * Turns the values passed to the booking receipt into the fifteen label texts of its face, picks
 * what each print pass hides, and checks and totals the extra charge typed on the receipt. Values
 * arrive as QVariants. The helpers number and whole turn a null or unconvertible one into nothing,
 * so the receipt shows an empty text rather than a zero.
 */
#include "bookings/ReceiptLayout.h"

#include "data/Codecs.h"

#include <QRegularExpression>

namespace {
std::optional<double> number(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The null check makes a null value give nothing, whatever the conversion reports.
    if (v.isNull() || !ok)
        return std::nullopt;
    return d;
}

std::optional<int> whole(const QVariant& v)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    if (v.isNull() || !ok)
        return std::nullopt;
    return n;
}

QString money(const QVariant& v)
{
    const auto d = number(v);
    return d ? FormatMoney(*d) : QString();
}

QString timeOfDay(const QVariant& v)
{
    const auto seconds = whole(v);
    return seconds ? FormatTimeOfDay(*seconds) : QString();
}
} // namespace

// Each print hides what it does not show. Logo hides values, captions and lines; Outline hides
// only the values; Data hides captions, lines and logo; All hides nothing.
ReceiptHidden HiddenWhilePrinting(ReceiptPart part)
{
    ReceiptHidden h;
    switch (part) {
    case ReceiptPart::All:
        break;
    case ReceiptPart::Logo:
        h.values = h.captions = h.lines = true;
        break;
    case ReceiptPart::Outline:
        h.values = true;
        break;
    case ReceiptPart::Data:
        h.captions = h.lines = h.logo = true;
        break;
    }
    return h;
}

ReceiptFace FillReceipt(const ReceiptValues& v, int currentOpCode, const QString& currency,
                        const QDate& today)
{
    ReceiptFace face;
    auto& l = face.labels;
    // Labels 10 to 13 all carry the currency text.
    for (int i = 10; i <= 13; ++i)
        l[i] = currency;
    // A negative code means nobody is logged in: -3 is shown as "3" on grey.
    face.operatorOnGrey = currentOpCode < 0;
    l[0] = QString::number(currentOpCode < 0 ? -currentOpCode : currentOpCode);
    if (!v.UserID.isNull())
        l[1] = v.UserID.toString();
    if (const auto minutes = whole(v.BookDur))
        l[2] = QString::number(*minutes) + QStringLiteral(" minute(s)");
    l[3] = timeOfDay(v.TimeStart);
    l[4] = timeOfDay(v.TimeEnd);
    const auto day = whole(v.BookDate);
    // Without a booking date, today's day number is shown.
    l[5] = FormatDayNumber(day ? *day : ToDayNumber(today));
    l[6] = money(v.Payment);
    l[7] = money(v.OPayment);
    l[8] = FormatMoney(0); // what the extra-charge box holds until it is changed
    // With the extra charge still 0, the total at load is Payment plus OPayment, or empty when
    // either is missing.
    l[9] = ReceiptTotal(v.Payment, v.OPayment, 0);
    if (!v.BookNum.isNull())
        l[14] = v.BookNum.toString();
    return face;
}

bool IsExtraChargeText(const QString& text)
{
    // "12.5", "12.", "." and "" match; "1.234", "-1" and "1,5" do not.
    static const QRegularExpression amount(QStringLiteral("^[0-9]*(\\.[0-9]{0,2})?$"));
    return text.size() <= 10 && amount.match(text).hasMatch();
}

std::optional<double> ExtraCharge(const QString& text)
{
    if (!IsExtraChargeText(text))
        return std::nullopt;
    if (text.isEmpty() || text == QLatin1String("."))
        return 0.0;
    return text.toDouble();
}

QString ReceiptTotal(const QVariant& payment, const QVariant& oPayment, double extra)
{
    const auto pay = number(payment);
    const auto opay = number(oPayment);
    // One missing charge empties the total instead of giving a partial sum.
    if (!pay || !opay)
        return {};
    // The sum of the three amounts as the receipt shows them, so the total adds up.
    return FormatMoney(RoundToCent(extra) + RoundToCent(*opay) + RoundToCent(*pay));
}
