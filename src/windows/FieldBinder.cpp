/*
 * Keeps a list of bindings, each with a control, column, kind, empty value and the text last
 * shown. fill formats each column value into its control and records the text the control then
 * shows. commit compares each control's text with that record, parses only the changed ones, and
 * writes them to the recordset. format and parse convert between column values and box texts for
 * each Kind. text and setText give one way to read and write line edits, plain text edits, labels,
 * combo boxes and check boxes.
 */
#include "windows/FieldBinder.h"

#include "data/Codecs.h"
#include "data/DbError.h"
#include "data/Recordset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

void FieldBinder::bind(QWidget* control, const QString& column, Kind kind,
                       const QVariant& emptyValue)
{
    // A null control is ignored; a binding's shown text stays empty until fill or clear runs.
    if (control)
        m_bindings.append({control, column, kind, emptyValue, QString()});
}

QString FieldBinder::text(const QWidget* c)
{
    if (auto* e = qobject_cast<const QLineEdit*>(c))
        return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(c))
        return p->toPlainText();
    if (auto* l = qobject_cast<const QLabel*>(c))
        return l->text();
    if (auto* b = qobject_cast<const QComboBox*>(c))
        return b->currentText();
    if (auto* k = qobject_cast<const QCheckBox*>(c))
        return k->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No");
    return {};
}

void FieldBinder::setText(QWidget* c, const QString& t)
{
    if (auto* e = qobject_cast<QLineEdit*>(c)) {
        e->setText(t);
        // The caret goes to the start so the beginning of a long text is in view.
        e->setCursorPosition(0);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(c)) {
        p->setPlainText(t);
    } else if (auto* l = qobject_cast<QLabel*>(c)) {
        l->setText(t);
    } else if (auto* b = qobject_cast<QComboBox*>(c)) {
        // MatchFixedString matches the whole text, ignoring case. If no item matches, an editable
        // combo shows the text and any other combo shows no item.
        const int i = b->findText(t, Qt::MatchFixedString);
        if (i >= 0)
            b->setCurrentIndex(i);
        else if (b->isEditable())
            b->setEditText(t);
        else
            b->setCurrentIndex(-1);
    } else if (auto* k = qobject_cast<QCheckBox*>(c)) {
        k->setChecked(t == QLatin1String("Yes"));
    }
}

QString FieldBinder::format(const QVariant& v, Kind kind)
{
    // An absent or null value shows as an empty box, or as "No" for YesNo.
    if (!v.isValid() || v.isNull())
        return kind == Kind::YesNo ? QStringLiteral("No") : QString();
    switch (kind) {
    case Kind::Text:
    case Kind::Integer:
    case Kind::Real:
        return v.toString();
    case Kind::Money: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? FormatMoney(d) : v.toString();
    }
    case Kind::Percent: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return v.toString();
        // The decimal value as stored (15 significant digits), never cut to cents.
        const int digits = int(std::floor(std::log10(std::max(std::fabs(d), 1.0)))) + 1;
        QString t = QString::number(d, 'f', std::max(2, 15 - digits));
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        while (t.size() - point > 3 && t.endsWith(QLatin1Char('0')))
            t.chop(1);
        return t == QLatin1String("-0.00") ? QStringLiteral("0.00") : t;
    }
    case Kind::DayNumber: {
        bool ok = false;
        const int d = v.toInt(&ok);
        return ok ? FormatDayNumber(d) : v.toString();
    }
    case Kind::TimeOfDay: {
        bool ok = false;
        const int s = v.toInt(&ok);
        return ok ? FormatTimeOfDay(s) : v.toString();
    }
    case Kind::YesNo:
        return v.toInt() != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    return v.toString();
}

