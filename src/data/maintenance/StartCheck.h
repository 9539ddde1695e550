#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>

struct sqlite3;

// The database file at start-up. With the engine's journal and full commits a crash does not
// damage the file; damage comes from outside (the disk, another program, a copy). So the
// state the file is left in at every clean end is recorded, and a start that finds the file
// exactly so does not read it again; any other start has the engine's quick check read every
// page before anything works on the file.

// Records the state the database file is left in. Every connection of ours but the shared
// one must be closed: the shared one moves the journal into the file and closes (the journal
// files go with it); then the file's identity, size, times and a digest of its first page
// are kept in the settings. False, and nothing kept, when another connection of ours still
// holds the file or the journal stayed.
bool RecordCleanEnd();
// Forgets the recorded state: the file is about to be worked on.
void ForgetCleanEnd();

// Why a database file cannot be used, in plain words, and what the engine said (if it did).
struct FileRefusal
{
    enum class Fault
    {
        None,
        Missing,
        Empty,
        Unreadable,
        NotWritable,       // the file's permissions
        Immutable,         // marked so (chattr +i): nobody may write it, root neither
        ReadOnlyMount,     // the file system holding it is mounted read-only
        FolderNotWritable, // the engine writes its journal files beside the file
        NotOurs,           // a database without our encryption, or no database at all
        KeyOrNotOurs,      // the key does not open it (another key, or not a database)
        Damaged,
        Locked,
        Other
    };
    Fault fault = Fault::None;
    QString plain;  // what is wrong, in the program's words
    QString engine; // the engine's own words, when it gave any

    bool refused() const { return fault != Fault::None; }
};

// What the user is told about a database file that cannot be used: what is wrong, that the
// program stops and the file was left as it was, what to do about this cause, and last the
// engine's own words.
QString RefusalMessage(const QString& file, const FileRefusal& refusal);

// Only what the file system says of the file (nothing opens it): whether the program could
// work on it at all.
FileRefusal PrecheckDatabaseFile(const QString& file);

// The check of the database file at start-up. Made on the window's thread (it reads the
// recorded state from the settings); run() on a thread of its own.
class StartCheck
{
public:
    StartCheck(const QString& file, const QByteArray& key);
    StartCheck(const StartCheck&) = delete;
    StartCheck& operator=(const StartCheck&) = delete;

    // Decides and checks; never throws. A file as the last clean end left it is only
    // opened (its first page compared); any other is read whole by the quick check.
    void run();
    // From any thread: stops a check under way (the program is ending).
    void interrupt();

    // How far the check has come: bytes read of the bytes to read (0: not known yet).
    qint64 done() const;
    qint64 total() const { return m_total; }

    // After run().
    bool skipped() const { return m_skipped; } // found as left at a clean end
    bool interrupted() const { return m_interrupted; }
    const FileRefusal& refusal() const { return m_refusal; }

private:
    bool asLeft() const;
    void quickCheck(bool inspect);
    void openChecked(sqlite3* db);

    QString m_file;
    QByteArray m_key;
    QString m_record; // the state recorded at the last clean end
    bool m_skipped = false;
    std::atomic<bool> m_interrupted{false};
    FileRefusal m_refusal;
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_ioThread{0};
    std::atomic<qint64> m_ioStart{0};
    mutable std::mutex m_mutex; // guards m_db against interrupt()
    sqlite3* m_db = nullptr;
};
