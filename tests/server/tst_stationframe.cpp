// Taking station frames apart, and what the logs show of them.
#include "server/StationFrame.h"

#include <QTest>

// Data-driven Qt tests that pin how station frames of the form ACTION?ip?message are split, how
// message fields and numbers are checked, and how passwords are hidden before logging; each *_data
// slot feeds rows to the slot of the same name.
class TestStationFrame : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void split_data();
    void split();
    void validIP_data();
    void validIP();
    void numbers();
    void mask_data();
    void mask();
};

void TestStationFrame::parse_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("msg");
    // A row expecting three empty strings marks a rejected frame, where action, ip and msg are all
    // cleared. The action is upper-cased, and the leading-space row shows nothing is trimmed.
    QTest::newRow("lower-case action") << "login?192.168.0.21?Mem%15%37835"
                                       << "LOGIN"
                                       << "192.168.0.21"
                                       << "Mem%15%37835";
    QTest::newRow("empty message") << "DATETIME?192.168.0.21?"
                                   << "DATETIME"
                                   << "192.168.0.21"
                                   << "";
    QTest::newRow("no second separator") << "DATETIME?192.168.0.21"
                                         << ""
                                         << ""
                                         << "";
    QTest::newRow("starts with separator") << "?192.168.0.21?x"
                                           << ""
                                           << ""
                                           << "";
    // Only the first two '?' divide the frame; any later '?' and '%' stay inside the message.
    QTest::newRow("message keeps separators") << "COMSTATE?10.0.0.21?a?b%c"
                                              << "COMSTATE"
                                              << "10.0.0.21"
                                              << "a?b%c";
    QTest::newRow("bad address") << "USAGE?1.2.3.4?x"
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("leading space kept") << " LOGIN?10.0.0.21?"
                                        << " LOGIN"
                                        << "10.0.0.21"
                                        << "";
    // Here the first '?' sits at index 32766 and the frame is rejected, while in the next row the
    // separators sit at 32754 and 32764 and are found, so the separator search does not reach
    // index 32766.
    QTest::newRow("separator beyond 32766") << QString(32766, QLatin1Char('A')) + "?10.0.0.21?"
                                            << ""
                                            << ""
                                            << "";
    QTest::newRow("separators just inside") << QString(32754, QLatin1Char('A')) + "?10.0.0.21?x"
                                            << QString(32754, QLatin1Char('A')) << "10.0.0.21"
                                            << "x";
}

void TestStationFrame::parse()
{
    QFETCH(QString, frame);
    // Seeding the outputs with "junk" shows that ParseMessage overwrites every output, even when
    // it rejects the frame.
    QString action = "junk", ip = "junk", msg = "junk";
    ParseMessage(frame, action, ip, msg);
    QTEST(action, "action");
    QTEST(ip, "ip");
    QTEST(msg, "msg");
}

void TestStationFrame::split_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QStringList>("fields");
    // SplitFields always fills four fields, padding missing ones with empty strings, and the
    // fourth field takes everything after the third '%'.
    QTest::newRow("two") << "Mem%15" << QStringList{"Mem", "15", "", ""};
    QTest::newRow("trailing") << "Mem%" << QStringList{"Mem", "", "", ""};
    QTest::newRow("rest in fourth") << "a%b%c%d%e" << QStringList{"a", "b", "c", "d%e"};
    // A '%' at index 0 is not taken as a separator, so the whole text lands in the first field.
    QTest::newRow("leading percent") << "%15" << QStringList{"%15", "", "", ""};
    QTest::newRow("empty") << "" << QStringList{"", "", "", ""};
    QTest::newRow("three") << "Cust%880101-01-1234%37835"
                           << QStringList{"Cust", "880101-01-1234", "37835", ""};
    // The only '%' is at index 32770, so every field comes back empty instead of holding the text.
    QTest::newRow("percent beyond 32766")
        << QString(32770, QLatin1Char('x')) + "%1" << QStringList{"", "", "", ""};
}

