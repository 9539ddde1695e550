/*
 * Turns on keep-alive with the given timings for one socket on Linux; on other systems it only
 * answers false.
 */
#include "platform/KeepAlive.h"

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

bool SetShortKeepAlive(qintptr socket, int idleSecs, int intervalSecs, int probes)
{
#ifdef Q_OS_LINUX
    if (socket < 0)
        return false;
    const int fd = int(socket);
    const int on = 1;
    // The user timeout is the whole probe period in milliseconds: idle 10, interval 5 and probes 3
    // give (10 + 5 * 3) * 1000 = 25000, so unacknowledged data fails about when probing gives up.
    const int userTimeoutMs = (idleSecs + intervalSecs * probes) * 1000;
    // Every option is tried even after one fails, and ok stays true only when all five took.
    bool ok = setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0;
    ok = setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSecs, sizeof idleSecs) == 0 && ok;
    ok = setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSecs, sizeof intervalSecs) == 0 && ok;
    ok = setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0 && ok;
    ok = setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs) == 0 &&
         ok;
    return ok;
#else
    Q_UNUSED(socket);
    Q_UNUSED(idleSecs);
    Q_UNUSED(intervalSecs);
    Q_UNUSED(probes);
    return false;
#endif
}
