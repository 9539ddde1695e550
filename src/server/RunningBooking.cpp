#include "server/RunningBooking.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/SessionOwners.h"
#include "data/Statement.h"
#include "server/ServerErrors.h"
#include "server/Sessions.h"
#include "server/StationFrame.h"
#include "server/StationStatus.h"

#include <QHash>
#include <algorithm>

namespace {
// The owners of the database file open when the server started, as kept on the disk; with
// no file (before a start, or once the file is let go for a restore) nothing is written.
struct SessionAddresses
{
    QString database;
    QByteArray salt;
    QHash<int, QString> owners;

    void keep() const
    {
        if (!database.isEmpty() && !SaveSessionOwners(database, salt, owners))
            qWarning("The stations that started sessions without a station number could not be "
                     "kept in %s",
                     qPrintable(SessionOwnersFile()));
    }
};

SessionAddresses& sessionAddresses()
{
    static SessionAddresses addresses;
    return addresses;
}
} // namespace

void NoteSessionAddress(int bookNo, const QString& ip)
{
    SessionAddresses& a = sessionAddresses();
    const auto at = a.owners.constFind(bookNo);
    if (at != a.owners.cend() && *at == ip)
        return;
    if (at == a.owners.cend() && a.owners.size() >= kMaxSessionOwners) {
        // Past the bound the oldest bookings go: one older than all that are kept is not
        // kept, so that its station's polls write nothing (nor push out another to poll).
        const int oldest = *std::min_element(a.owners.keyBegin(), a.owners.keyEnd());
        if (bookNo < oldest)
            return;
        a.owners.remove(oldest);
    }
    a.owners.insert(bookNo, ip);
    a.keep();
}

void ForgetSessionAddress(int bookNo)
{
    SessionAddresses& a = sessionAddresses();
    if (a.owners.remove(bookNo) > 0)
        a.keep();
}

void ForgetSessionAddresses()
{
    sessionAddresses() = {};
}

void LoadSessionAddresses()
{
    SessionAddresses& a = sessionAddresses();
    a = {};
    try {
        Connection& db = SharedConnection();
        const QString database = db.path();
        const QByteArray salt = db.salt();
        QHash<int, QString> kept = LoadSessionOwners(database, salt);
        // Only sessions still running without a station number keep their address: those
        // that ended while the counter was not running are forgotten.
        // Each looked up by its key: what this costs grows with them, not with the file.
        QHash<int, QString> running;
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            Statement& st = db.cached(QStringLiteral(
                "SELECT 1 FROM Booking WHERE BookNo=? AND (ComNo IS NULL OR ComNo=0) AND "
                "BDone=0 AND BStart<>0 AND BEnd=0 AND Pay=0"));
            st.bind(1, it.key());
            if (st.step())
                running.insert(it.key(), it.value());
            st.reset();
        }
        while (running.size() > kMaxSessionOwners)
            running.remove(*std::min_element(running.keyBegin(), running.keyEnd()));
        a.database = database;
        a.salt = salt;
        a.owners = std::move(running);
        if (a.owners.size() != kept.size())
            a.keep();
    } catch (const DbError& e) {
        ReportServerError(
            QStringLiteral("Reading the sessions without a station number: ") + e.text(), false);
    }
}

bool SessionBelongsTo(int bookNo, int comNo, int stationComNo, const QString& ip)
{
    if (comNo != 0)
        return comNo == stationComNo;
    const QHash<int, QString>& owners = sessionAddresses().owners;
    const auto from = owners.constFind(bookNo);
    return from == owners.cend() || *from == ip;
}

bool RunningBooking::belongsTo(int stationComNo, const QString& ip) const
{
    return SessionBelongsTo(bookNo, comNo, stationComNo, ip);
}

std::optional<RunningBooking::Key> RunningBooking::parseKey(const QString& sessionKey)
{
    Key k;
    QString bookText;
    SplitFields(sessionKey, bookText, k.userType, k.userID, k.dayText);
    if (k.userType.isEmpty() || k.userID.isEmpty() || !IsNumericText(k.dayText))
        return std::nullopt;
    const auto bookNo = ParseWholeNumber(bookText);
    if (!bookNo)
        return std::nullopt;
    const auto day = RoundedDay(k.dayText);
    if (!day)
        throw DbError(QStringLiteral("Overflow"));
    k.bookNo = *bookNo;
    k.day = *day;
    return k;
}

