#include "data/Connection.h"

#include "data/DbError.h"
#include "data/Statement.h"
#include "data/Transaction.h"

#include <sqlcipher/sqlite3.h>

namespace {
QString errorOf(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}
} // namespace

Connection::Connection(const QString& path, const QByteArray& key, Mode mode) : m_path(path)
{
    const int flags = SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = m_db ? errorOf(m_db) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(QStringLiteral("Cannot open the database file %1: %2").arg(path, why));
    }
    sqlite3_key(m_db, key.constData(), key.size());
    sqlite3_busy_timeout(m_db, 5000);
    // Reading the schema proves the key; a wrong key reads as "not a database".
    char* err = nullptr;
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &err) !=
        SQLITE_OK) {
        const QString why = err ? QString::fromUtf8(err) : errorOf(m_db);
        sqlite3_free(err);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(
            QStringLiteral("Cannot open the database file %1: %2 (wrong password or not a "
                           "database)")
                .arg(path, why));
    }
    exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
}

Connection::~Connection()
{
    m_cache.clear();
    if (m_db)
        sqlite3_close(m_db);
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
