/*
 * Keeps the ten settings in one ordered table that drives every step. Load reads each column with
 * its default, LeftText tidies a box as it is left, Validate refuses the first bad text, and Save
 * writes all ten to the first Options row. Texts travel as a list in the order of Fields, so index
 * i of a list matches Fields()[i].
 */
#include "operators/DefaultSettings.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/Transaction.h"

#include <QRegularExpression>

namespace DefaultSettings {

const QList<Field>& Fields()
{
    static const QList<Field> fields = {
        {QStringLiteral("IdlePeriod"), QStringLiteral("Idle Period"), Kind::Whole, 6},
        {QStringLiteral("CurSym"), QStringLiteral("Currency Symbol"), Kind::Text, 3},
        {QStringLiteral("PayUnit"), QStringLiteral("Payment Unit"), Kind::Money, 9},
        {QStringLiteral("OPayUnit"), QStringLiteral("Overdue Pay. Unit"), Kind::Money, 9},
        {QStringLiteral("BonusUnit"), QStringLiteral("Bonus Unit"), Kind::Money, 9},
        {QStringLiteral("BookDur"), QStringLiteral("Booking Duration"), Kind::Whole, 2},
        {QStringLiteral("MEPeriod"), QStringLiteral("Membership Exp. Prd."), Kind::Whole, 5},
        {QStringLiteral("HWEPeriod"), QStringLiteral("Hw. Warranty Exp. Prd."), Kind::Whole, 5},
        {QStringLiteral("MaPeriod"), QStringLiteral("Maintenance Period"), Kind::Whole, 5},
        {QStringLiteral("MaxUsg"), QStringLiteral("Maximum Usage"), Kind::Money, 13},
    };
    return fields;
}

namespace {
bool isMoneyText(const QString& text)
{
    // Accepts digits with an optional point and more digits, or a point followed by digits. So
    // "12", "12.", "1.5" and ".5" pass, while "", ".", "-1" and "1.2.3" fail.
    static const QRegularExpression money(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    return money.match(text).hasMatch();
}
} // namespace

QStringList Load()
{
    QStringList texts;
    for (const Field& f : Fields()) {
        const QVariant v = GetOption(f.column, OptionDefault(f.column));
        texts << (f.kind == Kind::Money ? FormatMoney(v.toDouble()) : v.toString());
    }
    return texts;
}

QString FormatMoneyText(const QString& text)
{
    if (!isMoneyText(text))
        return text;
    return FormatMoney(text.toDouble());
}

QString LeftText(int index, const QString& text)
{
    const Field& f = Fields().value(index);
    if (f.kind == Kind::Text)
        return text;
    // An emptied number or money box becomes "0", so a money box is not refused by Validate for
    // being blank.
    const QString t = text.isEmpty() ? QStringLiteral("0") : text;
    return f.kind == Kind::Money ? FormatMoneyText(t) : t;
}

Problem Validate(const QStringList& texts)
{
    const QList<Field>& fields = Fields();
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        const QString t = texts.value(i);
        // Length is checked first, so a text that is too long is reported that way even if it is
        // also not a number.
        if (t.size() > f.maxLength)
            return {
                i,
                QStringLiteral("%1 takes at most %2 characters.").arg(f.caption).arg(f.maxLength)};
        if (f.kind == Kind::Whole && !IsDigits(t))
            return {i, QStringLiteral("%1 must be a whole number.").arg(f.caption)};
        if (f.kind == Kind::Money && !isMoneyText(t))
            return {i, QStringLiteral("%1 must be an amount such as 1.50.").arg(f.caption)};
        // The length limit of 6 would allow up to 999999 minutes, so the idle period is capped
        // separately: 40000 is refused and 35791 passes.
        if (f.column == QLatin1String("IdlePeriod") && t.toLongLong() > kMaxIdlePeriod)
            return {
                i,
                QStringLiteral("The idle period can be at most %1 minutes.").arg(kMaxIdlePeriod)};
    }
    return {};
}

void Save(Connection& db, const QStringList& texts)
{
    const Problem p = Validate(texts);
    // A refused text throws before the transaction opens, so nothing is written.
    if (!p.ok())
        throw DbError(p.text);
    const QList<Field>& fields = Fields();
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < fields.size(); ++i) {
        // Column names from the fixed list above.
        sets << fields[i].column + QStringLiteral("=?");
        const QString t = texts.value(i);
        // Values are converted per kind and appended in the same order as sets, so each ? gets its
        // own column's value.
        switch (fields[i].kind) {
        case Kind::Whole:
            values << t.toLongLong();
            break;
        case Kind::Money:
            values << t.toDouble();
            break;
        case Kind::Text:
            values << t;
            break;
        }
    }
    Transaction tx(db);
    // Only the first row of Options is changed. If there is no row, n is 0 and the throw comes
    // before commit.
    const int n =
        db.execute(QStringLiteral("UPDATE Options SET ") + sets.join(QLatin1Char(',')) +
                       QStringLiteral(" WHERE rowid = (SELECT rowid FROM Options LIMIT 1)"),
                   values);
    if (n == 0)
        throw DbError(QStringLiteral("The settings row is missing from the database."));
    tx.commit();
}

} // namespace DefaultSettings
