#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class Recordset;

// Puts the columns of a recordset's current row into a window's boxes and labels, and at
// Update writes back only the boxes whose text the user (or the window) changed since they
// were filled, so a save never touches a column nobody changed.
class FieldBinder
{
public:
    enum class Kind
    {
        Text,
        Integer,
        Real,
        Money,     // "0.00"
        Percent,   // a ratio kept as typed, shown with at least two decimals ("0.00", "12.345")
        DayNumber, // "dd-mm-yyyy"
        TimeOfDay, // "hh:mm"
        YesNo      // a check box, or "Yes"/"No"
    };

    // Binds a line edit, plain text edit, label, combo box or check box to a column. An
    // empty box of a number column is written as emptyValue (NULL unless given).
    void bind(QWidget* control, const QString& column, Kind kind = Kind::Text,
              const QVariant& emptyValue = {});

    // Shows the recordset's current row (the edit buffer while adding); every control is
    // emptied when there is no current row.
    void fill(const Recordset& rs);
    void clear();
    // Writes each control whose text differs from what fill() showed into the recordset's
    // edit buffer. A text that is no value of its column's kind is refused with a message
    // naming the field, before anything is written.
    void commit(Recordset& rs) const;
    bool isChanged(const QWidget* control) const;

    QList<QWidget*> controls() const;
    QWidget* control(const QString& column) const;

    static QString text(const QWidget* control);
    static void setText(QWidget* control, const QString& text);
    static QString format(const QVariant& value, Kind kind);
    // The column value of a text; false when the text is no value of the kind.
    static bool parse(const QString& text, Kind kind, const QVariant& emptyValue, QVariant& out);

private:
    struct Binding
    {
        QPointer<QWidget> control;
        QString column;
        Kind kind;
        QVariant emptyValue;
        QString shown;
    };
    QList<Binding> m_bindings;
};
