/*
 * Turns the search pane's criteria text into a parameterised SQL where-text for one catalogue
 * table, and writes the condition text the pane appends to its criteria box. compile runs a Lexer
 * over the text, expecting field, operator and value triples joined by "and". It looks each field
 * up in the table and passes each triple to compileCondition, which checks the value against the
 * field's type class and appends one SQL fragment to parts and its bound values to params in
 * placeholder order. buildCondition writes conditions in the same grammar that compile reads, and
 * every error reaches the user as a DbError.
 */
#include "reporting/SearchCriteria.h"

#include "data/Codecs.h"
#include "data/DbError.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

namespace {
// An optional sign, digits, then an optional fraction with at least one digit: "+3" and "-2.5"
// pass, ".5" and "3." do not.
const QString kNumberPattern = QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$");
const QString kFormHelp = QStringLiteral(
    "A criteria is one or more conditions joined by \"and\", each a field, an operator "
    "(=, <>, >, <, >=, <= or like) and a value.");

bool isBareNumber(const QString& v)
{
    static const QRegularExpression re(kNumberPattern);
    return re.match(v).hasMatch();
}

// Truth words are matched in any letter case; otherwise any bare number counts, nonzero as true
// ("0.0" is false, "2" is true); anything else gives nullopt.
std::optional<bool> truthValue(const QString& v)
{
    const QString s = v.toLower();
    if (s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("on"))
        return true;
    if (s == QLatin1String("false") || s == QLatin1String("no") || s == QLatin1String("off"))
        return false;
    if (isBareNumber(v))
        return v.toDouble() != 0;
    return std::nullopt;
}

// Doubles inner quotes, so it's becomes 'it''s'; the Lexer undoes this when it reads a text token.
QString quoted(const QString& v)
{
    QString q = v;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Dates are typed day first, as the program shows them; the ISO form is read as well.
std::optional<int> parseDate(const QString& text)
{
    // Day first is tried before ISO, with "-", "/" or "." as separator: "31/12/2024" gives year
    // 2024, month 12, day 31.
    static const QRegularExpression dayFirst(
        QStringLiteral("^\\s*([0-9]{1,2})[-/.]([0-9]{1,2})[-/.]([0-9]{4})\\s*$"));
    static const QRegularExpression iso(
        QStringLiteral("^\\s*([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})\\s*$"));
    QDate d;
    if (auto m = dayFirst.match(text); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (auto m2 = iso.match(text); m2.hasMatch())
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    // Catches both no match (a default QDate is invalid) and impossible parts such as 31-02-2024.
    if (!d.isValid())
        return std::nullopt;
    return ToDayNumber(d);
}

struct TimeValue
{
    int seconds = 0;
    bool withSeconds = false;
};

std::optional<TimeValue> parseTime(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // Hours run 0 to 23, minutes and seconds 0 to 59; anything above is rejected, not wrapped.
    if (h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    // "14:30" gives 52200 seconds with withSeconds false; "14:30:05" gives 52205 with withSeconds
    // true.
    return TimeValue{h * 3600 + mi * 60 + s, !m.captured(3).isEmpty()};
}

enum class Tok
{
    End,
    Word,
    Number,
    Text,
    // A Hash token carries the raw text between "#" signs; parseDate or parseTime reads it later,
    // by field type.
    Hash,
    Op
};

struct Token
{
    Tok kind = Tok::End;
    QString text; // the value (quotes and hashes removed, doubled quotes undone)
};

// The Lexer holds only a reference to the text, so the string must outlive it, as the criteria
// argument does in compile.
class Lexer
{
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    // Returns an End token at the end of the text, and again on every later call.
    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c == QLatin1Char('\'')) {
            ++m_i;
            QString v;
            for (;;) {
                if (m_i >= m_s.size())
                    fail(QStringLiteral("A text value has no closing quote."));
                if (m_s[m_i] == QLatin1Char('\'')) {
                    // A doubled quote inside a text is one literal quote: 'a''b' gives a'b.
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                v += m_s[m_i++];
            }
            t.kind = Tok::Text;
            t.text = v;
            return t;
        }
        if (c == QLatin1Char('#')) {
            const qsizetype close = m_s.indexOf(QLatin1Char('#'), m_i + 1);
            if (close < 0)
                fail(QStringLiteral("A date or time value has no closing \"#\"."));
            t.kind = Tok::Hash;
            // The text up to the next "#" is kept untrimmed; the date and time parsers allow
            // blanks around it.
            t.text = m_s.mid(m_i + 1, close - m_i - 1);
            m_i = close + 1;
            return t;
        }
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=')) {
            QString op(c);
            ++m_i;
            // Only "<" and ">" take a second character, giving "<=", ">=" and "<>"; "==" lexes as
            // two "=" tokens, and compile then rejects the second where it expects a value.
            if (m_i < m_s.size() && c != QLatin1Char('=') &&
                (m_s[m_i] == QLatin1Char('=') ||
                 (c == QLatin1Char('<') && m_s[m_i] == QLatin1Char('>'))))
                op += m_s[m_i++];
            t.kind = Tok::Op;
            t.text = op;
            return t;
        }
        if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
            c == QLatin1Char('.')) {
            qsizetype j = m_i + 1;
            // Digits and dots are taken greedily and then validated, so "1.2.3", a lone "-" and
            // ".5" all fail here.
            while (j < m_s.size() && (m_s[j].isDigit() || m_s[j] == QLatin1Char('.')))
                ++j;
            t.text = m_s.mid(m_i, j - m_i);
            if (!isBareNumber(t.text))
                fail(QStringLiteral("\"%1\" is not a number.").arg(t.text));
            m_i = j;
            t.kind = Tok::Number;
            return t;
        }
        // Field names, "like", "and" and truth words are all Word tokens; unquoted text such as
        // Smith is also a Word and is rejected later for a text field.
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = m_i + 1;
            while (j < m_s.size() && (m_s[j].isLetterOrNumber() || m_s[j] == QLatin1Char('_')))
                ++j;
            t.kind = Tok::Word;
            t.text = m_s.mid(m_i, j - m_i);
            m_i = j;
            return t;
        }
        fail(QStringLiteral("The character \"%1\" has no place in a criteria.").arg(c));
    }