std::optional<RunningBooking> RunningBooking::find(int bookNo, const QString& userType,
                                                   const QString& userID)
{
    Connection& db = SharedConnection();
    Statement* st = nullptr;
    if (userType == QLatin1String("Cust")) {
        st = &db.cached(QStringLiteral(
            "SELECT BookNo, ComNo, MemNo, BDate, BDur, BStart, BStartDay FROM Booking WHERE "
            "BookNo=? AND CustIC=? AND BDur>0 AND BStart<>0 AND BEnd=0 AND Pay=0 AND BDone=0"));
        st->bind(1, bookNo).bind(2, userID);
    } else if (userType == QLatin1String("Mem")) {
        const auto memNo = ParseWholeNumber(userID);
        if (!memNo)
            return std::nullopt;
        st = &db.cached(QStringLiteral(
            "SELECT BookNo, ComNo, MemNo, BDate, BDur, BStart, BStartDay FROM Booking WHERE "
            "BookNo=? AND MemNo=? AND BStart<>0 AND BEnd=0 AND Pay=0 AND BDone=0"));
        st->bind(1, bookNo).bind(2, *memNo);
    } else {
        return std::nullopt;
    }
    std::optional<RunningBooking> row;
    if (st->step()) {
        RunningBooking b;
        b.bookNo = st->value(0).toInt();
        b.comNo = st->value(1).toInt();
        const QVariant mem = st->value(2);
        b.hasMember = !mem.isNull() && !mem.toString().isEmpty();
        b.bookingDate = st->value(3).toInt();
        b.booked = st->value(4).toInt();
        b.start = st->value(5).toInt();
        if (const QVariant day = st->value(6); !day.isNull())
            b.startDay = day.toInt();
        row = b;
    }
    st->reset();
    return row;
}

int RunningBooking::countFromDay(int namedDay, int today) const
{
    if (startDay)
        return *startDay;
    // A session cannot have started before its booking's date nor after today; where the
    // two disagree (a booking dated ahead), today wins.
    return std::min(std::max(namedDay, bookingDate), today);
}

QString RunningSessionKey(const QString& ip)
{
    // Built as the counter builds the key of a session it ends for a station.
    const auto keyOf = [](const Statement& st) -> QString {
        const QString bookNo = st.value(0).toString();
        const QVariant memNo = st.value(1);
        const QString custIC = st.value(2).toString().trimmed();
        const QString day = QString::number(st.value(3).toInt());
        if (!memNo.isNull() && !memNo.toString().isEmpty())
            return bookNo + QStringLiteral("%Mem%") + memNo.toString().trimmed() +
                   QLatin1Char('%') + day;
        if (!custIC.isEmpty() && custIC != kNoCustomerIC)
            return bookNo + QStringLiteral("%Cust%") + custIC + QLatin1Char('%') + day;
        return QString();
    };
    try {
        Connection& db = SharedConnection();
        QString key;
        if (const int comNo = GetComNoByIP(ip); comNo >= 0) {
            Statement& st = db.cached(QStringLiteral(
                "SELECT BookNo, MemNo, CustIC, BDate FROM Booking WHERE ComNo=? AND BDone=0 AND "
                "BStart<>0 AND BEnd=0 AND Pay=0 ORDER BY BookNo DESC LIMIT 1"));
            st.bind(1, comNo);
            if (st.step())
                key = keyOf(st);
            st.reset();
            return key;
        }
        // A station without a number runs the sessions started from its address, as kept for
        // them, the latest first.
        QList<int> started;
        const QHash<int, QString>& owners = sessionAddresses().owners;
        for (auto it = owners.cbegin(); it != owners.cend(); ++it)
            if (it.value() == ip)
                started << it.key();
        std::sort(started.begin(), started.end(), std::greater<>());
        Statement& st = db.cached(
            QStringLiteral("SELECT BookNo, MemNo, CustIC, BDate FROM Booking WHERE BookNo=? AND "
                           "(ComNo IS NULL OR ComNo=0) AND BDone=0 AND BStart<>0 AND BEnd=0 AND "
                           "Pay=0"));
        for (int bookNo : started) {
            st.bind(1, bookNo);
            if (st.step())
                key = keyOf(st);
            st.reset();
            if (!key.isEmpty())
                break;
        }
        return key;
    } catch (const DbError& e) {
        ReportServerError(ip + QStringLiteral(": ") + e.text(), false);
        return QString();
    }
}
