#include "server/TickBatch.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/KeptFile.h"
#include "data/WaitingEnds.h"
#include "platform/HelpAgent.h"
#include "server/StationNotifier.h"

#include <QDir>
#include <QThread>
#include <algorithm>
#include <sqlcipher/sqlite3.h>

TickBatch::TickBatch(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks))
{
    Connection::setHeldWritesRelease(
        [this](sqlite3* db, bool waiting) { onHeldWritesWanted(db, waiting); });
    SetSessionEndListener(this, [this](const SessionEndMade& end) {
        if (m_open && m_workDepth > 0)
            m_ends.append(end);
    });
}

TickBatch::~TickBatch()
{
    RemoveSessionEndListener(this);
    Connection::setHeldWritesRelease({});
}

void TickBatch::forget()
{
    m_undoneEnds.clear();
    m_waiting.clear();
    m_againInBatch.clear();
    m_endsDatabase.clear();
    m_endsSalt.clear();
}

bool TickBatch::run(const std::function<void()>& work)
{
    const bool outer = m_workDepth == 0;
    const OwnWork access(*this);
    ++m_workDepth;
    bool savepoint = false;
    const qsizetype endsBefore = m_ends.size();
    if (outer && m_open) {
        try {
            // A long run makes thousands of these: each on a statement prepared once.
            SharedConnection().execute(QStringLiteral("SAVEPOINT kov_frame"));
            savepoint = true;
        } catch (const DbError&) {
        }
    }
    bool ok = true;
    try {
        work();
    } catch (const std::exception& e) {
        ok = false;
        if (savepoint) {
            try {
                SharedConnection().execute(QStringLiteral("ROLLBACK TO kov_frame"));
            } catch (const DbError&) {
            }
            // The session ends the frame wrote are undone with it, but their stations
            // may be gone: they are made again.
            if (endsBefore < m_ends.size()) {
                const QList<SessionEndMade> undone = m_ends.mid(endsBefore);
                m_ends.resize(endsBefore);
                endsUndone(undone);
            }
        }
        m_hooks.log(QStringLiteral("Database error [%1]; that frame's work was undone")
                        .arg(QString::fromUtf8(e.what())));
    }
    if (savepoint) {
        try {
            SharedConnection().execute(QStringLiteral("RELEASE kov_frame"));
        } catch (const DbError&) {
        }
    }
    --m_workDepth;
    return ok;
}

void TickBatch::open()
{
    try {
        Connection& db = SharedConnection();
        if (m_open) {
            if (db.handle() == m_db && db.inTransaction())
                return;
            // Gone without its commit (the connection was closed under it).
            commit();
        }
        // Someone else's transaction: the work would be committed or undone with it, with
        // no savepoint of its own. It waits, as for another program's lock.
        if (db.inTransaction()) {
            if (!m_fileLocked)
                m_hooks.log(QStringLiteral("The station work waits: the database connection is "
                                           "inside another transaction"));
            m_fileLocked = true;
            return;
        }
        // Tried every few milliseconds while another program holds the lock: the try is the
        // engine's own, on a statement prepared once.
        if (!db.tryBeginWrite()) {
            m_fileLocked = true;
            return;
        }
        m_fileLocked = false;
        m_open = true;
        m_db = db.handle();
        ++m_number;
        StationNotifier::instance().hold();
    } catch (const DbError& e) {
        const int primary = e.code() & 0xFF;
        m_fileLocked = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
        // Each write then commits on its own.
    }
}

bool TickBatch::commit()
{
    if (!m_open)
        return true;
    ++m_ownWork;
    m_open = false;
    bool ok = false;
    QString why = QStringLiteral("the transaction was gone");
    try {
        Connection& db = SharedConnection();
        if (db.handle() == m_db && db.inTransaction()) {
            db.exec(QStringLiteral("COMMIT"));
            ok = true;
        }
    } catch (const DbError& e) {
        why = e.text();
        try {
            SharedConnection().exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
        }
    }
    m_db = nullptr;
    if (!ok) {
        m_hooks.log(QStringLiteral("Database error [%1]; the logins and logouts of that tick "
                                   "were undone")
                        .arg(why));
        m_hooks.closed(m_number, false);
        // Every session end of the tick is made again, with its own time, until it is on
        // the disk: soon, before the stations' next frames can overtake it.
        if (!m_ends.isEmpty())
            endsUndone(std::exchange(m_ends, {}));
        // The work that kept ends on the disk until it ran is undone with the batch, never to
        // run again: what it did not make (a refused login's, say) is kept no longer.
        bool dropped = false;
        for (const SessionEndMade& end : m_againInBatch)
            if (!m_undoneEnds.contains(end))
                dropped = m_waiting.removeAll(end) > 0 || dropped;
        if (dropped)
            keepWaiting();
    } else if (!m_againInBatch.isEmpty()) {
        // Made again and on the disk now: no longer waiting.
        for (const SessionEndMade& end : m_againInBatch)
            m_waiting.removeAll(end);
        keepWaiting();
    }
    if (ok)
        m_hooks.closed(m_number, true);
    m_againInBatch.clear();
    m_ends.clear();
    --m_ownWork;
    return ok;
}

