#include "server/AllowedAddresses.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "data/Transaction.h"
#include "server/ServerSettings.h"

std::optional<QString> ComposeIPAddress(const QStringList& parts, QString& error)
{
    if (parts.size() != 4) {
        error = QStringLiteral("An IP address has four numbers.");
        return std::nullopt;
    }
    QStringList numbers;
    bool allZero = true;
    for (const QString& raw : parts) {
        const QString p = raw.trimmed();
        if (p.isEmpty() || !IsDigits(p) || p.size() > 3 || p.toInt() > 255) {
            error = QStringLiteral("\"%1\" is not a number from 0 to 255: each part of an IP "
                                   "address must be one.")
                        .arg(p);
            return std::nullopt;
        }
        const int n = p.toInt();
        allZero = allZero && n == 0;
        numbers << QString::number(n);
    }
    if (allZero) {
        error = QStringLiteral("Blank IP address cannot be accepted.");
        return std::nullopt;
    }
    return numbers.join(QLatin1Char('.'));
}

std::optional<int> ParsePortText(const QString& text, QString& error)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int port = t.toInt(&ok);
    if (t.isEmpty() || !IsDigits(t) || !ok || !IsValidPort(port)) {
        error = QStringLiteral("The port must be a number from 1 to 65535.");
        return std::nullopt;
    }
    return port;
}

QStringList ReadAllowedIPs(Connection& db)
{
    Statement& st = db.cached(QStringLiteral("SELECT IPAddr FROM IP ORDER BY IPAddr"));
    QStringList list;
    while (st.step())
        list << st.value(0).toString();
    st.reset();
    return list;
}

QString AddAllowedIP(Connection& db, const QString& address)
{
    if (db.scalar(QStringLiteral("SELECT 1 FROM IP WHERE IPAddr=?"), {address}).isValid())
        return QStringLiteral("IP address already existed in the database.");
    db.execute(QStringLiteral("INSERT INTO IP (IPAddr) VALUES (?)"), {address});
    return {};
}

void RemoveAllowedIP(Connection& db, const QString& address)
{
    db.execute(QStringLiteral("DELETE FROM IP WHERE IPAddr=?"), {address});
}

int RemoveAllAllowedIPs(Connection& db, const std::function<void(int)>& progress)
{
    const QStringList all = ReadAllowedIPs(db);
    if (all.isEmpty())
        return 0;
    Transaction t(db);
    for (int i = 0; i < all.size(); ++i) {
        if (progress)
            progress(int(double(i) / all.size() * 100.0 + 0.5));
        db.execute(QStringLiteral("DELETE FROM IP WHERE IPAddr=?"), {all[i]});
    }
    t.commit();
    if (progress)
        progress(100);
    return int(all.size());
}
