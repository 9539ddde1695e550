#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The tables the search pane can search, with the fields it offers on each and the
// columns a results window lists. Every table and column name that search SQL uses comes
// from here, never from typed text.

// The five type classes of a searchable field (the numbers are the column-type codes the
// pane has always used for them; 0 before any field was chosen).
enum class SearchFieldType
{
    None = 0,
    Number = 131,
    Text = 129,
    Date = 133,
    Time = 134,
    Boolean = 11
};

struct SearchField
{
    QString caption; // as the field list shows it
    QString column;
    SearchFieldType type = SearchFieldType::None;
};

// How a results window shows a column.
enum class SearchDisplay
{
    Plain,
    Date,
    Time,
    Money,
    YesNo
};

struct SearchColumn
{
    QString column;
    QString caption;
    SearchDisplay display = SearchDisplay::Plain;
};

struct SearchTable
{
    QString name;
    // The column that names one row: the table's key, or "rowid" for a table without one.
    QString key;
    // The order in which Find and Next walk the rows and a results window lists them; it
    // always ends in a unique column so that "the row after this one" is well defined.
    QStringList order;
    QVector<SearchField> fields;
    // The columns a results window lists, in order. Password columns are not among them.
    QVector<SearchColumn> listColumns;

    const SearchField* field(const QString& caption) const;
    // A field by its column name, in any letter case; nullptr when the table offers none.
    const SearchField* fieldByColumn(const QString& column) const;
    QStringList fieldCaptions() const;
};

class SearchCatalogue
{
public:
    // The ten searchable tables, in the order of their names.
    static const QVector<SearchTable>& tables();
    // The table of exactly this name (letter case counts), nullptr for any other.
    static const SearchTable* table(const QString& name);
    // The operators the pane offers for a type class, in list order.
    static QStringList operators(SearchFieldType type);
};