void TickBatch::endAgain()
{
    if (m_undoneEnds.isEmpty() || m_endingAgain)
        return;
    NonBlockingMessages guard;
    const OwnWork access(*this);
    // While another program holds the file's write lock nothing can be written: the ends
    // wait for a later tick, which does not wait for the lock either.
    if (!m_open)
        open();
    // Only in a batch of its own: inside another transaction the ends would share its fate.
    if (!m_open)
        return;
    m_endingAgain = true;
    const QList<SessionEndMade> ends = std::exchange(m_undoneEnds, {});
    QList<SessionEndMade> failed;
    bool settled = false;
    for (const SessionEndMade& end : ends) {
        // Each in a savepoint of its own: one that fails does not take the others with it.
        SessionEndResult result = SessionEndResult::Failed;
        run([&] {
            result = EndSessionAgain(end);
            if (result == SessionEndResult::Ended)
                m_hooks.settle(end);
        });
        if (result == SessionEndResult::Failed) {
            failed << end;
        } else if (result == SessionEndResult::Ended && m_open) {
            // On the disk with the batch's commit.
            m_againInBatch << end;
        } else {
            // Written on its own, or nothing left to end (made before a kill, say).
            m_waiting.removeAll(end);
            settled = true;
        }
    }
    // Ended again, each is in the batch's list of ends until its commit; a refused one is
    // tried again at the next tick.
    m_undoneEnds = failed + m_undoneEnds;
    m_endingAgain = false;
    if (settled)
        keepWaiting();
}

void TickBatch::endsUndone(const QList<SessionEndMade>& ends)
{
    for (const SessionEndMade& end : ends)
        if (!m_undoneEnds.contains(end))
            m_undoneEnds << end;
    keepOnDisk(ends);
    if (!m_endingAgain)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Made and committed at once: the lock is not kept until the tick.
                if (m_open)
                    return;
                endAgain();
                commit();
                if (!m_open)
                    StationNotifier::instance().release();
            },
            Qt::QueuedConnection);
}

void TickBatch::keepOnDisk(const QList<SessionEndMade>& ends)
{
    bool added = false;
    for (const SessionEndMade& end : ends) {
        if (!m_waiting.contains(end)) {
            m_waiting << end;
            added = true;
        }
    }
    if (added)
        keepWaiting();
}

void TickBatch::keptSettled(const QList<SessionEndMade>& ends)
{
    bool settled = false;
    for (const SessionEndMade& end : ends) {
        // One whose write the file refused is made again from the list of undone ends.
        if (m_undoneEnds.contains(end) || !m_waiting.contains(end))
            continue;
        if (m_open) {
            m_againInBatch << end;
        } else {
            m_waiting.removeAll(end);
            settled = true;
        }
    }
    if (settled)
        keepWaiting();
}

void TickBatch::keepWaiting()
{
    if (m_endsDatabase.isEmpty())
        return;
    QList<WaitingEnd> ends;
    for (const SessionEndMade& end : m_waiting)
        ends.append({end.ip, end.sessionKey, end.at, end.by == LogoutBy::Station, end.ownBookNo});
    const bool kept = SaveWaitingEnds(m_endsDatabase, m_endsSalt, ends);
    sayFileNotices();
    if (!kept)
        m_hooks.log(QStringLiteral("The session ends waiting to be made could not be kept in %1; "
                                   "they are made while the program runs")
                        .arg(QDir::toNativeSeparators(WaitingEndsFile())));
}

void TickBatch::sayFileNotices()
{
    for (const QString& line : KeptFile::takeNotices())
        m_hooks.log(line);
}

void TickBatch::loadWaiting()
{
    QString database;
    QByteArray salt;
    try {
        Connection& db = SharedConnection();
        database = db.path();
        salt = db.salt();
    } catch (const DbError& e) {
        m_hooks.log(QStringLiteral("Database error [%1] while reading the session ends waiting "
                                   "to be made")
                        .arg(e.text()));
        return;
    }
    // Ends of another file (the database was replaced meanwhile) stay with their file.
    if (database != m_endsDatabase || salt != m_endsSalt) {
        m_undoneEnds.clear();
        m_waiting.clear();
        m_againInBatch.clear();
    }
    m_endsDatabase = database;
    m_endsSalt = salt;
    int dropped = 0;
    const QList<WaitingEnd> kept = LoadWaitingEnds(database, salt, &dropped);
    sayFileNotices();
    if (dropped > 0)
        m_hooks.log(QStringLiteral("%1 session end(s) waiting for a database file that has been "
                                   "replaced since were dropped")
                        .arg(dropped));
    for (const WaitingEnd& end : kept) {
        const SessionEndMade made{end.ip, end.sessionKey, end.at,
                                  end.byStation ? LogoutBy::Station : LogoutBy::Counter,
                                  end.ownBookNo};
        if (!m_waiting.contains(made))
            m_waiting << made;
        if (!m_undoneEnds.contains(made))
            m_undoneEnds << made;
    }
    if (!kept.isEmpty())
        m_hooks.log(QStringLiteral("%1 session end(s) that could not be written before are made "
                                   "now, each at its own time")
                        .arg(kept.size()));
}

void TickBatch::onHeldWritesWanted(sqlite3* db, bool waiting)
{
    // Inside the server's own work the frame is not whole yet: a transaction there becomes
    // part of it.
    if (!m_open || m_ownWork > 0 || QThread::currentThread() != thread())
        return;
    if (waiting ? db == m_db : db != m_db)
        return;
    commit();
    // The views read through connections of their own, possibly the one waiting now.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_open)
                StationNotifier::instance().release();
        },
        Qt::QueuedConnection);
}

void TickBatch::makeEnds(const QList<SessionEndMade>& ends)
{
    QList<SessionEndMade> failed;
    for (const SessionEndMade& end : ends) {
        SessionEndResult result = SessionEndResult::Failed;
        run([&] { result = EndSessionAgain(end); });
        if (result == SessionEndResult::Failed)
            failed << end;
    }
    if (!failed.isEmpty())
        endsUndone(failed);
}

bool TickBatch::endWaiting(const QString& ip) const
{
    return std::any_of(m_undoneEnds.cbegin(), m_undoneEnds.cend(),
                       [&](const SessionEndMade& end) { return end.ip == ip; });
}
