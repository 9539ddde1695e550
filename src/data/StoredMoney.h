#pragma once

#include <QtGlobal>

// Money stored in whole cents.

class Connection;

// Rounds the money an older file holds as the rate arithmetic left it (0.125, 1.0999999) to
// whole cents, once per file and in one transaction, so that what is stored is what every
// window shows and adds up. Rates are left as they are; rows already in whole cents are not
// written; the file is marked done (bit 0 of its user version). Part of the compaction at
// start-up. Throws DbError; the file is then as it was.
void RoundStoredMoney(Connection& db);

// Whether the file is marked as holding whole cents (RoundStoredMoney has rounded it).
bool StoredMoneyInCents(Connection& db);
// How many rows RoundStoredMoney would write.
qint64 MoneyRowsToRound(Connection& db);
