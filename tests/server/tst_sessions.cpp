// The database side of the station commands: name and password check, session start,
// time left, session end with its charges, member credit and bonus points, and the
// member queries, on a fresh database with a fake clock.
#include "QueryPlans.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/PasswordHash.h"
#include "data/Statement.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "server/ServerErrors.h"
#include "server/Sessions.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {
const QDate kDay(2026, 1, 1);
// Day number of kDay; it is used for booking dates and for the day field of the stations'
// messages.
const int D = ToDayNumber(kDay);
const QString kStation1 = QStringLiteral("10.0.0.1");
const QString kStation2 = QStringLiteral("10.0.0.2");
const QString kCust = QStringLiteral("880101-01-1234");

// Seconds since midnight, the unit BStart and BEnd are compared in. For example, secs(10, 15) is
// 36900.
int secs(int h, int m, int s = 0)
{
    return h * 3600 + m * 60 + s;
}

class FakeUsers : public StationUsers
{
public:
    // True only when the name is held by a different address, so a station logging in again under
    // its own name is not refused.
    bool ChkExistUser(const QString& user, const QString& exceptIP) const override
    {
        return takenBy.contains(user) && takenBy.value(user) != exceptIP;
    }
    // Keyed by connection number; the login helper always passes 1.
    void SetUserName(const QString& user, int connection) override { names[connection] = user; }
    QHash<QString, QString> takenBy;
    QHash<int, QString> names;
};
} // namespace

class TestSessions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void namePass_data();
    void namePass();
    // The built-in first password gets no station time, stored or not.
    void supervisorWithTheBuiltInPassword_data();
    void supervisorWithTheBuiltInPassword();

    void customerSession();
    void customerLogout_data();
    void customerLogout();
    void memberLoginCreatesBooking();
    void memberCharges_data();
    void memberCharges();
    void chargeMember_data();
    void chargeMember();
    void creditIsTheSumOfTheCharges();
    void midnight_data();
    void midnight();
    void startDayIsTheServers();
    void startDayKeptAcrossRestart_data();
    void startDayKeptAcrossRestart();
    void memberWithoutDiscount();
    void stationDayNotBelieved_data();
    void stationDayNotBelieved();
    void clockTurnedBack();
    void onlyTheSendingStation();
    void loginRefusals();
    void closeOpenSessionsBeforeLogin();
    void joinReadsThroughItsOwnIndex_data();
    void joinReadsThroughItsOwnIndex();
    void sessionEndIsAllOrNothing();
    void usageAnswers_data();
    void usageAnswers();
    void memberQueries_data();
    void memberQueries();

private:
    Connection& db() { return m_fx->db(); }
    void at(int day, int seconds)
    {
        // Moves the fake clock to a day number plus seconds since midnight.
        m_clock.set(QDateTime(FromDayNumber(day), FromTimeOfDay(seconds)));
    }
    // comNo 0 stores NULL (no computer), and start 0 leaves the booking waiting. Returns the new
    // BookNo.
    int addCustomerBooking(const QString& ic, int date, int minutes, int comNo = 0, int start = 0)
    {
        db().execute("INSERT INTO Booking (ComNo, CustIC, BDate, BDur, BStart) VALUES (?,?,?,?,?)",
                     {comNo ? QVariant(comNo) : QVariant(), ic, date, minutes, start});
        return int(db().lastInsertRowId());
    }
    // Returns one booking's columns by name. An empty map means the row is gone, which the tests
    // use to detect deleted bookings. The cached statement is reset so the next call can bind
    // again.
    QVariantMap booking(int bookNo)
    {
        QVariantMap m;
        Statement& st = db().cached("SELECT ComNo, BDur, BStart, BEnd, Pay, OPay, BDone, BDate, "
                                    "CustIC, MemNo FROM Booking WHERE BookNo=?");
        st.bind(1, bookNo);
        if (st.step())
            for (int c = 0; c < st.columnCount(); ++c)
                m.insert(st.columnName(c), st.value(c));
        st.reset();
        return m;
    }
    // Runs LoginStation on connection 1 with this test's FakeUsers. Returns the rewritten message,
    // which is the booking number on success. It also returns, when asked, the success flag and
    // the key that later CheckUsage and LogoutStation calls take.
    QString login(const QString& ip, const QString& msg, bool* ok = nullptr, QString* key = nullptr)
    {
        QString m = msg, k;
        const bool r = LoginStation(ip, 1, m, k, &m_users);
        if (ok)
            *ok = r;
        if (key)
            *key = k;
        return m;
    }

    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    FakeClock m_clock;
    FakeUsers m_users;
};

// The clock is set to 10:00 on D, and CurrentOpCode to 3, which new bookings record in OLog.
// Stations 1 and 2 are Free at Pay 1.5 and OPay 2. The members serve namePass's rows: 17 has used
// its whole credit, 18 expires today, 20 and 21 have discounts 100 and 50.
void TestSessions::init()
{
    m_fx = std::make_unique<TestDatabase>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    Clock::setInstance(&m_clock);
    at(D, secs(10, 0));
    ResetServerErrorReports();
    m_users = FakeUsers();
    CurrentOpCode = 3;
    Connection& c = db();
    c.execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
              "(1, '10.0.0.1', 'Free', 1.5, 2), (2, '10.0.0.2', 'Free', 1.5, 2)");
    const QString members =
        "INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, Discount, MEDate, BonusPoint) "
        "VALUES (?,?,?,?,?,?,?)";
    c.execute(members, {15, "secret", 10, 0, 0, D + 30, 12});
    c.execute(members, {16, "pw", 2, 0, 20, D + 30, 0});
    c.execute(members, {17, "pw", 10, 10, 0, D + 30, 0});
    c.execute(members, {18, "pw", 10, 0, 0, D, 0});
    c.execute(members, {19, "pw", 3600, 0, 0, D + 30, 0});
    c.execute(members, {20, "pw", 1, 0, 100, D + 30, 0});
    c.execute(members, {21, "pw", 0.25, 0, 50, D + 30, 0});
}

void TestSessions::cleanup()
{
    Clock::setInstance(nullptr);
    m_prompter.reset();
    m_fx.reset();
}

