#pragma once

#include <QString>
#include <QVariant>

// How the card previews turn the values of a record window into their texts.

// A number as the text of its absolute value (-17 gives "17"); a value with no row behind
// it (no type at all) counts as 0, a null column gives "", anything else its trimmed text.
QString CardIdText(const QVariant& id);
// The trimmed text of a value; "" for null.
QString CardText(const QVariant& value);
// Characters first..first+count-1 (counted from 1) of a text, "" past its end.
QString CardRow(const QString& text, int first, int count);

// Colours of a card's number: light blue for 0 or more, light red below (as 0xRRGGBB).
constexpr unsigned kCardIdBlue = 0xC0C0FF;
constexpr unsigned kCardIdRed = 0xFFC0C0;
inline unsigned CardIdColour(bool notNegative)
{
    return notNegative ? kCardIdBlue : kCardIdRed;
}
