#include "data/Connection.h"

#include "data/DbError.h"
#include "data/Statement.h"
#include "data/Transaction.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPasswordDigestor>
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

QByteArray fileSalt(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray salt = file.read(kSaltSize);
    return salt.size() == kSaltSize ? salt : QByteArray();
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
// start-up's maintenance opens its connection on a thread of its own. Both live until the
// process ends: the shared connection is closed at exit, after other statics have gone.
QHash<QString, int>& openCounts()
{
    static auto* counts = new QHash<QString, int>;
    return *counts;
}

QMutex& openCountsMutex()
{
    static auto* mutex = new QMutex;
    return *mutex;
}

QString fileKey(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Opens the file and proves the key by reading the schema ("not a database" otherwise).
// Throws with the reason; the handle is closed on failure.
void openKeyed(sqlite3*& db, const QString& path, int flags, const QByteArray& key)
{
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = db ? errorOf(db) : QStringLiteral("out of memory");
        sqlite3_close(db);
        db = nullptr;
        throw DbError(QStringLiteral("Cannot open the database file %1: %2").arg(path, why));
    }
    sqlite3_key(db, key.constData(), key.size());
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &err) !=
        SQLITE_OK) {
        const QString why = err ? QString::fromUtf8(err) : errorOf(db);
        sqlite3_free(err);
        sqlite3_close(db);
        db = nullptr;
        throw DbError(
            QStringLiteral("Cannot open the database file %1: %2 (wrong password or not a "
                           "database)")
                .arg(path, why));
    }
}
} // namespace

int OpenConnectionCount(const QString& path)
{
    QMutexLocker lock(&openCountsMutex());
    return openCounts().value(fileKey(path));
}

Connection::Connection(const QString& path, const QByteArray& key, Mode mode) : m_path(path)
{
    const int flags = SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    // A file that exists has its salt: open with the key derived from it, and fall back to
    // the passphrase (the engine's own derivation) if that does not read the file.
    const QByteArray salt = isRawKey(key) ? QByteArray() : fileSalt(path);
    if (!salt.isEmpty()) {
        const QByteArray raw = rawKeyFor(key, salt);
        try {
            openKeyed(m_db, path, flags, raw);
            rememberRawKey(key, salt, raw);
            m_key = raw;
        } catch (const DbError&) {
            forgetRawKey(key, salt);
        }
    }
    if (!m_db) {
        openKeyed(m_db, path, flags, key);
        m_key = key;
    }
    // FULL: a commit (a charged session, a top-up) is on the disk when it returns, also
    // across a power cut.
    exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"));
    QMutexLocker lock(&openCountsMutex());
    ++openCounts()[fileKey(m_path)];
}

std::unique_ptr<Connection> Connection::openAnother() const
{
    return std::make_unique<Connection>(m_path, m_key);
}

Connection::~Connection()
{
    m_cache.clear();
    if (m_db) {
        sqlite3_close(m_db);
        QMutexLocker lock(&openCountsMutex());
        auto& counts = openCounts();
        const QString key = fileKey(m_path);
        if (--counts[key] <= 0)
            counts.remove(key);
    }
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
        sqlite3_free(err);
        throw DbError(why);
    }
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
    throw DbError(why);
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
    m_connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_connection.exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
        }
    }
}

void Transaction::commit()
{
    m_connection.exec(QStringLiteral("COMMIT"));
    m_done = true;
}
