#include "FullDiskVfs.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstring>
#include <sqlcipher/sqlite3.h>

namespace {
struct State
{
    QMutex mutex;
    sqlite3_vfs* real = nullptr;
    int writes = 0;
    int fillAt = 0;
    bool filled = false;
    QStringList opened;
    std::function<void()>* onFill = nullptr;
    std::function<void()> onRead;
};

State& state()
{
    static State s;
    return s;
}

struct File
{
    sqlite3_file base;
    sqlite3_file* real; // follows this struct in the same block
};

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

int xClose(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset)
{
    std::function<void()> onRead;
    {
        QMutexLocker lock(&state().mutex);
        onRead = state().onRead;
    }
    if (onRead)
        onRead();
    sqlite3_file* r = realOf(f);
    return r->pMethods->xRead(r, buf, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset)
{
    sqlite3_file* r = realOf(f);
    State& s = state();
    bool fail = false;
    std::function<void()> fill;
    {
        QMutexLocker lock(&s.mutex);
        ++s.writes;
        if (!s.filled && s.fillAt > 0 && s.writes >= s.fillAt) {
            s.filled = true;
            if (s.onFill && *s.onFill)
                fill = *s.onFill;
        }
        if (s.filled && !fill) {
            sqlite3_int64 size = 0;
            r->pMethods->xFileSize(r, &size);
            fail = offset + amount > size;
        }
    }
    if (fill)
        fill(); // a real disk is full from now on
    if (fail)
        return SQLITE_FULL;
    return r->pMethods->xWrite(r, buf, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xTruncate(r, size);
}
int xSync(sqlite3_file* f, int flags)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xSync(r, flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xFileSize(r, size);
}
int xLock(sqlite3_file* f, int level)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xLock(r, level);
}
int xUnlock(sqlite3_file* f, int level)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xUnlock(r, level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xCheckReservedLock(r, out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xFileControl(r, op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xSectorSize(r);
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xDeviceCharacteristics(r);
}
int xShmMap(sqlite3_file* f, int pg, int pgsz, int extend, void volatile** p)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xShmMap(r, pg, pgsz, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xShmLock(r, offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    r->pMethods->xShmBarrier(r);
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xShmUnmap(r, deleteFlag);
}

// Version 2 of the methods: no memory-mapped reads, so every write goes through xWrite.
const sqlite3_io_methods kMethods = {2,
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
                                     nullptr,
                                     nullptr};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    State& s = state();
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    std::memset(file->real, 0, size_t(s.real->szOsFile));
    int got = 0;
    const int rc = s.real->xOpen(s.real, name, file->real, flags, &got);
    if (outFlags)
        *outFlags = got;
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    if (rc == SQLITE_OK && name) {
        QMutexLocker lock(&s.mutex);
        s.opened << QString::fromUtf8(name) + ((got & SQLITE_OPEN_READONLY)
                                                   ? QStringLiteral("|ro")
                                                   : QStringLiteral("|rw"));
    }
    Q_UNUSED(vfs);
    return rc;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return state().real->xDelete(state().real, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return state().real->xAccess(state().real, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return state().real->xFullPathname(state().real, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name)
{
    return state().real->xDlOpen(state().real, name);
}
void vfsDlError(sqlite3_vfs*, int n, char* msg)
{
    state().real->xDlError(state().real, n, msg);
}
void (*vfsDlSym(sqlite3_vfs*, void* h, const char* sym))(void)
{
    return state().real->xDlSym(state().real, h, sym);
}
void vfsDlClose(sqlite3_vfs*, void* h)
{
    state().real->xDlClose(state().real, h);
}
int vfsRandomness(sqlite3_vfs*, int n, char* out)
{
    return state().real->xRandomness(state().real, n, out);
}
int vfsSleep(sqlite3_vfs*, int us)
{
    return state().real->xSleep(state().real, us);
}
int vfsCurrentTime(sqlite3_vfs*, double* t)
{
    return state().real->xCurrentTime(state().real, t);
}
int vfsGetLastError(sqlite3_vfs*, int n, char* out)
{
    return state().real->xGetLastError ? state().real->xGetLastError(state().real, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t)
{
    return state().real->xCurrentTimeInt64(state().real, t);
}

sqlite3_vfs g_vfs;
} // namespace

FullDiskVfs::FullDiskVfs()
{
    State& s = state();
    sqlite3_initialize();
    s.real = sqlite3_vfs_find("unix");
    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(File)) + s.real->szOsFile;
    g_vfs.mxPathname = s.real->mxPathname;
    g_vfs.zName = "kov-full-disk";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    s.onFill = &m_onFill;
    sqlite3_vfs_register(&g_vfs, 1);
}

FullDiskVfs::~FullDiskVfs()
{
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(state().real, 1);
    QMutexLocker lock(&state().mutex);
    state().onFill = nullptr;
    state().onRead = nullptr;
    state().fillAt = 0;
    state().filled = false;
}

void FullDiskVfs::onRead(std::function<void()> read)
{
    QMutexLocker lock(&state().mutex);
    state().onRead = std::move(read);
}

void FullDiskVfs::fillAtWrite(int n)
{
    QMutexLocker lock(&state().mutex);
    state().writes = 0;
    state().fillAt = n;
    state().filled = false;
}

bool FullDiskVfs::filled() const
{
    QMutexLocker lock(&state().mutex);
    return state().filled;
}

int FullDiskVfs::writes() const
{
    QMutexLocker lock(&state().mutex);
    return state().writes;
}

QStringList FullDiskVfs::opened() const
{
    QMutexLocker lock(&state().mutex);
    return state().opened;
}

void FullDiskVfs::clear()
{
    QMutexLocker lock(&state().mutex);
    state().opened.clear();
}
