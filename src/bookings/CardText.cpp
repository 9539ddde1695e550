/*
 * Turns record values into card texts: CardIdText tries a whole number, then a double, then the
 * trimmed text, and CardRow cuts a slice by a position counted from 1.
 */
#include "bookings/CardText.h"

#include <cmath>

QString CardIdText(const QVariant& id)
{
    if (!id.isValid())
        return QStringLiteral("0");
    if (id.isNull())
        return {};
    bool ok = false;
    const qlonglong whole = id.toLongLong(&ok);
    if (ok)
        return QString::number(whole < 0 ? -whole : whole);
    const double number = id.toDouble(&ok);
    if (ok)
        return QString::number(std::fabs(number));
    return id.toString().trimmed();
}

QString CardText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

QString CardRow(const QString& text, int first, int count)
{
    // Example: first 21 and count 20 on a 25-character name gives characters 21 to 25.
    return text.mid(first - 1, count);
}
