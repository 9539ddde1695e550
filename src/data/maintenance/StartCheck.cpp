#include "data/maintenance/StartCheck.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "data/maintenance/StoppableReads.h"
#include "platform/ProcessResources.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kRecordName = QStringLiteral("CleanEnd");

// What stat() says of a file (no handle is opened): which file it is, its size and times.
// The change time cannot be set back by any program, so a file written, replaced or copied
// over since then never shows the same stamp.
QString stampOf(const QString& file)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
        .arg(qulonglong(st.st_dev))
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_size))
        .arg(qlonglong(st.st_mtim.tv_sec))
        .arg(qlonglong(st.st_mtim.tv_nsec))
        .arg(qlonglong(st.st_ctim.tv_sec))
        .arg(qlonglong(st.st_ctim.tv_nsec));
}

bool exists(const QString& file)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0;
}

qint64 sizeOf(const QString& file)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

// The record: the file's path, its stamp, and the digest of its first page.
QString recordFor(const QString& file, const QString& stamp, const QByteArray& digest)
{
    return QStringLiteral("1|%1|%2|%3")
        .arg(QDir::cleanPath(file), stamp, QString::fromLatin1(digest));
}

bool immutable(const QString& file)
{
#if defined(STATX_ATTR_IMMUTABLE)
    struct statx sx = {};
    if (::statx(AT_FDCWD, QFile::encodeName(file).constData(), 0, STATX_BASIC_STATS, &sx) == 0)
        return (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
               (sx.stx_attributes & STATX_ATTR_IMMUTABLE);
#endif
    return false;
}

FileRefusal refuse(FileRefusal::Fault fault, const QString& plain, const QString& engine = {})
{
    FileRefusal r;
    r.fault = fault;
    r.plain = plain;
    r.engine = engine;
    return r;
}

// A refusal from what the engine said when it opened or read the file.
FileRefusal fromOpen(const DbError& e)
{
    using F = FileRefusal::Fault;
    const QString text = e.text();
    switch (e.code() & 0xFF) {
    case SQLITE_NOTADB:
        return refuse(text.contains(QStringLiteral("password")) ? F::KeyOrNotOurs : F::NotOurs,
                      text);
    case SQLITE_EMPTY:
        return refuse(F::NotOurs, text);
    case SQLITE_CORRUPT:
        return refuse(F::Damaged, text);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return refuse(F::Locked, text);
    default:
        return refuse(F::Other, text);
    }
}

QString adviceFor(const QString& file, const FileRefusal& r)
{
    using F = FileRefusal::Fault;
    const QString folder = QFileInfo(file).absolutePath();
    switch (r.fault) {
    case F::Missing:
        return QStringLiteral("If the file is elsewhere, set the database folder (the setting "
                              "DBPath1) to its folder. ") +
               RestoreAdvice(file);
    case F::Unreadable:
        return QStringLiteral("Let the user who runs the program read and write %1, and start "
                              "the program again.")
            .arg(file);
    case F::NotWritable:
        return QStringLiteral("Let the user who runs the program write %1 (it is read-only now), "
                              "and start the program again.")
            .arg(file);
    case F::Immutable:
        return QStringLiteral("Remove the mark (as the administrator: chattr -i %1), and start "
                              "the program again.")
            .arg(file);
    case F::ReadOnlyMount:
        return QStringLiteral("Mount the file system that holds %1 for writing, or put the "
                              "database in a folder that can be written, and start the program "
                              "again.")
            .arg(folder);
    case F::FolderNotWritable:
        return QStringLiteral("Let the user who runs the program write in the folder %1, and "
                              "start the program again.")
            .arg(folder);
    case F::KeyOrNotOurs: {
        // The advice goes on the sentence: "Otherwise, no backup was found ...".
        QString otherwise = RestoreAdvice(file);
        otherwise[0] = otherwise[0].toLower();
        return QStringLiteral("If the file is this café's database, set the database password "
                              "(the setting DBPassword) to the one it was made with. "
                              "Otherwise, ") +
               otherwise;
    }
    case F::Locked:
        return QStringLiteral("Close the program that holds the file, and start the program "
                              "again.");
    case F::Empty:
    case F::NotOurs:
    case F::Damaged:
    case F::Other:
    case F::None:
        break;
    }
    return RestoreAdvice(file);
}
} // namespace

