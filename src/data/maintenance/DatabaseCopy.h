#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Copies of a database made by the engine itself (its online backup), for the backup and the
// restore: the source is read under its read snapshot and the copy written under the
// engine's locks, so nothing of ours reads or writes either file beside the engine.

class Connection;

// Copies every page of `from` into `to` with the engine's online backup, in one step: the
// source's read snapshot is held for the whole copy, so writes meanwhile land either
// wholly before or wholly after it. The destination is written through the engine too,
// under its own locks.
//
// With `beforeCommit`, every page but the last is copied first, under the destination's
// write lock; then `beforeCommit` runs, and what it throws rolls the copy back whole (the
// destination as it was); else the last page is copied and the copy committed.
void CopyPages(Connection& from, Connection& to,
               const QString& failure = QStringLiteral("The copy could not be written: %1"),
               const std::function<void()>& beforeCommit = {});

// How a copy is written: under which key, through which file layer, and what is done to it
// once it is whole, before it is moved into place.
struct CopyWork
{
    QByteArray key;              // empty: the database key
    const char* layer = nullptr; // the engine's default
    std::function<void(Connection& copy)> finishing = {};
    // The whole copy stays at the target's name with ".part" added: the caller moves it.
    bool leaveAsPart = false;
};

// A whole copy of the database behind `source` at `target`, written beside it first and
// moved into place once complete.
// Throws DbError with `failure` around the cause; no part of the copy is left then.
void CopyDatabase(Connection& source, const QString& target,
                  const QString& failure = QStringLiteral("The copy could not be written: %1"),
                  const CopyWork& work = {});
