#pragma once

#include "reporting/SearchCatalogue.h"

#include <QString>
#include <QVariantList>
#include <optional>

// A criteria compiled for one table: the text that follows "where" and its bound values.
// Column names in it come from the table's catalogue; every typed value is a parameter.
struct CompiledCriteria
{
    QString where;
    QVariantList params;
};

// The criteria of the search pane: conditions of a column, an operator and a value, each
// ending in one blank, joined by " and ". Text values stand between single quotes (a quote
// inside doubled), dates and times between "#" signs, numbers and truth values bare, an
// empty value as two single quotes; "like" patterns use "*" for any run of characters.
class SearchCriteria
{
public:
    // The condition text for a field, an operator as the operator list shows it and the
    // value as typed; empty when no field was chosen or the operator is unknown.
    static QString buildCondition(const SearchField* field, const QString& operatorText,
                                  const QString& value);
    // The criteria box after adding a condition: the condition alone when the box is blank,
    // else the trimmed box, " and " and the condition. Nothing when the two together would
    // exceed 65535 characters.
    static std::optional<QString> appendCondition(const QString& box, const QString& condition);

    // Compiles the criteria for the table. Anything outside the grammar above, a column the
    // table does not offer for searching, or a value not of its column's class throws a
    // DbError whose text tells the user what is wrong. The same compiled criteria serve
    // Find, Next and List, so they give the criteria one meaning.
    static CompiledCriteria compile(const SearchTable& table, const QString& criteria);

    // The "like" pattern with "*" as any run of characters, in SQL form with "\" as the
    // escape character (literal "%", "_" and "\" escaped).
    static QString likePattern(const QString& pattern);
};
