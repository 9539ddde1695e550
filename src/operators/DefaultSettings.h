#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// The ten business settings of the default-settings dialog, apart from the dialog: what
// each box holds, how it is shown, which texts are refused, and the one save of all ten.
namespace DefaultSettings {

enum class Kind
{
    Whole, // digits only
    Text,  // any text, may be empty
    Money  // digits and at most one "."
};

struct Field
{
    QString column; // the settings row's column
    QString caption;
    Kind kind;
    int maxLength;
};

// In box order: IdlePeriod, CurSym, PayUnit, OPayUnit, BonusUnit, BookDur, MEPeriod,
// HWEPeriod, MaPeriod, MaxUsg.
const QList<Field>& Fields();

// The longest idle period a millisecond timer can count (2^31 - 1 ms).
constexpr qint64 kMaxIdlePeriod = 35791;

// The boxes' texts as stored (the defaults where a value is missing); money as "0.00".
QStringList Load();

// A money text as "0.00"; an empty text or one that is no number is left as it is.
QString FormatMoneyText(const QString& text);

// The text a box gets when it is left: a number box is never empty ("0"), a money box is
// formatted.
QString LeftText(int index, const QString& text);

struct Problem
{
    int index = -1; // the first box refused, -1 when all are good
    QString text;
    bool ok() const { return index < 0; }
};
// Checks every box before anything is written.
Problem Validate(const QStringList& texts);

// Writes all ten values in one transaction; throws DbError (nothing written) on failure.
void Save(Connection& db, const QStringList& texts);

} // namespace DefaultSettings
