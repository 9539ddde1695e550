#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>

struct sqlite3;
class Statement;

// One keyed connection to the database file. The first connection to a file derives the
// key from the passphrase (tens of milliseconds); later ones in the same run reuse the
// derived key and open in about a millisecond. Hot paths still keep a connection.
class Connection
{
public:
    enum class Mode
    {
        ReadWrite,
        Create,
        ReadOnly, // never writes the file (checks of a file that may be damaged)
        // Only reads a file that nothing changes meanwhile (a backup, or the database before
        // the start-up opens it, when it has no -wal): no lock, no journal files beside it,
        // not a byte of it or its folder written.
        Immutable
    };

    // Throws DbError naming the cause: a file missing, empty (never made into a database
    // unless Create), not ours, read-only or in a folder that cannot be written, or a
    // wrong key. The engine's file layer by its name, or its default.
    Connection(const QString& path, const QByteArray& key, Mode mode = Mode::ReadWrite,
               const char* vfs = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }
    // A transaction (or savepoint) is open on this connection.
    bool inTransaction() const;

    // Writes that one part of this program keeps open across events and commits later (the
    // station server commits the frames of one tick together). Another writer of this
    // program must not wait on the same thread for a lock that only a later event would
    // free: whoever keeps such writes registers this, and it is called with the connection
    // that is about to wait for the file's lock (waiting true) or to start a transaction of
    // its own (waiting false); it commits its writes then if it can.
    using HeldWritesRelease = std::function<void(sqlite3* db, bool waiting)>;
    static void setHeldWritesRelease(HeldWritesRelease release);
    static void releaseHeldWrites(sqlite3* db, bool waiting);
    QString path() const { return m_path; }
    // A second connection to the same file with the same key, for reads that keep a
    // snapshot of their own while this one goes on writing.
    std::unique_ptr<Connection> openAnother() const;

    // A prepared statement kept for the life of the connection, reset and unbound.
    Statement& cached(const QString& sql);
    // Runs SQL without parameters (possibly several statements).
    void exec(const QString& sql);
    // The same, but a lock another connection holds fails it at once instead of being
    // waited for.
    void execWithoutWaiting(const QString& sql);
    int executeWithoutWaiting(const QString& sql, const QVariantList& params);
    // Begins a write transaction (BEGIN IMMEDIATE) without waiting for the lock: false, with
    // nothing begun, while another connection holds it. A try costs a few microseconds (its
    // statement is prepared once, no error is thrown for the lock); any other failure throws.
    bool tryBeginWrite();
    // Runs one statement with bound parameters; the number of rows changed.
    int execute(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertRowId() const;
    int changes() const;
    QString lastErrorText() const;
    // A digest of the file's first page as it lies on the disk, read through the engine's own
    // handle: it changes whenever the engine rewrites that page. Empty when it cannot be read.
    QByteArray headerDigest() const;
    // The salt at the start of the file, read through the engine's own handle: it tells one
    // database file from another made at another time. Empty when it cannot be read.
    QByteArray salt() const;

private:
    sqlite3* m_db = nullptr;
    QString m_path;
    QByteArray m_key; // the key this connection opened with (the derived key when it could)
    QString m_countKey;
    std::unordered_map<std::string, std::unique_ptr<Statement>> m_cache;
    struct sqlite3_stmt* m_beginWrite = nullptr;
};

// How many connections of this process have the file open now.
int OpenConnectionCount(const QString& path);