bool FieldBinder::parse(const QString& raw, Kind kind, const QVariant& emptyValue, QVariant& out)
{
    // Text is kept exactly as typed, spaces included; every other kind is trimmed first.
    const QString t = kind == Kind::Text ? raw : raw.trimmed();
    if (kind == Kind::Text) {
        out = t;
        return true;
    }
    if (t.isEmpty()) {
        // An empty box gives 0 for YesNo and emptyValue for the other kinds.
        out = kind == Kind::YesNo ? QVariant(0) : emptyValue;
        return true;
    }
    switch (kind) {
    case Kind::Text:
        break;
    case Kind::Integer: {
        static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
        bool ok = false;
        // Both the pattern and the conversion must succeed; the conversion fails on a number
        // beyond the range of qlonglong.
        const qlonglong n = t.toLongLong(&ok);
        if (!re.match(t).hasMatch() || !ok)
            return false;
        out = n;
        return true;
    }
    case Kind::Real:
    case Kind::Money:
    case Kind::Percent: {
        // Accepts "12", "12.", "12.5", ".5" and signed forms. Exponents such as "1e3" and
        // separators are refused. A Money value is rounded to the cent before it is stored.
        static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!re.match(t).hasMatch() || !ok || !std::isfinite(d))
            return false;
        out = kind == Kind::Money ? RoundToCent(d) : d;
        return true;
    }
    case Kind::DayNumber: {
        // "dd-mm-yyyy" must split into exactly three parts; DateFromParts returning 0 means the
        // date is refused.
        const QStringList parts = t.split(QLatin1Char('-'));
        if (parts.size() != 3)
            return false;
        const int day = DateFromParts(parts[0], parts[1], parts[2]);
        if (day == 0)
            return false;
        out = day;
        return true;
    }
    case Kind::TimeOfDay: {
        // "09:30" parses; an hour such as "25:00" gives an invalid time and is refused.
        const QTime time = QTime::fromString(t, QStringLiteral("hh:mm"));
        if (!time.isValid())
            return false;
        out = ToTimeOfDay(time);
        return true;
    }
    case Kind::YesNo:
        // Any text other than "Yes" is stored as 0.
        out = (t == QLatin1String("Yes")) ? 1 : 0;
        return true;
    }
    return false;
}

void FieldBinder::fill(const Recordset& rs)
{
    // A row is current while editing or adding, or when the cursor is on neither BOF nor EOF;
    // otherwise every control is emptied.
    const bool current = rs.editMode() != Recordset::EditMode::None || (!rs.bof() && !rs.eof());
    for (Binding& b : m_bindings) {
        if (!b.control)
            continue;
        setText(b.control, current ? format(rs.value(b.column), b.kind) : QString());
        // The text is read back after setText, so a combo box with no matching item records "" and
        // commit compares like with like.
        b.shown = text(b.control);
    }
}

void FieldBinder::clear()
{
    for (Binding& b : m_bindings) {
        if (!b.control)
            continue;
        // Clearing also resets the recorded text, so an emptied box does not count as changed.
        setText(b.control, QString());
        b.shown = text(b.control);
    }
}

bool FieldBinder::isChanged(const QWidget* control) const
{
    // The first binding of that control decides; a control that is not bound is never changed.
    for (const Binding& b : m_bindings)
        if (b.control == control)
            return text(b.control) != b.shown;
    return false;
}

void FieldBinder::commit(Recordset& rs) const
{
    QList<QPair<QString, QVariant>> values;
    for (const Binding& b : m_bindings) {
        if (!b.control)
            continue;
        const QString t = text(b.control);
        // A control whose text still equals the recorded one is skipped, so its column gets no
        // setValue at all.
        if (t == b.shown)
            continue;
        QVariant v;
        if (!parse(t, b.kind, b.emptyValue, v))
            throw DbError(
                QStringLiteral("\"%1\" is not a valid value for the field %2.").arg(t, b.column));
        values.append({b.column, v});
    }
    for (const auto& [column, v] : values)
        rs.setValue(column, v);
}

QList<QWidget*> FieldBinder::controls() const
{
    QList<QWidget*> out;
    for (const Binding& b : m_bindings)
        if (b.control)
            out.append(b.control);
    return out;
}

QWidget* FieldBinder::control(const QString& column) const
{
    // Column names are compared ignoring case and the first match wins. The result is null when
    // nothing matches, or when the bound control has been deleted.
    for (const Binding& b : m_bindings)
        if (b.column.compare(column, Qt::CaseInsensitive) == 0)
            return b.control;
    return nullptr;
}