    [[noreturn]] static void fail(const QString& why)
    {
        throw DbError(why + QLatin1Char(' ') + kFormHelp);
    }

private:
    const QString& m_s;
    qsizetype m_i = 0;
};

// Gives a token as error messages show it, with a text re-quoted as it was typed.
QString describe(const Token& t)
{
    switch (t.kind) {
    case Tok::End:
        return QStringLiteral("the end of the criteria");
    case Tok::Text:
        return quoted(t.text);
    case Tok::Hash:
        return QLatin1Char('#') + t.text + QLatin1Char('#');
    default:
        return QLatin1Char('"') + t.text + QLatin1Char('"');
    }
}

[[noreturn]] void expected(const QString& what, const Token& got)
{
    throw DbError(QStringLiteral("%1 was expected where the criteria has %2. %3")
                      .arg(what, describe(got), kFormHelp));
}

// The message names the column, not the caption the field list shows.
[[noreturn]] void badValue(const SearchField& f, const Token& v, const QString& kind)
{
    throw DbError(QStringLiteral("The value %1 of %2 is not %3.").arg(describe(v), f.column, kind));
}

// One condition in SQL. Text comparisons ignore letter case, as "like" does.
void compileCondition(const SearchField& f, const QString& op, const Token& v, QStringList& parts,
                      QVariantList& params)
{
    const QString& col = f.column;
    const bool like = op == QLatin1String("like");
    const bool equality = op == QLatin1String("=") || op == QLatin1String("<>");
    // Both checks run before the value is examined, so an operator misuse is reported ahead of a
    // bad value.
    if (like && f.type != SearchFieldType::Text)
        throw DbError(QStringLiteral("The operator like can only be used with text fields, not "
                                     "with %1.")
                          .arg(col));
    if (f.type == SearchFieldType::Boolean && !equality)
        throw DbError(
            QStringLiteral("%1 is a yes/no field: it can only be compared with = or <>.").arg(col));

    // Only a quoted '' counts as empty; an empty Hash token is not, and fails as a date or time
    // instead.
    const bool empty = v.kind == Tok::Text && v.text.isEmpty();
    if (f.type == SearchFieldType::Text) {
        if (v.kind != Tok::Text)
            badValue(f, v, QStringLiteral("a text between single quotes"));
        if (like) {
            // The engine does not narrow a LIKE with ESCAPE through an index, so a pattern
            // with a fixed start also gets the range of texts that begin with it. Both sides
            // ignore ASCII letter case only, as LIKE does.
            const QString prefix = v.text.left(v.text.indexOf(QLatin1Char('*')));
            const bool ascii = std::all_of(prefix.begin(), prefix.end(),
                                           [](QChar c) { return c.unicode() < 0x7F; });
            if (!prefix.isEmpty() && ascii) {
                const QString low = prefix.toLower();
                QString above = low;
                // For a typed "Sm*" the range is from "sm" up to but not including "sn", both
                // compared without letter case.
                above.back() = QChar(low.back().unicode() + 1);
                parts << QStringLiteral("%1 >= ? COLLATE NOCASE AND %1 < ? COLLATE NOCASE AND "
                                        "%1 LIKE ? ESCAPE '\\'")
                             .arg(col);
                params << low << above;
            } else {
                parts << QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(col);
            }
            // The pattern is pushed after low and above, matching the order of the three
            // placeholders.
            params << SearchCriteria::likePattern(v.text);
        } else if (empty && equality) {
            // An empty text and no text at all look the same to the user.
            parts << (op == QLatin1String("=")
                          ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col)
                          : QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(col));
        } else {
            // The search's text indexes ignore letter case as well, so this uses them.
            parts << QStringLiteral("%1 %2 ? COLLATE NOCASE").arg(col, op);
            params << v.text;
        }
        return;
    }

    // Reached only for number, date, time and yes/no fields, since text fields return above.
    if (empty) {
        // An empty value on a number, date, time or yes/no field means "not set": no value,
        // or the 0 that dates and times are stored as when they were never given.
        if (!equality)
            throw DbError(
                QStringLiteral("An empty value of %1 can only be compared with = or <>.").arg(col));
        const bool zeroIsUnset = f.type == SearchFieldType::Date || f.type == SearchFieldType::Time;
        const bool eq = op == QLatin1String("=");
        if (zeroIsUnset)
            parts << (eq ? QStringLiteral("(%1 IS NULL OR %1 = 0)").arg(col)
                         : QStringLiteral("(%1 IS NOT NULL AND %1 <> 0)").arg(col));
        else
            parts << (eq ? QStringLiteral("%1 IS NULL").arg(col)
                         : QStringLiteral("%1 IS NOT NULL").arg(col));
        return;
    }

    switch (f.type) {
    case SearchFieldType::Number: {
        if (v.kind != Tok::Number)
            badValue(f, v, QStringLiteral("a number"));
        parts << QStringLiteral("%1 %2 ?").arg(col, op);
        bool whole = false;
        // "12" converts as a whole number and is bound as an integer; "12.5" fails that conversion
        // and is bound as a double.
        const qlonglong n = v.text.toLongLong(&whole);
        params << (whole ? QVariant(n) : QVariant(v.text.toDouble()));
        return;
    }
    case SearchFieldType::Boolean: {
        const auto b =
            (v.kind == Tok::Word || v.kind == Tok::Number) ? truthValue(v.text) : std::nullopt;
        if (!b)
            badValue(f, v, QStringLiteral("a yes/no value (True, False, Yes or No)"));
        parts << QStringLiteral("%1 %2 ?").arg(col, op);
        params << int(*b);
        return;
    }
    case SearchFieldType::Date: {
        // Only a Hash token can hold a date; a quoted or bare value fails with the example form.
        const auto d = v.kind == Tok::Hash ? parseDate(v.text) : std::nullopt;
        if (!d)
            badValue(f, v, QStringLiteral("a date between \"#\" signs, such as #31-12-2024#"));
        parts << QStringLiteral("%1 %2 ?").arg(col, op);
        params << *d;
        return;
    }
    case SearchFieldType::Time: {
        const auto t = v.kind == Tok::Hash ? parseTime(v.text) : std::nullopt;
        if (!t)
            badValue(f, v, QStringLiteral("a time between \"#\" signs, such as #14:30#"));
        if (t->withSeconds) {
            parts << QStringLiteral("%1 %2 ?").arg(col, op);
            params << t->seconds;
            return;
        }
        // Times are shown to the minute, so a time typed without seconds means the whole
        // minute: "= #10:30#" finds 10:30:17 too.
        const int lo = t->seconds, hi = t->seconds + 59;
        if (op == QLatin1String("=")) {
            parts << QStringLiteral("%1 BETWEEN ? AND ?").arg(col);
            params << lo << hi;
        } else if (op == QLatin1String("<>")) {
            parts << QStringLiteral("%1 NOT BETWEEN ? AND ?").arg(col);
            params << lo << hi;
        } else {
            // "> #10:30#" means after the whole minute (> 37859) and "<= #10:30#" takes all of it
            // (<= 37859); ">=" and "<" compare with lo.
            const bool upper = op == QLatin1String(">") || op == QLatin1String("<=");
            parts << QStringLiteral("%1 %2 ?").arg(col, op);
            params << (upper ? hi : lo);
        }
        return;
    }
    default:
        // Reached for a field of type None.
        throw DbError(QStringLiteral("The field %1 cannot be searched.").arg(col));
    }
}
} // namespace