QString RefusalMessage(const QString& file, const FileRefusal& r)
{
    const bool present = exists(file);
    QString text = r.plain + QStringLiteral("\n\n") +
                   (present ? QStringLiteral("The program stops; nothing has been written into "
                                             "the file.")
                            : QStringLiteral("The program stops.")) +
                   QStringLiteral("\n\n") + adviceFor(file, r);
    if (!r.engine.isEmpty())
        text += QStringLiteral("\n\nThe database engine reported: %1").arg(r.engine);
    return text;
}

FileRefusal PrecheckDatabaseFile(const QString& file)
{
    using F = FileRefusal::Fault;
    const QByteArray path = QFile::encodeName(file);
    const QString head = QStringLiteral("The database file %1 cannot be used: ").arg(file);
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0)
        return refuse(F::Missing, head + QStringLiteral("the file was not found."));
    if (!S_ISREG(st.st_mode))
        return refuse(F::NotOurs, head + QStringLiteral("it is not a file."));
    if (st.st_size == 0)
        return refuse(F::Empty, head + QStringLiteral("the file is empty (0 bytes), not a "
                                                      "database of this program. It is left "
                                                      "as it is."));
    if (::access(path.constData(), R_OK) != 0)
        return refuse(F::Unreadable, head + QStringLiteral("this user may not read it."));
    if (::access(path.constData(), W_OK) != 0) {
        const int why = errno;
        if (immutable(file))
            return refuse(F::Immutable,
                          head + QStringLiteral("it is marked immutable, so nobody may write "
                                                "it, not even the administrator."));
        if (why == EROFS)
            return refuse(F::ReadOnlyMount,
                          head + QStringLiteral("the file system that holds it is mounted "
                                                "read-only."));
        return refuse(F::NotWritable,
                      head + QStringLiteral("the file cannot be written (it is read-only)."));
    }
    const QString folder = QFileInfo(file).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return refuse(F::FolderNotWritable,
                      head + QStringLiteral("the folder %1 cannot be written, and the database "
                                            "needs to write its journal files beside it.")
                                 .arg(folder));
    return {};
}

bool RecordCleanEnd()
{
    const QString file = DatabaseFile();
    try {
        // Connections of windows still open: the file may yet change.
        if (DatabaseHeldByOthers())
            throw DbError(QStringLiteral("the file is still in use"));
        QByteArray digest;
        {
            Connection& db = SharedConnection();
            // Everything in the journal into the file, so that closing writes nothing more.
            // Without waiting: while another program holds the file the end is not held up
            // for it; the state is then not recorded, and the next start checks the file.
            db.execWithoutWaiting(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            digest = db.headerDigest();
        }
        CloseSharedConnection();
        if (digest.isEmpty() || OpenConnectionCount(file) > 0 ||
            exists(file + QStringLiteral("-wal")))
            throw DbError(QStringLiteral("the journal was not moved into the file"));
        const QString stamp = stampOf(file);
        if (stamp.isEmpty())
            throw DbError(QStringLiteral("the file was not found"));
        return SetRegValue(kRegDatabase, kRecordName, recordFor(file, stamp, digest), REG_SZ);
    } catch (const std::exception& e) {
        qWarning("shut-down: the database file's state is not recorded (%s); the next start "
                 "checks the file",
                 e.what());
    }
    ForgetCleanEnd();
    return false;
}

void ForgetCleanEnd()
{
    if (!GetRegText(kRegDatabase, kRecordName, QString()).isEmpty())
        SetRegValue(kRegDatabase, kRecordName, QString(), REG_SZ);
}

StartCheck::StartCheck(const QString& file, const QByteArray& key)
    : m_file(file), m_key(key), m_record(GetRegText(kRegDatabase, kRecordName, QString()))
{
}

qint64 StartCheck::done() const
{
    if (m_total <= 0)
        return 0;
    const qint64 io = ThreadIoBytes(m_ioThread);
    return io < 0 ? 0 : std::clamp<qint64>(io - m_ioStart, 0, m_total);
}

void StartCheck::interrupt()
{
    m_interrupted = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_db)
        sqlite3_interrupt(m_db);
}

