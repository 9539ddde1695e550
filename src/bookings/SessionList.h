#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Connection;
class StationControl;

// The list of running and waiting sessions apart from its grids: forced completion of a
// running session at the counter, and the changes the supervisor types into the grids,
// both under the booking rules.

// The lists: started and not yet charged, and not yet started and not charged.
inline const QString kOnlineSessionsSql = QStringLiteral(
    "SELECT BookNo,ComNo,MemNo,CustIC,BDate,BDur,BStart,OLog,BEnd,Pay,OPay,BDone FROM Booking "
    "WHERE BStart<>0 AND Pay=0 ORDER BY BookNo,ComNo,MemNo,CustIC,BDate,BDur,BStart,OLog");
inline const QString kOfflineSessionsSql = QStringLiteral(
    "SELECT BookNo,ComNo,MemNo,CustIC,BDate,BDur,BStart,OLog,BEnd,Pay,OPay,BDone FROM Booking "
    "WHERE BStart=0 AND Pay=0 ORDER BY BookNo,ComNo,MemNo,CustIC,BDate,BDur,BStart,OLog");

// Ends and charges the running session of a booking at the counter, as the booking
// window's recovery does, without a word to the station; its station is marked "Free" (or
// "Disconnect" when it has no connection) only when the session was really ended. The row
// is read as stored now.
struct ForcedDone
{
    bool ended = false;
    QString message; // what went wrong, "" when ended
};
ForcedDone ForceDone(StationControl& stations, Connection& db, const QVariant& bookNo);

// Ends every booking of a snapshot of the list's keys, in order; progress gets 0..100.
struct ForcedDoneAll
{
    int ended = 0;
    QStringList problems;
};
ForcedDoneAll ForceDoneAll(StationControl& stations, Connection& db, const QVariantList& bookNos,
                           const std::function<void(int percent)>& progress = {});

// The columns of the lists that may be changed in a grid.
bool IsSessionColumnEditable(const QString& column);
// Stores a changed cell of a waiting booking, stamping the operator. "" when stored,
// otherwise why not. Only the supervisor may change the lists.
QString EditSessionCell(Connection& db, const QVariant& bookNo, const QString& column,
                        const QVariant& value, int opCode);
// Deletes a booking that is not running. "" when deleted, otherwise why not.
QString DeleteSession(Connection& db, const QVariant& bookNo, int opCode);
