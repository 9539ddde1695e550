/*
 * Registers, once, an engine file layer that passes every file operation on to the default layer,
 * except reads, which it fails with an interrupt once a stop flag is set. The flag is per thread:
 * a StoppableReads object makes its flag current for its thread while it lives and restores the
 * one before it, and each file opened through the layer keeps the flag that was current when it
 * was opened. A connection uses the layer by opening with the name vfsName returns, and the first
 * call registers it.
 */
#include "data/StoppableReads.h"

#include <cstring>
#include <mutex>
#include <sqlcipher/sqlite3.h>

namespace {
// The flag of the innermost StoppableReads alive on this thread; null when none is.
thread_local const std::atomic<bool>* t_stop = nullptr;
// The default layer, found at registration: every call but opening a file goes to it.
sqlite3_vfs* g_base = nullptr;

// The engine gives each open file a block of the layer's szOsFile bytes: this header comes first,
// and the default layer's own file fills the rest.
struct File
{
    sqlite3_file base;
    sqlite3_file* real; // follows this struct in the same block
    // Taken when the file is opened, so reads keep answering to that flag, whichever thread makes
    // them later.
    const std::atomic<bool>* stop;
};

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

int xRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset)
{
    const std::atomic<bool>* stop = reinterpret_cast<File*>(f)->stop;
    // A set flag fails the read before the disk is touched, and the engine reports the statement
    // as interrupted.
    if (stop && stop->load())
        return SQLITE_INTERRUPT;
    sqlite3_file* r = realOf(f);
    return r->pMethods->xRead(r, buf, amount, offset);
}

// Version 2 of the methods: no memory-mapped reads, so every read comes through xRead.
const sqlite3_io_methods kMethods = {
    2,
    [](sqlite3_file* f) {
        sqlite3_file* r = realOf(f);
        return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    },
    xRead,
    [](sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
        return realOf(f)->pMethods->xWrite(realOf(f), buf, amount, offset);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
        return realOf(f)->pMethods->xTruncate(realOf(f), size);
    },
    [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) {
        return realOf(f)->pMethods->xFileSize(realOf(f), size);
    },
    [](sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); },
    [](sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); },
    [](sqlite3_file* f, int* out) {
        return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
    },
    [](sqlite3_file* f, int op, void* arg) {
        return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
    },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); },
    [](sqlite3_file* f, int pg, int pgsz, int extend, void volatile** p) {
        return realOf(f)->pMethods->xShmMap(realOf(f), pg, pgsz, extend, p);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
    },
    [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); },
    [](sqlite3_file* f, int deleteFlag) {
        return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
    },
    nullptr,
    nullptr};

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    // The real file starts right after the header, in the room szOsFile adds for it.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->stop = t_stop;
    // Zeroed so that pMethods stays null unless the default layer's open sets it.
    std::memset(file->real, 0, size_t(g_base->szOsFile));
    const int rc = g_base->xOpen(g_base, name, file->real, flags, outFlags);
    // When the default open left no methods, none are set here either, so the engine never closes
    // through this layer a file that was never opened.
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
}

sqlite3_vfs& layer()
{
    static sqlite3_vfs vfs;
    static std::once_flag made;
    // Several threads may ask for the layer first at the same time; it is filled and registered
    // exactly once.
    std::call_once(made, [] {
        g_base = sqlite3_vfs_find(nullptr);
        // Everything but opening a file is the default layer's own.
        vfs = *g_base;
        // Version 2: xCurrentTimeInt64 is forwarded, falling back to an error when the default
        // lacks it, and no system-call hooks are offered.
        vfs.iVersion = 2;
        // Room for the header plus the default layer's file, which vfsOpen lays out in this order.
        vfs.szOsFile = int(sizeof(File)) + g_base->szOsFile;
        vfs.pNext = nullptr;
        vfs.zName = "kov-stoppable-reads";
        vfs.pAppData = nullptr;
        vfs.xOpen = vfsOpen;
        vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
            return g_base->xDelete(g_base, name, syncDir);
        };
        vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return g_base->xAccess(g_base, name, flags, out);
        };
        vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
            return g_base->xFullPathname(g_base, name, n, out);
        };
        vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); };
        vfs.xDlError = [](sqlite3_vfs*, int n, char* msg) { g_base->xDlError(g_base, n, msg); };
        vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* sym) {
            return g_base->xDlSym(g_base, h, sym);
        };
        vfs.xDlClose = [](sqlite3_vfs*, void* h) { g_base->xDlClose(g_base, h); };
        vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) {
            return g_base->xRandomness(g_base, n, out);
        };
        vfs.xSleep = [](sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); };
        vfs.xCurrentTime = [](sqlite3_vfs*, double* t) { return g_base->xCurrentTime(g_base, t); };
        vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) {
            return g_base->xGetLastError(g_base, n, out);
        };
        vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) {
            return g_base->iVersion >= 2 && g_base->xCurrentTimeInt64
                       ? g_base->xCurrentTimeInt64(g_base, t)
                       : SQLITE_ERROR;
        };
        vfs.xSetSystemCall = nullptr;
        vfs.xGetSystemCall = nullptr;
        vfs.xNextSystemCall = nullptr;
        // Registered without becoming the default (0), so only connections that name it read
        // through it.
        sqlite3_vfs_register(&vfs, 0);
    });
    return vfs;
}
} // namespace

// The flag current before is kept, so nested objects, destroyed in reverse order, hand each scope
// its own flag back.
StoppableReads::StoppableReads(const std::atomic<bool>& stop) : m_outer(t_stop)
{
    t_stop = &stop;
}

StoppableReads::~StoppableReads()
{
    // Files already opened keep the flag they took; only later opens see the restored one.
    t_stop = m_outer;
}

const char* StoppableReads::vfsName()
{
    return layer().zName;
}