void TestSessions::namePass_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("reply"); // "" = refused
    const QString d = QString::number(D);
    const QString& pass = kSupervisorPassword;
    // On success the last field, the day, is rewritten into a time text; for the supervisor that
    // text is 10:00:00.
    QTest::newRow("supervisor") << "Admin%Admin%" + pass + "%" + d
                                << "Admin%Admin%" + pass + "%10:00:00";
    // The supervisor's password, user type and name must all match exactly in case.
    QTest::newRow("supervisor wrong password") << "Admin%Admin%" + pass.toLower() + "%" + d << "";
    QTest::newRow("user type in lower case") << "admin%Admin%" + pass + "%" + d << "";
    QTest::newRow("name in capitals") << "Admin%ADMIN%" + pass + "%" + d << "";
    // Member 15 has credit 10 at 1.5 an hour with no discount, which is 6 h 40, the 00:06:40
    // expected. A member's password matches in any case, and the reply keeps it as sent.
    QTest::newRow("member") << "Mem%15%secret%" + d << "Mem%15%secret%00:06:40";
    QTest::newRow("member password in other case")
        << "Mem%15%SECRET%" + d << "Mem%15%SECRET%00:06:40";
    QTest::newRow("member wrong password") << "Mem%15%wrong%" + d << "";
    // Credit 2 at 1.5 an hour less 20% (1.2 an hour) gives 1 h 40.
    QTest::newRow("member discount 20") << "Mem%16%pw%" + d << "Mem%16%pw%00:01:40";
    QTest::newRow("member without credit") << "Mem%17%pw%" + d << "";
    QTest::newRow("member expiring today") << "Mem%18%pw%" + d << "";
    // Credit 3600 at 1.5 an hour is 2400 hours, and this member is refused.
    QTest::newRow("member with 100 days") << "Mem%19%pw%" + d << "";
    QTest::newRow("member discount 100") << "Mem%20%pw%" + d << "Mem%20%pw%10:00:00";
    QTest::newRow("member number with letters") << "Mem%15x%secret%" + d << "";
    QTest::newRow("member number with a fraction") << "Mem%15.0%secret%" + d << "";
    QTest::newRow("password spliced into SQL") << "Mem%15%x' OR '1'='1%" + d << "";
    QTest::newRow("day with letters") << "Mem%15%secret%abc"
                                      << "";
    QTest::newRow("empty id") << "Mem%%secret%" + d << "";
    // The customer's 60-minute booking today reads 00:01:00, and the customer types no password.
    QTest::newRow("customer") << "Cust%" + kCust + "%any%" + d << "Cust%" + kCust + "%any%00:01:00";
    QTest::newRow("customer 45 minutes")
        << "Cust%550101-01-0003%%" + d << "Cust%550101-01-0003%%00:00:44";
    // A booking dated tomorrow, or one carrying a member number, does not let a customer in.
    QTest::newRow("customer booked ahead") << "Cust%770101-01-0001%%" + d << "";
    QTest::newRow("customer booking of a member") << "Cust%660101-01-0002%%" + d << "";
    QTest::newRow("customer id spliced into SQL") << "Cust%x' OR '1'='1%%" + d << "";
    QTest::newRow("unknown user type") << "Guest%1%%" + d << "";
}

void TestSessions::namePass()
{
    // These are the bookings the customer rows rely on: kCust for 60 minutes today, 45 minutes
    // today, one tomorrow, and one tied to member 15.
    addCustomerBooking(kCust, D, 60);
    addCustomerBooking("550101-01-0003", D, 45);
    addCustomerBooking("770101-01-0001", D + 1, 60);
    db().execute(
        "INSERT INTO Booking (MemNo, CustIC, BDate, BDur) VALUES (15, '660101-01-0002', ?, 60)",
        {D});
    QFETCH(QString, msg);
    QFETCH(QString, reply);
    QString m = msg;
    const bool ok = CheckNamePass(kStation1, m);
    QCOMPARE(ok, !reply.isEmpty());
    // A refusal leaves the message exactly as it was sent.
    QCOMPARE(m, ok ? reply : msg);
}

void TestSessions::supervisorWithTheBuiltInPassword_data()
{
    QTest::addColumn<QString>("builtIn"); // the setting; empty: not set
    QTest::addColumn<QString>("stored");  // the password whose hash is stored; empty: NULL
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("accepted");
    // The built-in password is refused while it is the stored one, when none is stored, and
    // whichever password the DefaultSuperPass setting names. Once the password is changed, only
    // the new one is accepted.
    QTest::newRow("still the built-in one") << ""
                                            << "Wendrix"
                                            << "Wendrix" << false;
    QTest::newRow("still the built-in one of the setting") << "Other1"
                                                           << "Other1"
                                                           << "Other1" << false;
    QTest::newRow("none stored, the built-in one") << ""
                                                   << ""
                                                   << "Wendrix" << false;
    QTest::newRow("none stored, the setting's") << "Other1"
                                                << ""
                                                << "Other1" << false;
    QTest::newRow("changed") << ""
                             << "Changed-1"
                             << "Changed-1" << true;
    QTest::newRow("changed, the built-in one sent") << ""
                                                    << "Changed-1"
                                                    << "Wendrix" << false;
}

void TestSessions::supervisorWithTheBuiltInPassword()
{
    QFETCH(QString, builtIn);
    QFETCH(QString, stored);
    QFETCH(QString, sent);
    QFETCH(bool, accepted);
    // The setting is written only when the row gives one, and an empty stored value writes NULL.
    if (!builtIn.isEmpty())
        m_fx->settings().write("Option", "DefaultSuperPass", builtIn, SettingsStore::Type::Text);
    db().execute("UPDATE Options SET SuperPass=?",
                 {stored.isEmpty() ? QVariant() : QVariant(HashPassword(stored))});
    QString m = "Admin%Admin%" + sent + "%" + QString::number(D);
    QCOMPARE(CheckNamePass(kStation1, m), accepted);
}

