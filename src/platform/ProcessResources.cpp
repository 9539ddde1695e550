/*
 * Answers questions about this process from Linux's /proc and trims glibc's heap; on other systems
 * the counts are -1 and the trim does nothing.
 */
#include "platform/ProcessResources.h"

#include <QByteArray>
#include <QFile>

#if defined(Q_OS_LINUX)
#include <sys/syscall.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// The number after `name` in a "name: value" line of a text file of /proc.
qint64 procValue(const QString& file, const QByteArray& name)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray text = f.readAll();
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(name))
            continue;
        bool ok = false;
        // Takes the first word after the name, so "rchar: 1234" gives 1234; a matching line with
        // no number gives -1 without looking at later lines.
        const qint64 v = line.mid(name.size()).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? v : -1;
    }
    return -1;
}
} // namespace

qint64 CurrentThreadIoId()
{
#if defined(Q_OS_LINUX)
    // This is the kernel's thread id, which is the id /proc/self/task is indexed by.
    return qint64(::syscall(SYS_gettid));
#else
    return -1;
#endif
}

qint64 ThreadIoBytes(qint64 threadId)
{
    if (threadId <= 0)
        return -1;
    const QString file = QStringLiteral("/proc/self/task/%1/io").arg(threadId);
    const qint64 read = procValue(file, "rchar:");
    const qint64 written = procValue(file, "wchar:");
    // Both counts must be known; for example 500 bytes read and 200 written give 700, while either
    // count missing gives -1.
    return read < 0 || written < 0 ? -1 : read + written;
}

void ReturnFreeMemoryToSystem()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}
