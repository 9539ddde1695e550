/*
 * Reads and writes the columns of the single Options row by name. Each name is first looked up,
 * ignoring case, in a fixed table of known columns, and only the table's own spelling is put into
 * the SQL text. Values being written are converted to the column's type by fitted(). A DbError
 * from the lookup, the conversion or the database is shown through ShowErrorResult and turned into
 * the caller's default or false. The typed getters pass the table's default for the column.
 */
#include "data/Options.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "platform/HelpAgent.h"
#include "platform/Registry.h"

#include <cmath>
#include <limits>

namespace {
enum class ColumnType
{
    Integer,
    Real,
    Text
};

struct Column
{
    const char* name;
    ColumnType type;
    QVariant defaultValue;
    int maxLength; // text only; 0 = free
};

// Built once on the first call and never changed, so the pointers and references handed out by
// findColumn and requireColumn stay valid.
const QList<Column>& columns()
{
    static const QList<Column> list = {
        {"IdlePeriod", ColumnType::Integer, 5, 0},
        {"CurSym", ColumnType::Text, QStringLiteral("RM"), 3},
        {"PayUnit", ColumnType::Real, 1.5, 0},
        {"OPayUnit", ColumnType::Real, 2, 0},
        {"BonusUnit", ColumnType::Real, 1.5, 0},
        {"BookDur", ColumnType::Integer, 60, 0},
        {"MEPeriod", ColumnType::Integer, 365, 0},
        {"HWEPeriod", ColumnType::Integer, 365, 0},
        {"MaPeriod", ColumnType::Integer, 30, 0},
        {"MaxUsg", ColumnType::Real, 10, 0},
        {"ListenPort", ColumnType::Integer, 10000, 0},
        {"SuperName", ColumnType::Text, QStringLiteral("Admin"), 20},
        {"SuperPass", ColumnType::Text, QStringLiteral("Wendrix"), 0},
        {"SuperIdlePass", ColumnType::Text, QVariant(), 0},
    };
    return list;
}

// Linear scan with a case-insensitive compare, so "curSym" finds CurSym. Gives nullptr for an
// unknown name.
const Column* findColumn(const QString& name)
{
    for (const Column& c : columns())
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const Column& requireColumn(const QString& name)
{
    const Column* c = findColumn(name);
    if (!c)
        throw DbError(QStringLiteral("Item cannot be found in the collection corresponding to "
                                     "the requested name or ordinal: %1")
                          .arg(name));
    return *c;
}

// The value converted to the column's type, or a refusal.
QVariant fitted(const Column& c, const QVariant& value)
{
    // The trimmed text is used only to parse numbers given as strings. Text columns keep and
    // measure the untrimmed value.
    const QString text = value.toString().trimmed();
    const auto refuse = [&] {
        return DbError(QStringLiteral("The value \"%1\" does not fit the setting %2.")
                           .arg(value.toString(), QLatin1String(c.name)));
    };
    switch (c.type) {
    case ColumnType::Integer: {
        bool ok = false;
        const double d =
            value.typeId() == QMetaType::QString ? text.toDouble(&ok) : value.toDouble(&ok);
        // Only a finite whole number inside the qint32 range passes. For example, "5.0" becomes 5,
        // while "5.5" or "1e10" is refused.
        if (!ok || !std::isfinite(d) || d != std::floor(d) ||
            d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max())
            throw refuse();
        return int(d);
    }
    case ColumnType::Real: {
        bool ok = false;
        const double d =
            value.typeId() == QMetaType::QString ? text.toDouble(&ok) : value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw refuse();
        return d;
    }
    case ColumnType::Text:
        // A maxLength of 0 means no limit. With CurSym's limit of 3, "ABCD" is refused.
        if (c.maxLength > 0 && value.toString().size() > c.maxLength)
            throw refuse();
        return value.toString();
    }
    // Reached only for a type value outside the three cases, and then the value is returned
    // unchanged.
    return value;
}
} // namespace

QVariant OptionDefault(const QString& column)
{
    const Column* c = findColumn(column);
    // An unknown name gives an invalid QVariant without showing any error, unlike GetOption.
    return c ? c->defaultValue : QVariant();
}

QVariant GetOption(const QString& column, const QVariant& defaultValue)
{
    try {
        const Column& c = requireColumn(column);
        Connection& db = SharedConnection();
        // The statement is cached and reused across calls, so the reset below is what lets the
        // next call step from the first row again.
        Statement& st =
            db.cached(QStringLiteral("SELECT %1 FROM Options LIMIT 1").arg(QLatin1String(c.name)));
        if (!st.step())
            throw DbError(QStringLiteral("Either BOF or EOF is True, or the current record has "
                                         "been deleted: the settings row is missing."));
        const QVariant v = st.value(0);
        st.reset();
        // A NULL stored in the row also gives the caller's default.
        return v.isNull() ? defaultValue : v;
    } catch (const DbError& e) {
        ShowErrorResult(e.text());
        return defaultValue;
    }
}

bool SetOption(const QString& column, const QVariant& value)
{
    // A null or invalid value is refused without showing anything, so no column can be set to NULL
    // through this function.
    if (!value.isValid() || value.isNull())
        return false;
    try {
        const Column& c = requireColumn(column);
        const QVariant v = fitted(c, value);
        Connection& db = SharedConnection();
        // The subquery limits the update to the first row by rowid, and n is the number of rows
        // changed.
        const int n = db.execute(
            QStringLiteral("UPDATE Options SET %1=? WHERE rowid=(SELECT rowid FROM Options "
                           "LIMIT 1)")
                .arg(QLatin1String(c.name)),
            {v});
        // Zero rows changed means the Options table is empty.
        if (n == 0)
            throw DbError(QStringLiteral("Either BOF or EOF is True, or the current record has "
                                         "been deleted: the settings row is missing."));
        return true;
    } catch (const DbError& e) {
        ShowErrorResult(e.text());
        return false;
    }
}

int GetOptionInt(const QString& column)
{
    // When no default exists, the invalid QVariant converts to 0, 0.0 or an empty string.
    return GetOption(column, OptionDefault(column)).toInt();
}
double GetOptionDouble(const QString& column)
{
    return GetOption(column, OptionDefault(column)).toDouble();
}
QString GetOptionText(const QString& column)
{
    return GetOption(column, OptionDefault(column)).toString();
}

QString BuiltInSuperPass()
{
    // Reads the registry value under kRegOption, falling back to the literal when it is absent.
    return GetRegText(kRegOption, QStringLiteral("DefaultSuperPass"), QStringLiteral("Wendrix"));
}