void TestSessions::customerSession()
{
    // Booked on station 3 but logged in at station 1 at 10:00.
    const int b = addCustomerBooking(kCust, D, 60, 3);
    bool ok = false;
    QString key;
    // The reply is the booking number, and the key is booking%Cust%IC%day.
    QCOMPARE(login(kStation1, "Cust%" + kCust + "%" + QString::number(D), &ok, &key),
             QString::number(b));
    QVERIFY(ok);
    QCOMPARE(key, QString("%1%Cust%%2%%3").arg(b).arg(kCust).arg(D));
    QCOMPARE(m_users.names.value(1), "Cust_" + kCust);
    QCOMPARE(booking(b)["ComNo"].toInt(), 1); // booked on station 3, started on 1
    QCOMPARE(booking(b)["BStart"].toInt(), secs(10, 0));

    QString msg = key;
    at(D, secs(10, 45));
    // At 10:45, 15 minutes remain, which reads 00:00:15. Seconds are dropped, so 10:45:59 gives
    // the same. At 11:00 the booking is used up: the result is -1 and the text 00:00:00.
    QCOMPARE(CheckUsage(kStation1, msg), 1);
    QCOMPARE(msg, "00:00:15");
    msg = key;
    at(D, secs(10, 45, 59));
    QCOMPARE(CheckUsage(kStation1, msg), 1);
    QCOMPARE(msg, "00:00:15");
    msg = key;
    at(D, secs(11, 0));
    QCOMPARE(CheckUsage(kStation1, msg), -1);
    QCOMPARE(msg, "00:00:00");
}

void TestSessions::customerLogout_data()
{
    QTest::addColumn<int>("usedMinutes");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<double>("pay");
    QTest::addColumn<double>("oPay");
    QTest::addColumn<int>("remainder"); // -1 = none
    // Charges are whole cents: 1.5 x 45/60 = 1.125 is charged 1.13.
    QTest::newRow("45 of 60") << 45 << false << 1.13 << 0.0 << 15;
    // 75 minutes of a 60-minute booking: the booked hour at 1.5, plus 15 minutes at OPay's 2 an
    // hour, which is 0.5.
    QTest::newRow("75 of 60") << 75 << false << 1.5 << 0.5 << -1;
    QTest::newRow("60 of 60") << 60 << false << 1.5 << 0.0 << -1;
    // A logout within the first minute deletes the row and writes a waiting remainder of the full
    // 60 minutes.
    QTest::newRow("within the minute") << 0 << true << 0.0 << 0.0 << 60;
}

void TestSessions::customerLogout()
{
    QFETCH(int, usedMinutes);
    const int b = addCustomerBooking(kCust, D, 60);
    // Login is at 10:15:59, but times count from 10:15. With 45 used, the logout at 11:00 stores
    // BEnd 11:00 and BDur 45.
    at(D, secs(10, 15, 59));
    QString key;
    login(kStation1, "Cust%" + kCust + "%" + QString::number(D), nullptr, &key);
    // With usedMinutes 0 the logout is at 10:15:30, inside the starting minute.
    at(D, secs(10, 15 + usedMinutes, usedMinutes ? 0 : 30));
    QVERIFY(LogoutStation(kStation1, key, LogoutBy::Station));
    const QVariantMap row = booking(b);
    QFETCH(bool, deleted);
    QCOMPARE(row.isEmpty(), deleted);
    if (!deleted) {
        QTEST(row["Pay"].toDouble(), "pay");
        QTEST(row["OPay"].toDouble(), "oPay");
        QCOMPARE(row["BDur"].toInt(), usedMinutes);
        QCOMPARE(row["BDone"].toInt(), 1);
        QCOMPARE(row["BEnd"].toInt(), secs(10, 15 + usedMinutes));
    }
    QFETCH(int, remainder);
    // The remainder is a new waiting booking for the same customer and day, with no member and
    // with OLog 3 from init. Its BDur is what was left unused.
    const QVariant rest = db().scalar(
        "SELECT BDur FROM Booking WHERE CustIC=? AND BookNo<>? AND BStart=0 AND BDone=0 AND "
        "BDate=? AND MemNo IS NULL AND OLog=3",
        {kCust, b, D});
    QCOMPARE(rest.isValid() ? rest.toInt() : -1, remainder);
    // Once ended, the same key ends nothing.
    QVERIFY(!LogoutStation(kStation1, key, LogoutBy::Station));
}

void TestSessions::memberLoginCreatesBooking()
{
    bool ok = false;
    QString key;
    // The station's day differs from the server's: the booking takes the server's date,
    // the key keeps the station's text.
    const QString msg = login(kStation1, QString("Mem%15%%1").arg(D - 2), &ok, &key);
    QVERIFY(ok);
    const int b = msg.toInt();
    QCOMPARE(key, QString("%1%Mem%15%%2").arg(b).arg(D - 2));
    const QVariantMap row = booking(b);
    QCOMPARE(row["BDate"].toInt(), D);
    // A member's booking starts with BDur 0 and the kNoCustomerIC placeholder, and OLog takes
    // CurrentOpCode 3.
    QCOMPARE(row["BDur"].toInt(), 0);
    QCOMPARE(row["CustIC"].toString(), kNoCustomerIC);
    QCOMPARE(row["ComNo"].toInt(), 1);
    QCOMPARE(row["BStart"].toInt(), secs(10, 0));
    QCOMPARE(db().scalar("SELECT OLog FROM Booking WHERE BookNo=?", {b}).toInt(), 3);

    // Still running on this station: a second LOGIN is refused and ends it.
    at(D, secs(10, 30));
    bool again = true;
    login(kStation1, "Mem%15%" + QString::number(D), &again);
    QVERIFY(!again);
    QCOMPARE(booking(b)["BDone"].toInt(), 1);
    QCOMPARE(booking(b)["BDur"].toInt(), 30);
}