QString SearchCriteria::buildCondition(const SearchField* field, const QString& operatorText,
                                       const QString& value)
{
    if (!field || field->type == SearchFieldType::None)
        return {};
    QString op, before, after;
    // "Like *N" puts a "*" before the value (ends with N) and "Like N*" after it (begins with N).
    if (operatorText == QLatin1String("Like *N")) {
        op = QStringLiteral("like");
        before = QStringLiteral("*");
    } else if (operatorText == QLatin1String("Like N*")) {
        op = QStringLiteral("like");
        after = QStringLiteral("*");
    } else if (SearchCatalogue::operators(SearchFieldType::Number).contains(operatorText)) {
        op = operatorText;
    } else {
        return {};
    }
    // The value includes any added "*", so the checks below see "*abc", not "abc".
    const QString v = before + value + after;
    const QString head = field->column + QLatin1Char(' ') + op + QLatin1Char(' ');
    // A value that cannot stand in its class's own form is written as text, so that the
    // condition stays one condition and Find names the value that is wrong.
    switch (field->type) {
    case SearchFieldType::Number:
        // An empty value falls through and is written as '', which compile reads as "not set".
        if (!value.isEmpty() && isBareNumber(v))
            return head + v + QLatin1Char(' ');
        break;
    case SearchFieldType::Boolean:
        if (!value.isEmpty() && truthValue(v) && !v.contains(QLatin1Char(' ')))
            return head + v + QLatin1Char(' ');
        break;
    case SearchFieldType::Date:
    case SearchFieldType::Time:
        // A value that already holds "#" would end the date early, so it is quoted instead and
        // compile then reports it as not a date.
        if (!value.isEmpty() && !v.contains(QLatin1Char('#')))
            return head + QLatin1Char('#') + v + QStringLiteral("# ");
        break;
    default:
        break;
    }
    // For example, "abc" typed on a number field becomes col = 'abc', which compile rejects as not
    // a number.
    return head + quoted(v) + QLatin1Char(' ');
}

