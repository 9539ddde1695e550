#pragma once

#include <QString>
#include <QStringList>

class Connection;
class StationServer;

// Batch runs: one command line sent to one station or to all connected stations, with the
// word that tells the station what to do afterwards.

// The lines of a batch list file in order, an empty line as an empty entry; ends of lines
// are CR, CR LF or LF. A missing or unreadable file gives what was read, or nothing.
QStringList ReadRunList(const QString& path);
// "All" and every station address in the order of their text (stations without one are
// left out). Throws DbError.
QStringList ReadBatchTargets(Connection& db, const QString& allText);
// The message of RUNBAT: the trimmed command, "%" and the closing word without blanks.
QString RunBatchParam(const QString& command, const QString& word);
// Checks and queues RUNBAT for the target ("All" in any letter case: every connected
// station). "" when queued, otherwise why nothing was sent.
QString RunBatch(StationServer* server, const QString& target, const QString& command,
                 const QString& word);