void TestSessions::memberCharges_data()
{
    QTest::addColumn<int>("memNo");
    QTest::addColumn<int>("usedMinutes");
    QTest::addColumn<double>("pay");
    QTest::addColumn<double>("oPay");
    QTest::addColumn<double>("curUsage");
    QTest::addColumn<int>("bonus");
    // Member 15 at 1.5 an hour: 30 minutes is 0.75. Two hours is 3.0, and 3.0 / 1.5 gives 2 bonus
    // points, so 12 + 2 = 14.
    QTest::newRow("within credit") << 15 << 30 << 0.75 << 0.0 << 0.75 << 12;
    QTest::newRow("two hours, bonus") << 15 << 120 << 3.0 << 0.0 << 3.0 << 14;
    // Discount 50 and credit for 20 minutes, 30 used.
    QTest::newRow("discount 50 past the credit") << 21 << 30 << 0.25 << 0.17 << 0.25 << 0;
    // With discount 100 the full 1.5 an hour applies: 20 minutes cost 0.5.
    QTest::newRow("discount 100 pays the full rate") << 20 << 20 << 0.5 << 0.0 << 0.5 << 0;
    // No minute used: the booking is deleted and the member is left as before.
    QTest::newRow("nothing used") << 15 << 0 << 0.0 << 0.0 << 0.0 << 12;
}

void TestSessions::memberCharges()
{
    QFETCH(int, memNo);
    QFETCH(int, usedMinutes);
    QString key;
    const int b = login(kStation1, QString("Mem%%1%%2").arg(memNo).arg(D), nullptr, &key).toInt();
    // Logout comes usedMinutes after the 10:00 login.
    at(D, secs(10, usedMinutes));
    QVERIFY(LogoutStation(kStation1, key, LogoutBy::Station));
    const QVariantMap row = booking(b);
    if (usedMinutes == 0) {
        QVERIFY(row.isEmpty());
    } else {
        QCOMPARE(row["BDur"].toInt(), usedMinutes);
        QFETCH(double, pay);
        QFETCH(double, oPay);
        QCOMPARE(row["Pay"].toDouble(), pay);
        QCOMPARE(row["OPay"].toDouble(), oPay);
    }
    QFETCH(double, curUsage);
    QCOMPARE(db().scalar("SELECT CurUsage FROM Member WHERE MemNo=?", {memNo}).toDouble(),
             curUsage);
    QTEST(db().scalar("SELECT BonusPoint FROM Member WHERE MemNo=?", {memNo}).toInt(), "bonus");
}

void TestSessions::chargeMember_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("bonusUnit");
    QTest::addColumn<double>("curAfter");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("time");
    // Member 30 starts with 4 of 10 used. Drawing 3 makes 7, and 3 / 1.5 gives 2 points. The 3
    // left at 1.5 an hour read 00:02:00.
    QTest::newRow("3") << 3.0 << 1.5 << 7.0 << 2 << "00:02:00";
    QTest::newRow("0.75") << 0.75 << 1.5 << 4.75 << 0 << "00:03:30";
    QTest::newRow("1.2") << 1.2 << 1.5 << 5.2 << 0 << "00:03:12";
    QTest::newRow("1.0") << 1.0 << 1.5 << 5.0 << 0 << "00:03:20";
    QTest::newRow("1.5") << 1.5 << 1.5 << 5.5 << 1 << "00:03:00";
    // The credit stops at MaxUsage 10, but points count on the whole amount: 8 / 1.5 gives 5
    // points.
    QTest::newRow("uses the credit up") << 6.0 << 1.5 << 10.0 << 4 << "00:00:00";
    QTest::newRow("beyond the credit") << 8.0 << 1.5 << 10.0 << 5 << "00:00:00";
    QTest::newRow("bonus unit 3") << 10.0 << 3.0 << 10.0 << 3 << "00:00:00";
    QTest::newRow("bonus unit 0 awards none") << 3.0 << 0.0 << 7.0 << 0 << "00:02:00";
    // The credit is drawn in whole cents, and the points counted on the amount drawn.
    QTest::newRow("half a cent") << 0.125 << 1.5 << 4.13 << 0 << "00:03:54";
    // 1.4999 is 1.50 in cents, which makes exactly one point.
    QTest::newRow("rounded up to a point") << 1.4999 << 1.5 << 5.5 << 1 << "00:03:00";
    // Points are counted on the decimal values of the amount and the unit.
    QTest::newRow("bonus unit 1.1, 2.20") << 2.2 << 1.1 << 6.2 << 2 << "00:02:32";
    QTest::newRow("bonus unit 1.1, 3.30") << 3.3 << 1.1 << 7.3 << 3 << "00:01:48";
    QTest::newRow("bonus unit 0.3, 1.50") << 1.5 << 0.3 << 5.5 << 5 << "00:03:00";
    QTest::newRow("bonus unit 0.1, 1.00") << 1.0 << 0.1 << 5.0 << 10 << "00:03:20";
}

void TestSessions::chargeMember()
{
    QFETCH(double, amount);
    QFETCH(double, bonusUnit);
    db().execute("UPDATE Options SET BonusUnit=?", {bonusUnit});
    db().execute(
        "INSERT INTO Member (MemNo, MaxUsage, CurUsage, BonusPoint) VALUES (30, 10, 4, 7)");
    // The address has no Computer row.
    QTEST(ChargeMember("10.0.0.9", 30, amount), "time");
    QTEST(db().scalar("SELECT CurUsage FROM Member WHERE MemNo=30").toDouble(), "curAfter");
    QFETCH(int, points);
    QCOMPARE(db().scalar("SELECT BonusPoint FROM Member WHERE MemNo=30").toInt(), 7 + points);
    // An unknown member gets 00:00:00.
    QCOMPARE(ChargeMember("10.0.0.9", 31, amount), "00:00:00"); // no such member
}

