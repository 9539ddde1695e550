/*
 * Parses and checks the station protocol's text frames and formats the DATETIME reply.
 * ParseMessage splits a frame at its first two '?' and checks the address between them;
 * SplitFields cuts the message at '%'; and the number helpers read member numbers, booking numbers
 * and days from the fields. MaskFrameForLog reuses both splitters to hide passwords before a frame
 * is logged.
 */
#include "server/StationFrame.h"

#include "data/Codecs.h"

#include <QLocale>
#include <cmath>
#include <limits>

void ParseMessage(const QString& frame, QString& action, QString& stationIP, QString& msg)
{
    action.clear();
    stationIP.clear();
    msg.clear();
    // Separators beyond the first 32766 characters cannot be held, so such frames are refused.
    const int p = int(frame.indexOf(QLatin1Char('?')));
    if (p < 1 || p >= kMaxFrameLength)
        return;
    const int q = int(frame.indexOf(QLatin1Char('?'), p + 1));
    if (q < 0 || q >= kMaxFrameLength)
        return;
    const QString ip = frame.mid(p + 1, q - p - 1);
    if (!IsValidIP(ip))
        return;
    stationIP = ip;
    action = frame.left(p).toUpper();
    if (q + 1 < frame.size())
        msg = frame.mid(q + 1);
}

void SplitFields(const QString& msg, QString& f1, QString& f2, QString& f3, QString& f4)
{
    f1.clear();
    f2.clear();
    f3.clear();
    f4.clear();
    const auto pos = [&](int from) {
        const int i = int(msg.indexOf(QLatin1Char('%'), from));
        // -2 marks a separator beyond the limit and leaves every field empty; -1 is indexOf's "not
        // found".
        return i >= kMaxFrameLength ? -2 : i;
    };
    const int a = pos(0);
    if (a == -2)
        return;
    // With no '%', or with a leading '%', the whole message is f1: "%abc" gives f1 = "%abc".
    if (a <= 0) {
        f1 = msg;
        return;
    }
    const int b = pos(a + 1);
    if (b == -2)
        return;
    if (b < 0) {
        f1 = msg.left(a);
        f2 = msg.mid(a + 1);
        return;
    }
    const int c = pos(b + 1);
    if (c == -2)
        return;
    f1 = msg.left(a);
    f2 = msg.mid(a + 1, b - a - 1);
    if (c < 0) {
        f3 = msg.mid(b + 1);
        return;
    }
    f3 = msg.mid(b + 1, c - b - 1);
    f4 = msg.mid(c + 1);
}

bool IsValidIP(const QString& text)
{
    const QString s = text.trimmed();
    if (s.size() < 8)
        return false;
    QString run;
    int dots = 0;
    for (int i = 0; i < s.size(); ++i) {
        const QChar ch = s.at(i);
        if (ch == QLatin1Char('.')) {
            ++dots;
            if (i == s.size() - 1)
                return false;
            run.clear();
            continue;
        }
        run += ch;
        bool ok = false;
        // The whole run is converted again after each character, so "256" fails at its third
        // digit.
        const int n = run.toInt(&ok);
        if (!ok || n < 0 || n > 255)
            return false;
        // A run such as "1 " or "+1" would convert; stations write digits only.
        if (!ch.isDigit())
            return false;
    }
    return dots == 3;
}

bool IsNumericText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // The C locale makes '.' the decimal separator whatever the system locale; isfinite refuses
    // infinities and NaN that the conversion may accept.
    const double d = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(d);
}

std::optional<int> ParseWholeNumber(const QString& text)
{
    // Eleven or more digits cannot fit 32 bits; a ten-digit value is checked in 64 bits, so
    // "4294967295" is refused.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    qint64 n = 0;
    for (QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
        n = n * 10 + (ch.unicode() - '0');
    }
    if (n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(n);
}

std::optional<int> RoundedDay(const QString& text)
{
    if (!IsNumericText(text))
        return std::nullopt;
    // nearbyint uses the current rounding mode, by default halves to even: "2.5" gives 2 and "3.5"
    // gives 4.
    const double d = std::nearbyint(QLocale::c().toDouble(text.trimmed()));
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

QString DateTimeReply(const QDateTime& at)
{
    return QString::number(ToDayNumber(at.date())) + QLatin1Char('%') +
           at.time().toString(QStringLiteral("HH:mm"));
}

QString MaskFrameForLog(const QString& frame, bool outbound)
{
    static const QString mask = QStringLiteral("*****");
    QString action, ip, msg;
    ParseMessage(frame, action, ip, msg);
    if (action.isEmpty())
        return frame;
    // head is the frame up to and including its second '?'.
    const QString head = frame.left(frame.size() - msg.size());
    QString f1, f2, f3, f4;
    if (action == QLatin1String("NAMEPASS")) {
        SplitFields(msg, f1, f2, f3, f4);
        if (msg.count(QLatin1Char('%')) < 2 || msg.startsWith(QLatin1Char('%')))
            return frame;
        // "u%id%pw%x" is logged as "u%id%*****%x": the third field is masked and a fourth, when
        // present, is kept.
        QString masked = head + f1 + QLatin1Char('%') + f2 + QLatin1Char('%') + mask;
        if (msg.count(QLatin1Char('%')) >= 3)
            masked += QLatin1Char('%') + f4;
        return masked;
    }
    if (action == QLatin1String("SETPASS")) {
        const int p = int(msg.indexOf(QLatin1Char('%')));
        // The text up to and including the first '%' is kept and everything after it is masked.
        return p < 0 ? frame : head + msg.left(p + 1) + mask;
    }
    // Only a reply is masked; a reply of "?%" is logged as it stands.
    if (action == QLatin1String("GETPASS") && outbound && !msg.isEmpty() &&
        msg != QLatin1String("?%"))
        return head + mask;
    return frame;
}
