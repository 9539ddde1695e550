#include "data/Connection.h"

#include "data/Codecs.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "data/Transaction.h"
#include "platform/PrivateFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPasswordDigestor>
#include <QUrl>
#include <algorithm>
#include <map>

#include <sqlcipher/sqlite3.h>

namespace {
QString errorOf(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// The engine turns a passphrase into the page key with PBKDF2-HMAC-SHA1 over the salt in
// the file's first 16 bytes. Done on every open, that costs tens of milliseconds a
// window; the derived key depends only on the passphrase and the salt, so it is derived
// once per salt and session and later connections open with it as a raw key.
constexpr int kSaltSize = 16;
constexpr int kKdfIterations = 64000;
constexpr int kKeySize = 32;
// The smallest page the engine writes: a file of ours is whole pages.
constexpr qint64 kMinPageSize = 512;

// The engine's own handle of the open file. Nothing else of ours may open the file:
// closing any other handle would drop every lock the engine holds on it.
sqlite3_file* engineFile(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return nullptr;
    return file;
}

// The first bytes of the file, read through the engine's handle; empty when the file is
// shorter.
QByteArray fileStart(sqlite3* db, int size)
{
    sqlite3_file* file = engineFile(db);
    QByteArray bytes(size, '\0');
    if (!file || file->pMethods->xRead(file, bytes.data(), size, 0) != SQLITE_OK)
        return {};
    return bytes;
}

qint64 fileSize(sqlite3* db)
{
    sqlite3_file* file = engineFile(db);
    sqlite3_int64 size = -1;
    if (!file || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return -1;
    return size;
}

bool isRawKey(const QByteArray& key)
{
    return key.startsWith("x'") || key.startsWith("X'");
}

struct DerivedKeys
{
    QMutex mutex;
    // (digest of the passphrase, salt) -> the raw key text "x'…'"
    std::map<std::pair<QByteArray, QByteArray>, QByteArray> keys;
};

DerivedKeys& derivedKeys()
{
    static DerivedKeys cache;
    return cache;
}

std::pair<QByteArray, QByteArray> cacheKey(const QByteArray& passphrase, const QByteArray& salt)
{
    return {QCryptographicHash::hash(passphrase, QCryptographicHash::Sha256), salt};
}

QByteArray rawKeyFor(const QByteArray& passphrase, const QByteArray& salt)
{
    DerivedKeys& cache = derivedKeys();
    const auto id = cacheKey(passphrase, salt);
    {
        QMutexLocker lock(&cache.mutex);
        if (auto it = cache.keys.find(id); it != cache.keys.end())
            return it->second;
    }
    const QByteArray derived = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha1, passphrase, salt, kKdfIterations, kKeySize);
    return "x'" + derived.toHex() + "'";
}

void rememberRawKey(const QByteArray& passphrase, const QByteArray& salt, const QByteArray& raw)
{
    DerivedKeys& cache = derivedKeys();
    QMutexLocker lock(&cache.mutex);
    cache.keys[cacheKey(passphrase, salt)] = raw;
}

void forgetRawKey(const QByteArray& passphrase, const QByteArray& salt)
{
    DerivedKeys& cache = derivedKeys();
    QMutexLocker lock(&cache.mutex);
    cache.keys.erase(cacheKey(passphrase, salt));
}

// Open connections per file, so that a file is replaced only while nobody holds it. The
// start-up's maintenance opens its connection on a thread of its own. They live until the
// process ends: the shared connection is closed at exit, after other statics have gone.
struct OpenCounts
{
    QMutex mutex;
    QHash<QString, int> counts;
};

OpenCounts& openCounts()
{
    static auto* counts = new OpenCounts;
    return *counts;
}

// One name per file however it is reached (a relative path, a link).
QString fileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

Connection::HeldWritesRelease& heldWritesRelease()
{
    static Connection::HeldWritesRelease release;
    return release;
}

// Waits up to five seconds for another connection's lock, as a busy timeout would; but
// first asks writes held open by this program to be committed, since their owner may run
// only after this wait, on the same thread.
static_assert(SQLITE_BUSY == 5 && SQLITE_LOCKED == 6, "DbError::lockHeldElsewhere");

int waitForLock(void* db, int tries)
{
    static const int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kCount = int(sizeof delays / sizeof delays[0]);
    constexpr int kTimeoutMs = 5000;
    if (tries == 0)
        Connection::releaseHeldWrites(static_cast<sqlite3*>(db), true);
    int waited = 0;
    for (int k = 0; k < std::min(tries, kCount); ++k)
        waited += delays[k];
    if (tries >= kCount)
        waited += (tries - kCount) * delays[kCount - 1];
    if (waited >= kTimeoutMs)
        return 0;
    const int delay = std::min(delays[std::min(tries, kCount - 1)], kTimeoutMs - waited);
    sqlite3_sleep(delay);
    return 1;
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// Why the engine could not open or read the file, in words that name the real cause.
QString openFailure(sqlite3* db, const QString& path, int rc, bool readOnly)
{
    const QString why = db ? errorOf(db) : QStringLiteral("out of memory");
    const QString head = QStringLiteral("Cannot open the database file %1: ").arg(path);
    const QFileInfo info(path);
    const QFileInfo folder(folderOf(path));
    switch (rc & 0xFF) {
    case SQLITE_NOTADB: {
        const qint64 size = db ? fileSize(db) : -1;
        if (db && fileStart(db, kSaltSize) == QByteArray("SQLite format 3\0", kSaltSize))
            return head + QStringLiteral("it is a database without this program's encryption, "
                                         "not a database of this program.");
        if (size >= 0 && (size < kMinPageSize || size % kMinPageSize != 0))
            return head + QStringLiteral("it is not a database of this program.");
        return head + QStringLiteral("the database password (the setting DBPassword) does not "
                                     "open it, or it is not a database of this program.");
    }
    case SQLITE_CORRUPT:
        return head + QStringLiteral("the file is damaged (%1).").arg(why);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return head + QStringLiteral("another program holds it locked (%1).").arg(why);
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        if (!info.exists())
            return head + QStringLiteral("the file was not found.");
        if (!info.isReadable())
            return head + QStringLiteral("this user may not read it.");
        // The engine keeps its journal (-wal, -shm) beside the file.
        if (!folder.isWritable())
            return head + QStringLiteral("the folder %1 cannot be written, and the database needs "
                                         "to write its journal files beside it.")
                              .arg(folder.absoluteFilePath());
        if (!readOnly && !info.isWritable())
            return head + QStringLiteral("the file cannot be written (it is read-only).");
        return head + why + QLatin1Char('.');
    default:
        return head + why + QLatin1Char('.');
    }
}

void closeHandle(sqlite3*& db)
{
    sqlite3_close(db);
    db = nullptr;
}

// The file as the engine's URI that opens it as a file nothing changes: read without locks
// and without the journal files a reader otherwise makes beside it.
QByteArray immutableUri(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return "file:" + QUrl::toPercentEncoding(absolute, "/") + "?immutable=1";
}

// Opens the file through the engine. Throws with the reason; nothing is left open then.
void openFile(sqlite3*& db, const QString& path, int flags, const char* vfs)
{
    const QByteArray file =
        (flags & SQLITE_OPEN_URI) ? immutableUri(path) : QFile::encodeName(path);
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, vfs);
    if (rc != SQLITE_OK) {
        const QString why = openFailure(db, path, rc, flags & SQLITE_OPEN_READONLY);
        closeHandle(db);
        throw DbError(why, rc);
    }
}

// A file this program makes is readable by its owner only: it is made empty with that mode
// before the engine writes into it (the engine would make it readable by everyone, and its
// journal files take the mode of the file). An existing file keeps its mode.
void createPrivately(const QString& path)
{
    if (!QFileInfo::exists(path))
        CreatePrivateFile(path);
}

// Keys the open handle and proves the key by reading the schema. The number of schema
// entries, or the engine's error code.
int applyKey(sqlite3* db, const QByteArray& key, int* entries)
{
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_busy_handler(db, waitForLock, db);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            *entries = sqlite3_column_int(stmt, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK ? rc : sqlite3_extended_errcode(db);
}

// RoundToCent(x) in SQL: money rounded by the program's own rule, so that what a query adds
// up is the sum of the amounts as shown. Whole numbers and NULL pass unchanged.
void roundToCentSql(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_numeric_type(args[0]) == SQLITE_FLOAT)
        sqlite3_result_double(context, RoundToCent(sqlite3_value_double(args[0])));
    else
        sqlite3_result_value(context, args[0]);
}
} // namespace

int OpenConnectionCount(const QString& path)
{
    OpenCounts& open = openCounts();
    QMutexLocker lock(&open.mutex);
    return open.counts.value(fileKey(path));
}

Connection::Connection(const QString& path, const QByteArray& key, Mode mode, const char* vfs)
    : m_path(path)
{
    const bool readOnly = mode == Mode::ReadOnly || mode == Mode::Immutable;
    const int flags = readOnly
                          ? SQLITE_OPEN_READONLY | (mode == Mode::Immutable ? SQLITE_OPEN_URI : 0)
                          : SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    // An empty file is never made into a database, except by the maker of new files.
    if (mode != Mode::Create && QFileInfo(path).isFile() && QFileInfo(path).size() == 0)
        throw DbError(QStringLiteral("Cannot open the database file %1: the file is empty "
                                     "(0 bytes), not a database of this program. It is left "
                                     "as it is.")
                          .arg(path));
    if (mode == Mode::Create)
        createPrivately(path);
    openFile(m_db, path, flags, vfs);
    int entries = 0;
    int rc = SQLITE_NOTADB;
    // A file that exists has its salt, read through the engine's own handle: open with the
    // key derived from it, and fall back to the passphrase (the engine's own derivation)
    // if that does not read the file.
    const QByteArray salt =
        isRawKey(key) || fileSize(m_db) < kMinPageSize ? QByteArray() : fileStart(m_db, kSaltSize);
    if (!salt.isEmpty()) {
        const QByteArray raw = rawKeyFor(key, salt);
        rc = applyKey(m_db, raw, &entries);
        if (rc == SQLITE_OK) {
            rememberRawKey(key, salt, raw);
            m_key = raw;
        } else if ((rc & 0xFF) != SQLITE_NOTADB) {
            m_key = raw; // the key is not the cause: the error stands
        } else {
            forgetRawKey(key, salt);
            // A closed engine handle keeps the engine's locks: it defers the close of its
            // file while another connection of ours holds it.
            closeHandle(m_db);
            openFile(m_db, path, flags, vfs);
        }
    }
    if (m_key.isEmpty()) {
        rc = applyKey(m_db, key, &entries);
        m_key = key;
    }
    if (rc == SQLITE_OK && mode != Mode::Create && entries == 0)
        rc = SQLITE_EMPTY;
    if (rc == SQLITE_OK && !readOnly && sqlite3_db_readonly(m_db, "main") == 1)
        rc = SQLITE_READONLY;
    if (rc != SQLITE_OK) {
        const QString why =
            rc == SQLITE_EMPTY
                ? QStringLiteral("Cannot open the database file %1: it holds no tables, it is "
                                 "not a database of this program. It is left as it is.")
                      .arg(path)
                : openFailure(m_db, path, rc, readOnly);
        closeHandle(m_db);
        throw DbError(why, rc);
    }
    // FULL: a commit (a charged session, a top-up) is on the disk when it returns, also
    // across a power cut.
    if (!readOnly) {
        try {
            exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"));
        } catch (const DbError&) {
            const int code = sqlite3_extended_errcode(m_db);
            const QString why = openFailure(m_db, path, code, false);
            closeHandle(m_db);
            throw DbError(why, code);
        }
    }
    sqlite3_create_function(m_db, "RoundToCent", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            &roundToCentSql, nullptr, nullptr);
    m_countKey = fileKey(m_path);
    OpenCounts& open = openCounts();
    QMutexLocker lock(&open.mutex);
    ++open.counts[m_countKey];
}

std::unique_ptr<Connection> Connection::openAnother() const
{
    return std::make_unique<Connection>(m_path, m_key);
}

Connection::~Connection()
{
    m_cache.clear();
    sqlite3_finalize(m_beginWrite);
    if (m_db) {
        sqlite3_close(m_db);
        OpenCounts& open = openCounts();
        QMutexLocker lock(&open.mutex);
        if (--open.counts[m_countKey] <= 0)
            open.counts.remove(m_countKey);
    }
}

bool Connection::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void Connection::setHeldWritesRelease(HeldWritesRelease release)
{
    heldWritesRelease() = std::move(release);
}

void Connection::releaseHeldWrites(sqlite3* db, bool waiting)
{
    // A copy: the release may register another.
    const HeldWritesRelease release = heldWritesRelease();
    if (release)
        release(db, waiting);
}

Statement& Connection::cached(const QString& sql)
{
    const std::string k = sql.toStdString();
    auto it = m_cache.find(k);
    if (it == m_cache.end())
        it = m_cache.emplace(k, std::make_unique<Statement>(*this, sql)).first;
    Statement& s = *it->second;
    s.reset();
    return s;
}

void Connection::exec(const QString& sql)
{
    char* err = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString why = err ? QString::fromUtf8(err) : errorOf(m_db);
        const int code = sqlite3_extended_errcode(m_db);
        sqlite3_free(err);
        throw DbError(why, code);
    }
}