// A member's money used is the sum of the charges stored on the member's bookings, to the
// cent, however many sessions end: the rates, discounts and minutes of 1,000 logouts drawn at
// random (a fixed seed, so a failure can be repeated).
void TestSessions::creditIsTheSumOfTheCharges()
{
    Connection& c = db();
    // Three more stations with other rates, so that charges fall on fractions of a cent.
    c.execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
              "(3, '10.0.0.3', 'Free', 1.1, 1.5), (4, '10.0.0.4', 'Free', 3.3, 2), "
              "(5, '10.0.0.5', 'Free', 2.0, 3.3)");
    const QStringList stations{kStation1, "10.0.0.3", "10.0.0.4", "10.0.0.5"};
    const QList<int> discounts{0, 10, 15, 25, 33, 50};
    // Members 40 to 45, one for each discount, each with a credit too large ever to cap a charge.
    for (int i = 0; i < discounts.size(); ++i)
        c.execute("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, Discount, MEDate, "
                  "BonusPoint) VALUES (?, 'pw', 1000000, 0, ?, ?, 0)",
                  {40 + i, discounts[i], D + 30});
    QRandomGenerator random(26);
    for (int n = 0; n < 1000; ++n) {
        const int memNo = 40 + int(random.bounded(discounts.size()));
        const QString ip = stations[int(random.bounded(stations.size()))];
        const int start = secs(8, 0) + int(random.bounded(60));
        const int minutes = 1 + int(random.bounded(600));
        // Each booking is inserted already started, so only the logout path runs. The key is built
        // as booking%Mem%member%day.
        c.execute("INSERT INTO Booking (MemNo, CustIC, BDate, BDur, BStart) VALUES (?,?,?,0,?)",
                  {memNo, kNoCustomerIC, D, start});
        const qint64 b = c.lastInsertRowId();
        at(D, start + minutes * 60);
        QVERIFY(LogoutStation(ip, QString("%1%Mem%%2%%3").arg(b).arg(memNo).arg(D)));
    }
    for (int i = 0; i < discounts.size(); ++i) {
        const int memNo = 40 + i;
        qint64 charged = 0, points = 0;
        Statement st(c, "SELECT Pay, OPay FROM Booking WHERE MemNo=? AND BDone=1");
        st.bind(1, memNo);
        while (st.step()) {
            for (int col = 0; col < 2; ++col) {
                const double amount = st.value(col).toDouble();
                // Every stored Pay and OPay must already be a whole number of cents.
                QCOMPARE(amount, double(ToCents(amount)) / 100.0); // stored as whole cents
            }
            const qint64 cents = ToCents(st.value(0).toDouble()) + ToCents(st.value(1).toDouble());
            charged += cents;
            // Points are whole units of 150 cents in each booking's Pay plus OPay. For example,
            // 4.49 charged gives 449 / 150, which is 2 points.
            points += cents / 150; // BonusUnit 1.5, counted on each amount as charged
        }
        const double used =
            c.scalar("SELECT CurUsage FROM Member WHERE MemNo=?", {memNo}).toDouble();
        // The member's CurUsage must equal the sum of all those cents.
        QCOMPARE(used, double(charged) / 100.0);
        QCOMPARE(c.scalar("SELECT BonusPoint FROM Member WHERE MemNo=?", {memNo}).toLongLong(),
                 points);
    }
}

void TestSessions::midnight_data()
{
    QTest::addColumn<int>("endSeconds");
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("bEnd");
    // Login at 23:30 on D and logout at 00:20 on D + 1 give 30 + 20 = 50 minutes. BEnd is stored
    // in seconds of the new day.
    QTest::newRow("00:20 next day") << secs(0, 20) << 50 << secs(0, 20);
    // An end at 00:00:30 is stored as 00:01, which gives 31 minutes.
    QTest::newRow("00:00:30 next day") << secs(0, 0, 30) << 31 << secs(0, 1);
}

void TestSessions::midnight()
{
    // The booking is 120 minutes, so CheckUsage past midnight still finds time left.
    const int b = addCustomerBooking(kCust, D, 120);
    at(D, secs(23, 30));
    QString key;
    login(kStation1, "Cust%" + kCust + "%" + QString::number(D), nullptr, &key);
    QFETCH(int, endSeconds);
    at(D + 1, endSeconds);
    QString msg = key;
    QCOMPARE(CheckUsage(kStation1, msg), 1);
    QVERIFY(LogoutStation(kStation1, key, LogoutBy::Station));
    QTEST(booking(b)["BDur"].toInt(), "used");
    QTEST(booking(b)["BEnd"].toInt(), "bEnd");

    // A login just after midnight never stores the "not set" time.
    const int c = addCustomerBooking("550101-01-0003", D + 1, 60);
    // BStart 0 marks a booking not yet started, so a login at 00:00:40 is stored as 00:01.
    at(D + 1, secs(0, 0, 40));
    login(kStation2, "Cust%550101-01-0003%" + QString::number(D + 1));
    QCOMPARE(booking(c)["BStart"].toInt(), secs(0, 1));
}

void TestSessions::startDayIsTheServers()
{
    // Booked yesterday at the counter, started today: every count starts today.
    const int b = addCustomerBooking(kCust, D - 1, 60);
    QString key;
    login(kStation1, "Cust%" + kCust + "%" + QString::number(D), nullptr, &key);
    // Ten minutes after the 10:00 start, 50 minutes are left, though the booking is dated D − 1.
    at(D, secs(10, 10));
    QString msg = key;
    QCOMPARE(CheckUsage(kStation1, msg), 1);
    QCOMPARE(msg, "00:00:50");
    // The counter's forced completion names the booking date; it counts from today too.
    const QString counterKey = QString("%1%Cust%%2%%3").arg(b).arg(kCust).arg(D - 1);
    // The counter's key carries D − 1, yet 10 minutes are charged and a 50-minute remainder is
    // written as a later booking.
    QVERIFY(LogoutStation(kStation1, counterKey, LogoutBy::Counter));
    QCOMPARE(booking(b)["BDur"].toInt(), 10);
    QCOMPARE(
        db().scalar("SELECT BDur FROM Booking WHERE BookNo>? AND CustIC=?", {b, kCust}).toInt(),
        50);
}

void TestSessions::startDayKeptAcrossRestart_data()
{
    QTest::addColumn<QString>("userType");
    QTest::newRow("customer") << "Cust";
    QTest::newRow("member") << "Mem";
}

