/*
 * Drives the engine's online backup in three steps the caller orders: lock, copyAllButLast,
 * commit. Each goes through step, which frees the backup handle once the copy finishes or fails,
 * so a later step throws instead of using it.
 */
#include "data/maintenance/PageCopy.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <sqlcipher/sqlite3.h>

PageCopy::PageCopy(Connection& from, Connection& to, const QString& failure)
    : m_from(from), m_to(to), m_failure(failure)
{
    m_backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!m_backup)
        throw DbError(m_failure.arg(to.lastErrorText()), sqlite3_extended_errcode(to.handle()));
}

PageCopy::~PageCopy()
{
    if (m_backup)
        sqlite3_backup_finish(m_backup);
}

void PageCopy::lock()
{
    // No page yet: the destination's write lock, and the source's page count.
    step(0);
}

void PageCopy::copyAllButLast()
{
    // Copies all but one page so the destination commits only in commit(). Example: 10 remaining
    // copies 9 and leaves 1. With 0 or 1 remaining, nothing is copied here.
    if (m_backup && sqlite3_backup_remaining(m_backup) > 1)
        step(sqlite3_backup_remaining(m_backup) - 1);
}

void PageCopy::commit()
{
    step(-1);
}

void PageCopy::step(int pages)
{
    if (!m_backup)
        throw DbError(m_failure.arg(QStringLiteral("the copy was dropped")));
    const int rc = sqlite3_backup_step(m_backup, pages);
    const bool done = rc == SQLITE_DONE;
    // A zero or positive step that left pages to copy keeps the handle. A finished, failing or
    // whole (-1) step ends the copy here.
    if (rc == SQLITE_OK && !(pages < 0))
        return;
    sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    if (done)
        return;
    // The failing side's own words: the file written ("database or disk is full") or the
    // file read.
    const QString why = sqlite3_errcode(m_to.handle()) != SQLITE_OK ? m_to.lastErrorText()
                        : sqlite3_errcode(m_from.handle()) != SQLITE_OK
                            ? m_from.lastErrorText()
                            : QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(m_failure.arg(why), rc);
}
