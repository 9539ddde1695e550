#pragma once

#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <cstring>

// Counts the engine's file syncs (each one an fsync on the disk) by putting a thin file
// layer over the default one. Install before the first connection opens.
namespace SyncCounter {

inline std::atomic<long long>& count()
{
    static std::atomic<long long> n{0};
    return n;
}

namespace detail {
struct File
{
    sqlite3_file base;
    sqlite3_file* real;
};

inline sqlite3_vfs*& realVfs()
{
    static sqlite3_vfs* v = nullptr;
    return v;
}

inline sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

inline int xClose(sqlite3_file* f)
{
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
inline int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return real(f)->pMethods->xRead(real(f), b, n, o);
}
inline int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 s)
{
    return real(f)->pMethods->xTruncate(real(f), s);
}
inline int xSync(sqlite3_file* f, int flags)
{
    ++count();
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int xFileSize(sqlite3_file* f, sqlite3_int64* s)
{
    return real(f)->pMethods->xFileSize(real(f), s);
}
inline int xLock(sqlite3_file* f, int l)
{
    return real(f)->pMethods->xLock(real(f), l);
}
inline int xUnlock(sqlite3_file* f, int l)
{
    return real(f)->pMethods->xUnlock(real(f), l);
}
inline int xCheckReservedLock(sqlite3_file* f, int* r)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), r);
}
inline int xFileControl(sqlite3_file* f, int op, void* a)
{
    return real(f)->pMethods->xFileControl(real(f), op, a);
}
inline int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
inline int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
inline int xShmMap(sqlite3_file* f, int i, int sz, int e, void volatile** p)
{
    return real(f)->pMethods->xShmMap(real(f), i, sz, e, p);
}
inline int xShmLock(sqlite3_file* f, int o, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), o, n, flags);
}
inline void xShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
inline int xShmUnmap(sqlite3_file* f, int d)
{
    return real(f)->pMethods->xShmUnmap(real(f), d);
}
inline int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    return real(f)->pMethods->xFetch(real(f), o, n, p);
}
inline int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return real(f)->pMethods->xUnfetch(real(f), o, p);
}

inline const sqlite3_io_methods& methods()
{
    static const sqlite3_io_methods m = {3,
                                         xClose,
                                         xRead,
                                         xWrite,
                                         xTruncate,
                                         xSync,
                                         xFileSize,
                                         xLock,
                                         xUnlock,
                                         xCheckReservedLock,
                                         xFileControl,
                                         xSectorSize,
                                         xDeviceCharacteristics,
                                         xShmMap,
                                         xShmLock,
                                         xShmBarrier,
                                         xShmUnmap,
                                         xFetch,
                                         xUnfetch};
    return m;
}

inline int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out)
{
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    std::memset(file->real, 0, size_t(realVfs()->szOsFile));
    const int rc = realVfs()->xOpen(realVfs(), name, file->real, flags, out);
    file->base.pMethods = file->real->pMethods ? &methods() : nullptr;
    return rc;
}
} // namespace detail

inline void install()
{
    static sqlite3_vfs vfs;
    static bool done = false;
    if (done)
        return;
    done = true;
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    detail::realVfs() = base;
    vfs = *base;
    vfs.zName = "kov-sync-counter";
    vfs.szOsFile = int(sizeof(detail::File)) + base->szOsFile;
    vfs.xOpen = detail::xOpen;
    vfs.pAppData = nullptr;
    sqlite3_vfs_register(&vfs, 1);
}
} // namespace SyncCounter
