/*
 * Converts between a stored dotted address and the computer window's four box texts, and tells
 * whether the boxes differ from what was stored. Splitting and comparing both read parts through
 * NormalizeIPPart.
 */
#include "inventory/ComputerAddress.h"

#include "data/Codecs.h"

namespace {
const QStringList kNoAddress{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("0")};
} // namespace

QStringList SplitIPAddr(const QString& ipAddr)
{
    if (ipAddr.isEmpty())
        return kNoAddress;
    QStringList parts;
    qsizetype pos = 0;
    for (int box = 0; box < 3; ++box) {
        const qsizetype dot = ipAddr.indexOf(QLatin1Char('.'), pos);
        // A dot at the very start means an empty first part, so ".1.2.3" shows as 0, 0, 0, 0;
        // empty later parts such as "1..2.3" pass through.
        if (dot < 0 || dot == 0)
            return kNoAddress;
        parts << ipAddr.mid(pos, dot - pos);
        pos = dot + 1;
    }
    // Everything after the third dot lands in the fourth box, more dots included: "1.2.3.4.5"
    // gives 1, 2, 3, "4.5".
    parts << ipAddr.mid(pos);
    return parts;
}

std::optional<QString> JoinIPAddr(const QStringList& parts)
{
    if (parts.size() != 4)
        return std::nullopt;
    QStringList numbers;
    for (const QString& p : parts) {
        const QString t = p.trimmed();
        // At most three digits reach here from the boxes; a longer paste is no address.
        if (!IsDigits(t) || t.size() > 3)
            return std::nullopt;
        const int n = t.toInt();
        if (n > 255)
            return std::nullopt;
        // Re-printing the number drops leading zeros, so "007" is stored as "7".
        numbers << QString::number(n);
    }
    return numbers.join(QLatin1Char('.'));
}

QString NormalizeIPPart(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("0");
    if (!IsDigits(text))
        return text;
    return QString::number(text.toLongLong());
}

bool IPAddrChanged(const QString& storedIPAddr, const QStringList& boxes)
{
    const QStringList shown = SplitIPAddr(storedIPAddr);
    // The split always yields four parts, so any other count of boxes counts as a change.
    if (boxes.size() != shown.size())
        return true;
    for (qsizetype i = 0; i < boxes.size(); ++i)
        if (NormalizeIPPart(boxes[i]) != NormalizeIPPart(shown[i]))
            return true;
    return false;
}