void TestStationFrame::split()
{
    QFETCH(QString, msg);
    QFETCH(QStringList, fields);
    QString f1 = "j", f2 = "j", f3 = "j", f4 = "j";
    SplitFields(msg, f1, f2, f3, f4);
    QCOMPARE((QStringList{f1, f2, f3, f4}), fields);
}

void TestStationFrame::validIP_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("seven characters") << "1.2.3.4" << false;
    QTest::newRow("leading zero") << "01.2.3.4" << true;
    QTest::newRow("dot at end") << "1.2.3.4." << false;
    QTest::newRow("two dots") << "10.20.30" << false;
    QTest::newRow("above 255") << "10.2.3.256" << false;
    QTest::newRow("letter") << "10.2.3.a" << false;
    QTest::newRow("spaces around") << "  10.0.0.21  " << true;
    QTest::newRow("empty runs pass") << "..12.255" << true;
    QTest::newRow("four dots") << "10.0.0.2.1" << false;
    QTest::newRow("negative") << "10.0.-1.21" << false;
}

void TestStationFrame::validIP()
{
    QFETCH(QString, text);
    QTEST(IsValidIP(text), "valid");
}

void TestStationFrame::numbers()
{
    // ParseWholeNumber accepts only bare digit strings that fit in an int. Spaces, signs,
    // decimals, trailing text and an 11-digit value all give an empty optional.
    QCOMPARE(ParseWholeNumber("17"), std::optional<int>(17));
    QVERIFY(!ParseWholeNumber("17.0"));
    QVERIFY(!ParseWholeNumber(" 17"));
    QVERIFY(!ParseWholeNumber("17%x"));
    QVERIFY(!ParseWholeNumber("-3"));
    QVERIFY(!ParseWholeNumber("1 OR 1=1"));
    QVERIFY(!ParseWholeNumber("99999999999"));
    // RoundedDay rounds a half to the even neighbour, so 37900.5 gives 37900 and 37901.5 gives
    // 37902. Exponent forms such as "3e10" and non-numbers give no value.
    QCOMPARE(RoundedDay("37900.5"), std::optional<int>(37900)); // half to even
    QCOMPARE(RoundedDay("37901.5"), std::optional<int>(37902));
    QVERIFY(!RoundedDay("3e10"));
    QVERIFY(!RoundedDay("abc"));
    QVERIFY(!IsNumericText(""));
}

void TestStationFrame::mask_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("outbound");
    QTest::addColumn<QString>("logged");
    // NAMEPASS has its third field replaced by five asterisks in both directions, and the fourth
    // field is kept whether it is a number or a time.
    QTest::newRow("namepass in") << "NAMEPASS?10.0.0.21?Mem%15%secret%37835" << false
                                 << "NAMEPASS?10.0.0.21?Mem%15%*****%37835";
    QTest::newRow("namepass echo") << "NAMEPASS?10.0.0.21?Mem%15%secret%00:06:40" << true
                                   << "NAMEPASS?10.0.0.21?Mem%15%*****%00:06:40";
    // SETPASS has its second field masked.
    QTest::newRow("setpass") << "SETPASS?10.0.0.21?15%newone" << false
                             << "SETPASS?10.0.0.21?15%*****";
    // GETPASS is masked only when outbound, where the whole message is the password. The inbound
    // request and the outbound "?%" refusal are logged unchanged.
    QTest::newRow("getpass reply")
        << "GETPASS?10.0.0.21?secret" << true << "GETPASS?10.0.0.21?*****";
    QTest::newRow("getpass request") << "GETPASS?10.0.0.21?15" << false << "GETPASS?10.0.0.21?15";
    QTest::newRow("getpass refusal") << "GETPASS?10.0.0.21??%" << true << "GETPASS?10.0.0.21??%";
    QTest::newRow("other") << "USAGE?10.0.0.21?1%Mem%15%1" << false << "USAGE?10.0.0.21?1%Mem%15%1";
}

void TestStationFrame::mask()
{
    QFETCH(QString, frame);
    QFETCH(bool, outbound);
    QTEST(MaskFrameForLog(frame, outbound), "logged");
}

// Runs the test slots under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestStationFrame)
#include "tst_stationframe.moc"