bool StartCheck::asLeft() const
{
    // A journal with frames in it holds what a run wrote after the clean end: not as left.
    // An empty one is what a reader leaves behind (the engine's shell, a read-only check).
    if (m_record.isEmpty() || sizeOf(m_file + QStringLiteral("-wal")) > 0)
        return false;
    const QString stamp = stampOf(m_file);
    const QStringList kept = m_record.split(QLatin1Char('|'));
    return kept.size() == 4 && kept[0] == QLatin1String("1") &&
           kept[1] == QDir::cleanPath(m_file) && kept[2] == stamp && !kept[3].isEmpty();
}

void StartCheck::openChecked(sqlite3* db)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_db = db;
    if (db && m_interrupted)
        sqlite3_interrupt(db);
}

void StartCheck::quickCheck(bool inspect)
{
    using F = FileRefusal::Fault;
    const QString walFile = m_file + QStringLiteral("-wal");
    const QString before = stampOf(m_file);
    m_total = sizeOf(m_file) + sizeOf(walFile);
    m_ioThread = CurrentThreadIoId();
    m_ioStart = ThreadIoBytes(m_ioThread);
    QString found;
    try {
        // The engine does not interrupt its check, and forgets an interrupt that comes while
        // the connection opens: a stop ends the reads themselves.
        StoppableReads stoppable(m_interrupted);
        Connection db(m_file, m_key,
                      inspect ? Connection::Mode::Immutable : Connection::Mode::ReadOnly,
                      StoppableReads::vfsName());
        if (m_interrupted)
            return;
        openChecked(db.handle());
        try {
            found = db.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
        } catch (const DbError& e) {
            found = e.text();
        }
        openChecked(nullptr);
    } catch (const DbError& e) {
        openChecked(nullptr);
        if (m_interrupted)
            return;
        m_refusal = fromOpen(e);
    }
    if (m_interrupted)
        return;
    if (!m_refusal.refused() && found != QLatin1String("ok"))
        m_refusal = refuse(F::Damaged,
                           QStringLiteral("The database file %1 is damaged: the database "
                                          "engine's check found faults in it.")
                               .arg(m_file),
                           found);
    // Read as it lay, without the engine's locks: a program that wrote the file meanwhile
    // may have made a whole file look damaged. Then it is read again under the locks.
    if (inspect && m_refusal.refused() && (stampOf(m_file) != before || exists(walFile))) {
        m_refusal = {};
        quickCheck(false);
    }
}

void StartCheck::run()
{
    m_refusal = PrecheckDatabaseFile(m_file);
    if (m_refusal.refused())
        return;
    try {
        if (asLeft()) {
            // The first page as the engine reads it through its own handle.
            Connection db(m_file, m_key, Connection::Mode::Immutable);
            const QStringList kept = m_record.split(QLatin1Char('|'));
            if (QString::fromLatin1(db.headerDigest()) == kept.value(3)) {
                m_skipped = true;
                return;
            }
        }
    } catch (const DbError&) {
        // Checked below, which says what is wrong.
    }
    // Without a journal the file alone is the database: read as it lies, nothing is made
    // beside it. With one (after a crash) the engine reads both, and they are there already.
    quickCheck(sizeOf(m_file + QStringLiteral("-wal")) == 0);
}
