#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class Connection;

// The rows of the operator log (OpLog) as the log's clean-up and its window change them.
namespace OperatorLogRows {

// Deletes every row but the current session's open row, in one transaction; progress gets
// 0..100 along the way. The number of rows deleted. Throws DbError (nothing deleted).
qlonglong DeleteAllButSession(Connection& db, const std::function<void(int)>& progress = {});

// A value typed into a column of the log: OCode a whole number, the dates "dd-mm-yyyy",
// the times "hh:mm" (or "hh:mm:ss"). The logout date and time may be left empty while the
// session is open (0). Nothing, with the reason in why, when the text is no such value.
std::optional<QVariant> ParseEntry(const QString& column, const QString& text, QString* why);

} // namespace OperatorLogRows
