/*
 * Tracks the highest used space of one file system while the database engine works: a single
 * shared Sampler, watching every read, write and sync through a FileLayer, reads statvfs each time
 * and keeps the maximum. DiskPeak sets the folder and baseline before installing the layer, and
 * peak() samples once more before subtracting the baseline.
 */
#include "DiskPeak.h"

#include "data/FileLayer.h"

#include <QFile>
#include <algorithm>
#include <atomic>

#include <sqlcipher/sqlite3.h>
#include <sys/statvfs.h>

namespace {
struct Sampler : FileLayer::Watcher
{
    QByteArray folder;
    std::atomic<qint64> start{0};
    std::atomic<qint64> highest{0};

    qint64 usedNow() const
    {
        struct statvfs fs = {};
        if (::statvfs(folder.constData(), &fs) != 0)
            return 0;
        // Used blocks times fragment size, e.g. (1000 − 200) × 4096 = 3,276,800 bytes; a failed
        // statvfs gives 0, which never raises the maximum.
        return qint64(fs.f_blocks - fs.f_bfree) * qint64(fs.f_frsize);
    }
    void sample()
    {
        const qint64 now = usedNow();
        qint64 seen = highest;
        // On failure `seen` is reloaded, so the loop ends once another thread stored at least
        // `now`.
        while (now > seen && !highest.compare_exchange_weak(seen, now))
            ;
    }
    int reading(const Access&) override
    {
        sample();
        return SQLITE_OK;
    }
    int writing(const Access&) override
    {
        sample();
        return SQLITE_OK;
    }
    int syncing(const char*, int) override
    {
        sample();
        return SQLITE_OK;
    }
};

Sampler& sampler()
{
    static Sampler s;
    return s;
}
} // namespace

DiskPeak::DiskPeak(const QString& folder)
{
    sampler().folder = QFile::encodeName(folder);
    restart();
    m_layer = std::make_unique<FileLayer>("kov-disk-peak", sampler(), true);
}

DiskPeak::~DiskPeak() = default;

void DiskPeak::restart()
{
    sampler().start = sampler().usedNow();
    sampler().highest = sampler().start.load();
}

qint64 DiskPeak::peak() const
{
    Sampler& s = sampler();
    s.sample();
    // Clamped at zero because use can fall below the baseline.
    return std::max<qint64>(0, s.highest - s.start);
}

qint64 DiskPeak::used() const
{
    return sampler().usedNow();
}