void TestSessions::startDayKeptAcrossRestart()
{
    // Booked two days before the session; the program restarts while it runs, and the
    // counter then ends it with the booking's day in its key.
    QFETCH(QString, userType);
    const bool member = userType == "Mem";
    int b = 0;
    if (member) {
        db().execute("INSERT INTO Booking (MemNo, CustIC, BDate, BDur) VALUES (15, ?, ?, 0)",
                     {kNoCustomerIC, D - 2});
        b = int(db().lastInsertRowId());
    } else {
        b = addCustomerBooking(kCust, D - 2, 120);
    }
    const QString id = member ? QStringLiteral("15") : kCust;
    bool ok = false;
    QCOMPARE(login(kStation1, userType + "%" + id + "%" + QString::number(D), &ok).toInt(), b);
    QVERIFY(ok);
    // Closes the shared connection, as a restart would.
    CloseSharedConnection();
    at(D, secs(11, 0));
    // The key carries the booking's day, D − 2, but the count runs from the day stored at the
    // start. So 10:00 to 11:00 is 60 minutes charged at 1.5, not two days more.
    QVERIFY(LogoutStation(kStation1, QString("%1%%2%%3%%4").arg(b).arg(userType, id).arg(D - 2),
                          LogoutBy::Counter));
    const QVariantMap row = booking(b);
    QCOMPARE(row["BDur"].toInt(), 60);
    QCOMPARE(row["Pay"].toDouble(), 1.5);
    QCOMPARE(row["OPay"].toDouble(), 0.0);
    if (member)
        QCOMPARE(db().scalar("SELECT CurUsage FROM Member WHERE MemNo=15").toDouble(), 1.5);
    // BStartDay holds the server's day at the start.
    QCOMPARE(db().scalar("SELECT BStartDay FROM Booking WHERE BookNo=?", {b}).toInt(), D);
}

void TestSessions::memberWithoutDiscount()
{
    // An older file, whose members' discount may be empty: it is no discount.
    db().exec("CREATE TABLE OldMember AS SELECT * FROM Member; DROP TABLE Member; "
              "ALTER TABLE OldMember RENAME TO Member");
    db().execute("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, Discount, MEDate, "
                 "BonusPoint) VALUES (40, 'pw', 10, 0, NULL, ?, 0)",
                 {D + 30});
    QString key;
    const int b = login(kStation1, "Mem%40%" + QString::number(D), nullptr, &key).toInt();
    QVERIFY(b > 0);
    at(D, secs(11, 0));
    // One hour at 1.5 with no discount charges 1.5 and earns one point. Drawing a further 1.5
    // leaves 7 of 10, which at 1.5 an hour is 4 h 40.
    QVERIFY(LogoutStation(kStation1, key, LogoutBy::Station));
    const QVariantMap row = booking(b);
    QCOMPARE(row["BDone"].toInt(), 1);
    QCOMPARE(row["Pay"].toDouble(), 1.5);
    QCOMPARE(db().scalar("SELECT CurUsage FROM Member WHERE MemNo=40").toDouble(), 1.5);
    QCOMPARE(db().scalar("SELECT BonusPoint FROM Member WHERE MemNo=40").toInt(), 1);
    QCOMPARE(ChargeMember(kStation1, 40, 1.5), "00:04:40");
}

void TestSessions::stationDayNotBelieved_data()
{
    QTest::addColumn<int>("keyDay");
    QTest::addColumn<int>("used");
    // The key's day is held between the booking date and today. D + 5 counts as today, giving 10
    // minutes; D − 9 counts as D − 1, giving 1440 + 10.
    QTest::newRow("station ahead") << D + 5 << 10;
    QTest::newRow("before the booking date") << D - 9 << 1440 + 10;
    QTest::newRow("within the range") << D - 1 << 1440 + 10;
    QTest::newRow("today") << D << 10;
}

void TestSessions::stationDayNotBelieved()
{
    // A session the server did not see start (the program was restarted meanwhile).
    const int b = addCustomerBooking(kCust, D - 1, 3000, 1, secs(10, 0));
    QFETCH(int, keyDay);
    at(D, secs(10, 10));
    QVERIFY(LogoutStation(kStation1, QString("%1%Cust%%2%%3").arg(b).arg(kCust).arg(keyDay),
                          LogoutBy::Station));
    QTEST(booking(b)["BDur"].toInt(), "used");
}

void TestSessions::clockTurnedBack()
{
    const int b = addCustomerBooking(kCust, D, 60);
    QString key;
    login(kStation1, "Cust%" + kCust + "%" + QString::number(D), nullptr, &key);
    // The clock is set back to 9:50, before the 10:00 start, and the full hour still shows as
    // left.
    at(D, secs(9, 50));
    QString msg = key;
    QCOMPARE(CheckUsage(kStation1, msg), 1);
    QCOMPARE(msg, "00:01:00");
    QVERIFY(LogoutStation(kStation1, key, LogoutBy::Station));
    // Less than no minute used: the session is kept as ended, uncharged, and the remainder
    // is exactly what was booked.
    const QVariantMap row = booking(b);
    QVERIFY(!row.isEmpty());
    QCOMPARE(row["BEnd"].toInt(), secs(9, 50));
    QCOMPARE(row["BDone"].toInt(), 1);
    QCOMPARE(row["BDur"].toInt(), 0);
    QCOMPARE(row["Pay"].toDouble(), 0.0);
    QCOMPARE(row["OPay"].toDouble(), 0.0);
    QCOMPARE(
        db().scalar("SELECT BDur FROM Booking WHERE CustIC=? AND BookNo<>?", {kCust, b}).toInt(),
        60);

    // A member's session likewise stays, and the member is not charged.
    at(D, secs(10, 0));
    QString memberKey;
    bool ok = false;
    const QString bookNo = login(kStation1, "Mem%15%" + QString::number(D), &ok, &memberKey);
    QVERIFY(ok);
    // 9:30 is before this member session's 10:00 start.
    at(D, secs(9, 30));
    QVERIFY(LogoutStation(kStation1, memberKey, LogoutBy::Station));
    const QVariantMap memberRow = booking(bookNo.toInt());
    QCOMPARE(memberRow["BDone"].toInt(), 1);
    QCOMPARE(memberRow["BDur"].toInt(), 0);
    QCOMPARE(memberRow["Pay"].toDouble(), 0.0);
    QCOMPARE(db().scalar("SELECT CurUsage FROM Member WHERE MemNo=15").toDouble(), 0.0);
}

