#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

// The process's resident memory as the system counts it (/proc/self/status), for tests and
// benchmarks that check what work keeps or needs. -1 where the system does not say.
namespace ProcessMemory {
inline qint64 statusValue(const QByteArray& name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name)) {
            bool ok = false;
            const qint64 kb = line.mid(name.size()).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb * 1024 : -1;
        }
    return -1;
}

// Resident now, and the most the process has held since it began or since resetPeak().
inline qint64 resident()
{
    return statusValue("VmRSS:");
}
inline qint64 peak()
{
    return statusValue("VmHWM:");
}
// Starts the peak again from what is resident now. False where the system cannot.
inline bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}
inline double megabytes(qint64 bytes)
{
    return double(bytes) / 1048576.0;
}
} // namespace ProcessMemory
