#pragma once

#include "reporting/SearchCatalogue.h"
#include "reporting/SearchCriteria.h"

#include <QVariant>

class Connection;

// Find and Next of the search pane over one table, walking the table's rows in the
// catalogue's order. It asks the database for the next match instead of holding a copy of
// the table, so re-targeting costs nothing and every search sees the current rows; the
// place it stands on is the last match's place in that order, so rows added or deleted
// meanwhile never shift it.
class SearchCursor
{
public:
    enum class Outcome
    {
        Nothing, // no rows, or Next stepped past the last row: nothing to say
        Found,   // foundKey() names the match
        NoMatch  // no further row satisfies the criteria
    };

    SearchCursor(Connection& connection, const SearchTable& table);
    // For tests: how many keys ahead are tried in order before the engine chooses its way.
    void setNearKeys(qint64 keys) { m_nearKeys = keys; }

    const SearchTable& table() const { return m_table; }
    // Back to the first row, as after re-targeting.
    void reset();
    // From the first row, itself included.
    Outcome find(const CompiledCriteria& criteria);
    // From the row after the current one. After a search that found nothing the cursor
    // stands past the last row, and stepping on from there throws a DbError.
    Outcome next(const CompiledCriteria& criteria);
    // The key (or rowid) of the current match.
    QVariant foundKey() const;
    bool pastEnd() const { return m_state == State::PastEnd; }

private:
    enum class State
    {
        First,
        OnRow,
        PastEnd
    };

    QString orderList() const;
    // The rows after m_place in the walking order.
    QString afterPlace(QVariantList& params) const;
    // notIndexed: along the key alone, whatever indexes the criteria could use.
    std::optional<QVariantList> firstRow(const QString& where, const QVariantList& params,
                                         bool notIndexed = false);
    // The first row after from (a key) that satisfies where: the rows just ahead first.
    std::optional<QVariantList> firstMatch(const QString& where, const QVariantList& params,
                                           const QVariant& from);

    Connection& m_connection;
    const SearchTable& m_table;
    State m_state = State::First;
    // How far along the keys firstMatch looks on its own before the engine chooses.
    qint64 m_nearKeys;
    QVariantList m_place; // the order columns' values of the current row
};
