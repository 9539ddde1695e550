#pragma once

#include "server/Sessions.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

struct sqlite3;

// The transaction of the station server's writing work of one tick, and the session ends
// made again. The lock is taken without waiting for it; each piece of work runs in a savepoint
// of its own (a piece that fails is undone alone); the commit comes just before the tick's
// answers leave. A session end whose write does not reach the file (a failed commit, a
// piece undone after it wrote the end, a file locked by another program) is kept on the
// disk at once and made again, at its own time, until it is there; only into the file it
// came from.
class TickBatch : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The batch is over: committed, or undone with everything in it.
        std::function<void(quint64 batch, bool committed)> closed;
        // An end was made again: the station's status and connections as it leaves them.
        std::function<void(const SessionEndMade&)> settle;
        std::function<void(const QString&)> log;
    };
    // Marks the server's own code as running: what the batch holds is not committed under
    // it when it uses the shared connection.
    class OwnWork
    {
    public:
        explicit OwnWork(TickBatch& batch) : m_batch(batch) { ++m_batch.m_ownWork; }
        ~OwnWork() { --m_batch.m_ownWork; }
        OwnWork(const OwnWork&) = delete;
        OwnWork& operator=(const OwnWork&) = delete;

    private:
        TickBatch& m_batch;
    };

    explicit TickBatch(Hooks hooks, QObject* parent = nullptr);
    ~TickBatch() override;

    bool isOpen() const { return m_open; }
    quint64 number() const { return m_number; }
    // The last try to open it met a write lock held by another connection (another program),
    // or a transaction not its own on the shared connection: the work waits for a later try.
    bool fileLocked() const { return m_fileLocked; }

    // Opens it without waiting for a lock another connection holds.
    void open();
    // Runs the server's own database work; the outermost in a savepoint of the batch when
    // one is open, else on its own. False when it failed (and was undone).
    bool run(const std::function<void()>& work);
    bool commit();

    // Ends the sessions, each at its own time; those the file refuses are made again.
    void makeEnds(const QList<SessionEndMade>& ends);
    // Ends whose writes did not reach the file: kept on the disk at once, made again soon.
    void endsUndone(const QList<SessionEndMade>& ends);
    // Ends that other work, still waiting for the lock, must come before: kept on the disk
    // at once (a kill loses that work, not them), but made by that work when it runs.
    void keepOnDisk(const QList<SessionEndMade>& ends);
    // Such ends are made (or there was nothing left of them to end): no longer kept once the
    // batch commits.
    void keptSettled(const QList<SessionEndMade>& ends);
    // Makes again the session ends whose writes were undone, each with the time it had.
    void endAgain();
    // The ends an earlier run could not write into the file open now.
    void loadWaiting();
    // The file is about to be replaced: its ends are not to be written into another.
    void forget();
    int waitingCount() const { return int(m_waiting.size()); }
    // A session end of the station is still to be made.
    bool endWaiting(const QString& ip) const;

private:
    void keepWaiting();
    // What the files beside the settings had to say (one moved aside), into the log.
    void sayFileNotices();
    void onHeldWritesWanted(sqlite3* db, bool waiting);

    Hooks m_hooks;
    bool m_open = false;
    bool m_fileLocked = false;
    sqlite3* m_db = nullptr;
    quint64 m_number = 0;
    // Session ends written in the open batch, and those whose writes were undone and are to
    // be made again until they reach the disk (their connections may be long gone).
    QList<SessionEndMade> m_ends;
    QList<SessionEndMade> m_undoneEnds;
    bool m_endingAgain = false;
    // Every undone end until its new write is on the disk, as kept in the file of waiting
    // ends; those made again in the open batch; and the database file they belong to.
    QList<SessionEndMade> m_waiting;
    QList<SessionEndMade> m_againInBatch;
    QString m_endsDatabase;
    QByteArray m_endsSalt;
    // The server's own code is running (the batch is not to be committed under it).
    int m_ownWork = 0;
    // Nesting of run: the outermost holds the piece's savepoint.
    int m_workDepth = 0;
};
