/*
 * Caches the listen port in file-wide state, which the first GetListenPort or ServerPort call
 * fills from the ListenPort option and SetListenPort updates only after the option is stored. Also
 * checks a peer address against table IP, and picks the machine's first non-loopback IPv4 address.
 */
#include "server/ServerSettings.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "server/ServerErrors.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace {
int g_serverPort = 10000;
bool g_portRead = false;
} // namespace

bool IsValidPort(int port)
{
    return port >= 1 && port <= 65535;
}

int GetListenPort()
{
    bool ok = false;
    // A stored value that does not read as a number leaves the cached port as it was: 10000, or
    // the last port set.
    const int port = GetOption(QStringLiteral("ListenPort"), 10000).toInt(&ok);
    if (ok)
        g_serverPort = port;
    g_portRead = true;
    return g_serverPort;
}

bool SetListenPort(int port)
{
    if (!IsValidPort(port))
        return false;
    if (!SetOption(QStringLiteral("ListenPort"), port))
        return false;
    g_serverPort = port;
    return true;
}

int ServerPort()
{
    return g_portRead ? g_serverPort : GetListenPort();
}

bool IsAllowedIP(const QString& ip)
{
    try {
        const QVariant v = SharedConnection().scalar(
            QStringLiteral("SELECT IPAddr FROM IP WHERE IPAddr=? ORDER BY IPAddr LIMIT 1"), {ip});
        // The text is compared once more here, so only a value equal as a string admits the
        // address.
        return v.isValid() && v.toString() == ip;
    } catch (const DbError& e) {
        ReportServerError(e.text(), false);
        return false;
    }
}

QString GetLocalIP()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& ni : interfaces) {
        // Interfaces that are down or loopback are skipped; the first IPv4 address of the first
        // remaining interface wins, in the order Qt lists them.
        if (!(ni.flags() & QNetworkInterface::IsUp) || (ni.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : ni.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a.toString();
        }
    }
    return QString();
}
