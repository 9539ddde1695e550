#include "server/StationStatus.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "server/ServerErrors.h"
#include "server/StationNotifier.h"

#include <optional>

namespace {
// The first row the address finds, as every lookup of a station takes it.
const QString kFirstByIP =
    QStringLiteral("SELECT rowid FROM Computer WHERE IPAddr=? ORDER BY IPAddr, ComNo LIMIT 1");

struct StoredStatus
{
    QVariant row;
    QVariant status;
};

// The station's row and the status stored in it, if the address has a row.
std::optional<StoredStatus> storedStatus(const QString& ip)
{
    Statement& st = SharedConnection().cached(QStringLiteral(
        "SELECT rowid, ComStatus FROM Computer WHERE IPAddr=? ORDER BY IPAddr, ComNo LIMIT 1"));
    st.bind(1, ip);
    std::optional<StoredStatus> stored;
    if (st.step())
        stored = StoredStatus{st.value(0), st.value(1)};
    st.reset();
    return stored;
}

// An unchanged status is not rewritten: that would cost a write on every USAGE.
bool differs(const StoredStatus& stored, const QString& status)
{
    return stored.status.isNull() || stored.status.toString() != status;
}
} // namespace

QString GetComStatus(const QString& ip)
{
    try {
        const QVariant v = SharedConnection().scalar(
            QStringLiteral("SELECT ComStatus FROM Computer WHERE rowid=(") + kFirstByIP +
                QLatin1Char(')'),
            {ip});
        if (!v.isValid())
            return kStatusProblem;
        if (v.isNull())
            throw DbError(QStringLiteral("Invalid use of Null"));
        const QString status = v.toString();
        return status.isEmpty() ? kStatusProblem : status;
    } catch (const DbError& e) {
        ReportServerError(ip + QStringLiteral(": ") + e.text(), true);
        return kStatusProblem;
    }
}

bool SetComStatus(const QString& ip, const QString& status)
{
    // Refused as the column would refuse it: the row keeps the status it had. The report
    // names no length, so that a station repeating it is told once a minute.
    if (status.size() > kMaxComStatusLength) {
        ReportServerError(ip + QStringLiteral(": ") +
                              QStringLiteral("A status longer than %1 characters is not stored.")
                                  .arg(kMaxComStatusLength),
                          false);
        return false;
    }
    bool written = false;
    try {
        if (const std::optional<StoredStatus> stored = storedStatus(ip)) {
            if (differs(*stored, status))
                SharedConnection().execute(
                    QStringLiteral("UPDATE Computer SET ComStatus=? WHERE rowid=?"),
                    {status, stored->row});
            written = true;
        }
    } catch (const DbError& e) {
        ReportServerError(ip + QStringLiteral(": ") + e.text(), false);
        return false;
    }
    StationNotifier::instance().notify(ip, status);
    return written;
}

bool ComStatusWouldChange(const QString& ip, const QString& status)
{
    if (status.size() > kMaxComStatusLength)
        return false; // refused, the row keeps its status
    try {
        const std::optional<StoredStatus> stored = storedStatus(ip);
        return stored && differs(*stored, status);
    } catch (const DbError&) {
        return true; // the write itself tells what is wrong
    }
}

bool SetAllComStatus(const QString& status)
{
    try {
        SharedConnection().execute(
            QStringLiteral("UPDATE Computer SET ComStatus=? WHERE ComStatus IS NOT ?"),
            {status, status});
        return true;
    } catch (const DbError& e) {
        ReportServerError(e.text(), false);
        return false;
    }
}

int GetComNoByIP(const QString& ip)
{
    try {
        const QVariant v =
            SharedConnection().scalar(QStringLiteral("SELECT ComNo FROM Computer WHERE rowid=(") +
                                          kFirstByIP + QLatin1Char(')'),
                                      {ip});
        return v.isValid() ? v.toInt() : -1;
    } catch (const DbError& e) {
        ReportServerError(ip + QStringLiteral(": ") + e.text(), true);
        return -1;
    }
}

QVariant GetComIP(int comNo)
{
    try {
        Statement& st = SharedConnection().cached(
            QStringLiteral("SELECT IPAddr FROM Computer WHERE ComNo=? ORDER BY IPAddr LIMIT 1"));
        st.bind(1, comNo);
        if (!st.step()) {
            st.reset();
            return QStringLiteral("127.0.0.1");
        }
        const QVariant v = st.value(0);
        st.reset();
        return v.isNull() ? QVariant() : v;
    } catch (const DbError& e) {
        ReportServerError(e.text(), true);
        return QStringLiteral("127.0.0.1");
    }
}