void TestSessions::onlyTheSendingStation()
{
    const int b = addCustomerBooking(kCust, D, 60);
    QString key;
    // Logged in on station 2; station 1 then uses the same key.
    login(kStation2, "Cust%" + kCust + "%" + QString::number(D), nullptr, &key);
    at(D, secs(10, 30));
    QString msg = key;
    // From another station, CheckUsage answers -1 and LogoutStation is refused.
    QCOMPARE(CheckUsage(kStation1, msg), -1);
    QVERIFY(!LogoutStation(kStation1, key, LogoutBy::Station));
    QCOMPARE(booking(b)["BDone"].toInt(), 0);
    // A LOGIN elsewhere neither starts nor ends it.
    bool ok = true;
    QString other = "keep";
    QString m = "Cust%" + kCust + "%" + QString::number(D);
    // The key starts as "keep" to prove that a refused LoginStation writes nothing into it.
    ok = LoginStation(kStation1, 1, m, other, &m_users);
    QVERIFY(!ok);
    QCOMPARE(other, "keep");
    QCOMPARE(booking(b)["BDone"].toInt(), 0);
    // The counter may end it.
    QVERIFY(LogoutStation(kStation1, key, LogoutBy::Counter));
    QCOMPARE(booking(b)["BDone"].toInt(), 1);
    QCOMPARE(booking(b)["ComNo"].toInt(), 2);
}

void TestSessions::loginRefusals()
{
    addCustomerBooking(kCust, D, 60);
    const QString d = QString::number(D);
    bool ok = true;
    // Another station carries the name: refused, and nothing recorded.
    m_users.takenBy.insert("Cust_" + kCust, kStation2);
    login(kStation1, "Cust%" + kCust + "%" + d, &ok);
    QVERIFY(!ok);
    QVERIFY(!m_users.names.contains(1));
    m_users.takenBy.clear();
    // A refused customer still leaves the name on the connection.
    login(kStation1, "Cust%000000-00-0099%" + d, &ok);
    QVERIFY(!ok);
    QCOMPARE(m_users.names.value(1), "Cust_000000-00-0099");
    // An empty ID, an empty user type, a non-numeric day, an unknown user type, and a member
    // number carrying SQL text.
    const QStringList refused = {QString("Cust%%") + d, QString("%x%") + d, "Cust%" + kCust + "%x",
                                 "Guest%1%" + d, "Mem%1 OR 1=1%" + d};
    for (const QString& msg : refused) {
        login(kStation1, msg, &ok);
        QVERIFY2(!ok, qPrintable(msg));
    }
    // The supervisor: booking number 0, no row touched, whatever the other stations carry.
    m_users.takenBy.insert("Admin_Admin", kStation2);
    QString key;
    QCOMPARE(login(kStation1, "Admin%Admin%" + d, &ok, &key), "0");
    QVERIFY(ok);
    QCOMPARE(key, "0");
    // The key "0" ends nothing, while a four-field Admin key is accepted.
    QVERIFY(!LogoutStation(kStation1, "0"));
    QVERIFY(LogoutStation(kStation1, "5%Admin%x%1"));
    // Day 37900.5 rounds to the even 37900; the key keeps the text.
    login(kStation1, "Mem%15%37900.5", &ok, &key);
    QVERIFY(ok);
    QVERIFY(key.endsWith("%Mem%15%37900.5"));
    // None of these refusals shows a message.
    QVERIFY(m_prompter->shown().isEmpty());
}

void TestSessions::closeOpenSessionsBeforeLogin()
{
    // One booking runs on station 1 and one on station 2, both since 9:00. At 10:00,
    // CloseOpenSessions ends only station 1's, charging 60 minutes, and returns the number it
    // closed.
    const int running = addCustomerBooking("550101-01-0003", D, 60, 1, secs(9, 0));
    const int other = addCustomerBooking("440101-01-0004", D, 60, 2, secs(9, 0));
    QCOMPARE(CloseOpenSessions(kStation1), 1);
    QCOMPARE(booking(running)["BDone"].toInt(), 1);
    QCOMPARE(booking(running)["BDur"].toInt(), 60);
    QCOMPARE(booking(other)["BDone"].toInt(), 0);
    // An address with no Computer row closes nothing.
    QCOMPARE(CloseOpenSessions("10.0.0.99"), 0);
}

void TestSessions::joinReadsThroughItsOwnIndex_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("member") << "Mem%15";
    QTest::newRow("customer") << "Cust%" + kCust;
}

void TestSessions::joinReadsThroughItsOwnIndex()
{
    QFETCH(QString, user);
    const QString d = QString::number(D);
    // Open bookings of other customers, today and before: a join reads none of them.
    for (int n = 0; n < 20; ++n)
        addCustomerBooking(QString("%1-01-0000").arg(600000 + n), D - n % 3, 60, 2);
    addCustomerBooking(kCust, D, 60);
    // Records every statement on the shared connection through the check, the close and the login.
    StatementTrace trace(SharedConnection());
    QString msg = user + (user.startsWith("Mem") ? "%secret%" : "%%") + d;
    QVERIFY(CheckNamePass(kStation1, msg));
    CloseOpenSessions(kStation1);
    QString reply = user + "%" + d, key;
    QVERIFY(LoginStation(kStation1, 1, reply, key, &m_users));
    trace.stop();
    // Each read of the bookings goes straight to the rows of the station, member, customer
    // or booking it names first, in booking order, without sorting.
    int reads = 0;
    for (const QString& sql : trace.statements()) {
        if (!sql.startsWith(QLatin1String("SELECT")) ||
            !sql.contains(QLatin1String("FROM Booking")))
            continue;
        ++reads;
        // The first column matched as "col=" after WHERE picks the expected plan: BookNo goes
        // through the rowid, and any other column through BookingBy<col> on (col, BDone).
        const QString by = QRegularExpression("WHERE (\\w+)=").match(sql).captured(1);
        const QString expected =
            by == "BookNo" ? QString("SEARCH TABLE Booking USING INTEGER PRIMARY KEY (rowid=?)")
                           : QString("SEARCH TABLE Booking USING INDEX BookingBy%1 (%1=? AND "
                                     "BDone=?)")
                                 .arg(by);
        const QString plan = QueryPlan(db(), sql);
        QVERIFY2(plan == expected, qPrintable(sql + " => " + plan));
    }
    // At least two booking reads must be seen, so the loop cannot pass by finding none.
    QVERIFY(reads >= 2);
}