namespace {
// While it stands, a lock another connection holds fails the connection's statements at once.
struct NoWaiting
{
    explicit NoWaiting(sqlite3* db) : db(db) { sqlite3_busy_handler(db, nullptr, nullptr); }
    ~NoWaiting() { sqlite3_busy_handler(db, waitForLock, db); }
    NoWaiting(const NoWaiting&) = delete;
    NoWaiting& operator=(const NoWaiting&) = delete;
    sqlite3* db;
};
} // namespace

void Connection::execWithoutWaiting(const QString& sql)
{
    const NoWaiting noWaiting(m_db);
    exec(sql);
}

bool Connection::tryBeginWrite()
{
    if (!m_beginWrite &&
        sqlite3_prepare_v2(m_db, "BEGIN IMMEDIATE", -1, &m_beginWrite, nullptr) != SQLITE_OK)
        throw DbError(errorOf(m_db), sqlite3_extended_errcode(m_db));
    const NoWaiting noWaiting(m_db);
    const int rc = sqlite3_step(m_beginWrite);
    sqlite3_reset(m_beginWrite);
    if (rc == SQLITE_DONE)
        return true;
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
        return false;
    throw DbError(errorOf(m_db), rc);
}

int Connection::executeWithoutWaiting(const QString& sql, const QVariantList& params)
{
    const NoWaiting noWaiting(m_db);
    return execute(sql, params);
}