std::optional<QString> SearchCriteria::appendCondition(const QString& box, const QString& condition)
{
    const QString b = box.trimmed();
    // The limit counts the trimmed box and the condition but not the " and " placed between them.
    if (condition.size() + b.size() > 65535)
        return std::nullopt;
    if (b.isEmpty())
        return condition;
    return b + QStringLiteral(" and ") + condition;
}

QString SearchCriteria::likePattern(const QString& pattern)
{
    QString out;
    out.reserve(pattern.size() + 4);
    // "50%*" becomes "50\%%": the literal percent sign is escaped and the star becomes a wildcard.
    for (QChar c : pattern) {
        if (c == QLatin1Char('*'))
            out += QLatin1Char('%');
        else if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

CompiledCriteria SearchCriteria::compile(const SearchTable& table, const QString& criteria)
{
    // A blank criteria is refused here rather than compiled into an empty where-text.
    if (criteria.trimmed().isEmpty())
        throw DbError(QStringLiteral("The criteria is empty. Choose a field, an operator and a "
                                     "value, then Add a condition."));
    Lexer lex(criteria);
    QStringList parts;
    QVariantList params;
    Token t = lex.next();
    for (;;) {
        if (t.kind != Tok::Word)
            expected(QStringLiteral("A field name"), t);
        // Column names match in any letter case; only columns the table offers as fields are
        // accepted.
        const SearchField* f = table.fieldByColumn(t.text);
        if (!f)
            throw DbError(QStringLiteral("The table %1 has no field %2 to search. The fields that "
                                         "can be searched are those of the field list.")
                              .arg(table.name, t.text));
        const Token opTok = lex.next();
        QString op;
        if (opTok.kind == Tok::Op)
            op = opTok.text;
        else if (opTok.kind == Tok::Word &&
                 opTok.text.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0)
            op = QStringLiteral("like");
        else
            expected(QStringLiteral("An operator"), opTok);
        const Token v = lex.next();
        // Only End and Op are refused here; whether the value suits its field is checked by class
        // in compileCondition.
        if (v.kind == Tok::End || v.kind == Tok::Op)
            expected(QStringLiteral("A value"), v);
        compileCondition(*f, op, v, parts, params);
        t = lex.next();
        if (t.kind == Tok::End)
            break;
        // Conditions may be joined only by "and"; any other word or token after a value is an
        // error.
        if (t.kind != Tok::Word || t.text.compare(QLatin1String("and"), Qt::CaseInsensitive) != 0)
            expected(QStringLiteral("\"and\""), t);
        t = lex.next();
    }
    CompiledCriteria c;
    // One condition is used as is; several become "(a) AND (b)", keeping any OR inside a fragment
    // contained.
    c.where = parts.size() == 1
                  ? parts.first()
                  : QLatin1Char('(') + parts.join(QStringLiteral(") AND (")) + QLatin1Char(')');
    c.params = params;
    return c;
}