void TestSessions::sessionEndIsAllOrNothing()
{
    // The remainder cannot be written: the session stays running and nothing is charged.
    const int b = addCustomerBooking(kCust, D, 60);
    QString key;
    login(kStation1, "Cust%" + kCust + "%" + QString::number(D), nullptr, &key);
    // Aborts every insert into Booking, so the remainder row of a 30-minute logout cannot be
    // written.
    db().exec("CREATE TRIGGER NoRemainder BEFORE INSERT ON Booking BEGIN "
              "SELECT RAISE(ABORT, 'disk full'); END;");
    at(D, secs(10, 30));
    QVERIFY(!LogoutStation(kStation1, key, LogoutBy::Station));
    QCOMPARE(booking(b)["BDone"].toInt(), 0);
    QCOMPARE(booking(b)["Pay"].toDouble(), 0.0);
    db().exec("DROP TRIGGER NoRemainder");

    // The member's row cannot be finished: the member's credit and points stay as they were.
    QString memberKey;
    const int m = login(kStation2, "Mem%15%" + QString::number(D), nullptr, &memberKey).toInt();
    // Aborts every update of BDone.
    db().exec("CREATE TRIGGER NoFinish BEFORE UPDATE OF BDone ON Booking BEGIN "
              "SELECT RAISE(ABORT, 'disk full'); END;");
    at(D, secs(12, 30));
    // The session runs from 10:00 to 12:30 on station 2.
    QVERIFY(!LogoutStation(kStation2, memberKey, LogoutBy::Station));
    QCOMPARE(db().scalar("SELECT CurUsage FROM Member WHERE MemNo=15").toDouble(), 0.0);
    QCOMPARE(db().scalar("SELECT BonusPoint FROM Member WHERE MemNo=15").toInt(), 12);
    QCOMPARE(booking(m)["BDone"].toInt(), 0);
    QVERIFY(m_prompter->lastText().contains("disk full"));
    db().exec("DROP TRIGGER NoFinish");
    // With the trigger gone, the same key ends the session: 2.5 hours at 1.5 is 3.75, and 3.75 /
    // 1.5 is 2.5, so 2 points, 12 + 2 = 14.
    QVERIFY(LogoutStation(kStation2, memberKey, LogoutBy::Station));
    QCOMPARE(db().scalar("SELECT BonusPoint FROM Member WHERE MemNo=15").toInt(), 14);
}

void TestSessions::usageAnswers_data()
{
    QTest::addColumn<QString>("key"); // %B = the booking, %M = the member's booking
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("time");
    const QString d = QString::number(D);
    QTest::newRow("supervisor") << "7%Admin%x%" + d << 1 << "10:00:00";
    // Member 20 has credit 1 at the full 1.5 an hour, which is 40 minutes. After 10 used, 30 are
    // left, which is less than the booking's remaining 50.
    QTest::newRow("member limited by credit") << "%M%Mem%20%" + d << 1 << "00:00:30";
    QTest::newRow("customer key on a member's booking")
        << "%M%Cust%" + kCust + "%" + d << 0 << "00:00:00";
    // Malformed keys answer 0, while a well-formed key with no matching booking answers -1.
    QTest::newRow("fewer fields") << "%B%Cust%" + kCust << 0 << "00:00:00";
    QTest::newRow("booking number not whole") << "1.5%Cust%" + kCust + "%" + d << 0 << "00:00:00";
    QTest::newRow("user type in other case") << "%B%cust%" + kCust + "%" + d << 0 << "00:00:00";
    QTest::newRow("another customer's booking")
        << "%B%Cust%000000-00-0077%" + d << -1 << "00:00:00";
    QTest::newRow("no such booking") << "99999%Cust%" + kCust + "%" + d << -1 << "00:00:00";
}

void TestSessions::usageAnswers()
{
    const int b = addCustomerBooking(kCust, D, 60);
    login(kStation1, "Cust%" + kCust + "%" + QString::number(D));
    const int m = login(kStation2, "Mem%20%" + QString::number(D)).toInt();
    // Gives member 20's booking kCust and 60 minutes, for the customer-key row and the
    // credit-limited row.
    db().execute("UPDATE Booking SET CustIC=?, BDur=60 WHERE BookNo=?", {kCust, m});
    at(D, secs(10, 10));
    QFETCH(QString, key);
    QString msg = QString(key)
                      .replace("%B%", QString::number(b) + "%")
                      .replace("%M%", QString::number(m) + "%");
    // The member's booking was started on station 2, so keys naming it are asked from there.
    const QString ip = key.contains("%M%") ? kStation2 : kStation1;
    QTEST(CheckUsage(ip, msg), "result");
    QTEST(msg, "time");
}

void TestSessions::memberQueries_data()
{
    QTest::addColumn<QString>("getPass");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("getBonus");
    QTest::addColumn<int>("bonus");
    QTest::newRow("member 15") << "15"
                               << "secret"
                               << "15" << 12;
    // With extra fields the password is still found, but the bonus is 0.
    QTest::newRow("more fields") << "15%x"
                                 << "secret"
                                 << "15%x" << 0;
    // A failure gives "?%" from GetMemberPass and 0 from GetBonusPoint.
    QTest::newRow("no such member") << "9999"
                                    << "?%"
                                    << "9999" << 0;
    QTest::newRow("not a number") << "abc"
                                  << "?%"
                                  << "abc" << 0;
    QTest::newRow("spliced") << "15 OR 1=1"
                             << "?%"
                             << "15 OR 1=1" << 0;
}

void TestSessions::memberQueries()
{
    QFETCH(QString, getPass);
    QFETCH(QString, getBonus);
    QTEST(GetMemberPass(getPass), "password");
    QTEST(GetBonusPoint(getBonus), "bonus");
    // "member%password%…" stores the second field, and the member number alone stores an empty
    // password. A non-numeric or unknown member fails.
    QVERIFY(SetMemberPass("16%new%pass"));
    QCOMPARE(GetMemberPass("16"), "new");
    QVERIFY(SetMemberPass("16"));
    QCOMPARE(GetMemberPass("16"), "");
    QVERIFY(!SetMemberPass("x%y"));
    QVERIFY(!SetMemberPass("9999%y"));
}

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