int Connection::execute(const QString& sql, const QVariantList& params)
{
    Statement& s = cached(sql);
    s.bindAll(params);
    while (s.step()) {
    }
    const int n = changes();
    s.reset();
    return n;
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params)
{
    Statement& s = cached(sql);
    s.bindAll(params);
    QVariant v;
    if (s.step())
        v = s.value(0);
    s.reset();
    return v;
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}
int Connection::changes() const
{
    return sqlite3_changes(m_db);
}
QString Connection::lastErrorText() const
{
    return errorOf(m_db);
}

QByteArray Connection::headerDigest() const
{
    sqlite3_stmt* stmt = nullptr;
    int pageSize = 0;
    if (sqlite3_prepare_v2(m_db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        pageSize = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (pageSize < kMinPageSize)
        return {};
    const QByteArray page = fileStart(m_db, pageSize);
    if (page.isEmpty())
        return {};
    return QCryptographicHash::hash(page, QCryptographicHash::Sha256).toHex();
}

QByteArray Connection::salt() const
{
    return fileSize(m_db) < kMinPageSize ? QByteArray() : fileStart(m_db, kSaltSize);
}

Statement::Statement(Connection& connection, const QString& sql)
    : m_connection(connection), m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(connection.handle(), text.constData(), int(text.size()), &m_stmt,
                           nullptr) != SQLITE_OK)
        throw DbError(errorOf(connection.handle()));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        throw DbError(errorOf(m_connection.handle()));
    return *this;
}

Statement& Statement::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString why = errorOf(m_connection.handle());
    sqlite3_reset(m_stmt);
    throw DbError(why, rc);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString Statement::originName(int column) const
{
    const char* n = sqlite3_column_origin_name(m_stmt, column);
    return n ? QString::fromUtf8(n) : QString();
}

QString Statement::originTable(int column) const
{
    const char* n = sqlite3_column_table_name(m_stmt, column);
    return n ? QString::fromUtf8(n) : QString();
}

QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(m_stmt, column);
        if (v >= INT32_MIN && v <= INT32_MAX)
            return QVariant(int(v));
        return QVariant(qlonglong(v));
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                              sqlite3_column_bytes(m_stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return QVariant();
    }
}

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    // Writes held open for a later commit are committed first where their owner can; when
    // it cannot (this runs inside its work), this transaction becomes part of them.
    if (m_connection.inTransaction())
        Connection::releaseHeldWrites(m_connection.handle(), false);
    m_nested = m_connection.inTransaction();
    m_connection.exec(m_nested ? QStringLiteral("SAVEPOINT kov_nested")
                               : QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_connection.exec(m_nested
                                  ? QStringLiteral("ROLLBACK TO kov_nested; RELEASE kov_nested")
                                  : QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
        }
    }
}

void Transaction::commit()
{
    m_connection.exec(m_nested ? QStringLiteral("RELEASE kov_nested") : QStringLiteral("COMMIT"));
    m_done = true;
}
