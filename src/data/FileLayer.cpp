/*
 * Makes a named engine file layer that forwards every call to the layer that was the engine's
 * default when it was built, while a FileLayer::Watcher is asked first about each open, read,
 * write and sync and may refuse it with an engine code. Each open file is a File record with the
 * lower layer's own file record right behind it, in the one block the engine allocates. Every
 * method reaches the lower file through File::below and the watcher through File::layer. The Layer
 * record is reached from the registered record's pAppData and holds the watcher, the lower layer
 * and the name. It lives on the heap, so the address handed to the engine stays fixed until the
 * destructor unregisters it.
 */
#include "data/FileLayer.h"

#include <cstring>
#include <sqlcipher/sqlite3.h>

struct FileLayer::Layer
{
    // The record the engine calls. Its pAppData points back to this Layer, which is how every vfs*
    // callback finds the lower layer and the watcher.
    sqlite3_vfs vfs{};
    sqlite3_vfs* below = nullptr;
    Watcher* watcher = nullptr;
    // Holds the bytes that vfs.zName points at, so the name lives as long as the registration.
    QByteArray name;
    // Remembered so the destructor knows to make the lower layer the default again.
    bool asDefault = false;
};

namespace {
struct File
{
    // Must come first: the engine hands the callbacks this address as a sqlite3_file*, and fileOf
    // casts it straight back to File.
    sqlite3_file base;
    sqlite3_file* below; // follows this struct in the same block
    FileLayer::Layer* layer;
    const char* name; // the engine keeps it until the file is closed
    int flags;
    // What the watcher's opened() returned, or null when the lower open failed. It is passed back
    // in each Access.
    void* tag;
};

File* fileOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f);
}
sqlite3_file* below(sqlite3_file* f)
{
    return fileOf(f)->below;
}
sqlite3_vfs* belowVfs(sqlite3_vfs* vfs)
{
    return static_cast<FileLayer::Layer*>(vfs->pAppData)->below;
}

// The watcher is not told of a close. A lower file whose open never set its methods has nothing to
// close, so that case answers SQLITE_OK.
int xClose(sqlite3_file* f)
{
    sqlite3_file* b = below(f);
    return b->pMethods ? b->pMethods->xClose(b) : SQLITE_OK;
}
using Hook = int (FileLayer::Watcher::*)(const FileLayer::Watcher::Access&);

// What the watcher says of a read or write: SQLITE_OK lets it go on.
int watch(sqlite3_file* f, Hook hook, int amount, sqlite3_int64 offset)
{
    File* file = fileOf(f);
    return (file->layer->watcher->*hook)(
        {file->name, file->flags, amount, qint64(offset), file->below, file->tag});
}

// A nonzero answer from the watcher becomes the read's result and the lower file is never read.
// Writes work the same way.
int xRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset)
{
    if (const int rc = watch(f, &FileLayer::Watcher::reading, amount, offset))
        return rc;
    return below(f)->pMethods->xRead(below(f), buf, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset)
{
    if (const int rc = watch(f, &FileLayer::Watcher::writing, amount, offset))
        return rc;
    return below(f)->pMethods->xWrite(below(f), buf, amount, offset);
}
// Truncation, size, locks, file controls and shared memory go straight to the lower file without
// the watcher.
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return below(f)->pMethods->xTruncate(below(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    // The watcher gets the flags the file was opened with, not the sync flags.
    if (const int rc = fileOf(f)->layer->watcher->syncing(fileOf(f)->name, fileOf(f)->flags))
        return rc;
    return below(f)->pMethods->xSync(below(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return below(f)->pMethods->xFileSize(below(f), size);
}
int xLock(sqlite3_file* f, int level)
{
    return below(f)->pMethods->xLock(below(f), level);
}
int xUnlock(sqlite3_file* f, int level)
{
    return below(f)->pMethods->xUnlock(below(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return below(f)->pMethods->xCheckReservedLock(below(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return below(f)->pMethods->xFileControl(below(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return below(f)->pMethods->xSectorSize(below(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return below(f)->pMethods->xDeviceCharacteristics(below(f));
}
int xShmMap(sqlite3_file* f, int pg, int pgsz, int extend, void volatile** p)
{
    return below(f)->pMethods->xShmMap(below(f), pg, pgsz, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return below(f)->pMethods->xShmLock(below(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    below(f)->pMethods->xShmBarrier(below(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return below(f)->pMethods->xShmUnmap(below(f), deleteFlag);
}

// Version 2 of the methods: no memory-mapped reads, so every read and write is seen.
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

// The lower file's record is placed right after the File record in the engine's block and zeroed
// before any call. pMethods stays null until the lower open has set its own, so a refused or
// failed open leaves the engine nothing to close at this layer. The watcher's tag is asked for
// only after a successful open.
int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* layer = static_cast<FileLayer::Layer*>(vfs->pAppData);
    File* file = fileOf(f);
    file->below = reinterpret_cast<sqlite3_file*>(file + 1);
    file->layer = layer;
    file->name = name;
    file->tag = nullptr;
    file->flags = flags;
    std::memset(file->below, 0, size_t(layer->below->szOsFile));
    file->base.pMethods = nullptr;
    // A refusal returns before the lower layer is called, so no file is created.
    if (const int refused = layer->watcher->opening(name, flags); refused != SQLITE_OK)
        return refused;
    int got = 0;
    const int rc = layer->below->xOpen(layer->below, name, file->below, flags, &got);
    if (outFlags)
        *outFlags = got;
    file->base.pMethods = file->below->pMethods ? &kMethods : nullptr;
    file->tag = rc == SQLITE_OK ? layer->watcher->opened(name, flags, got) : nullptr;
    return rc;
}
int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    return belowVfs(vfs)->xDelete(belowVfs(vfs), name, syncDir);
}
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return belowVfs(vfs)->xAccess(belowVfs(vfs), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out)
{
    return belowVfs(vfs)->xFullPathname(belowVfs(vfs), name, n, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name)
{
    return belowVfs(vfs)->xDlOpen(belowVfs(vfs), name);
}
void vfsDlError(sqlite3_vfs* vfs, int n, char* msg)
{
    belowVfs(vfs)->xDlError(belowVfs(vfs), n, msg);
}
void (*vfsDlSym(sqlite3_vfs* vfs, void* h, const char* sym))(void)
{
    return belowVfs(vfs)->xDlSym(belowVfs(vfs), h, sym);
}
void vfsDlClose(sqlite3_vfs* vfs, void* h)
{
    belowVfs(vfs)->xDlClose(belowVfs(vfs), h);
}
int vfsRandomness(sqlite3_vfs* vfs, int n, char* out)
{
    return belowVfs(vfs)->xRandomness(belowVfs(vfs), n, out);
}
int vfsSleep(sqlite3_vfs* vfs, int us)
{
    return belowVfs(vfs)->xSleep(belowVfs(vfs), us);
}
int vfsCurrentTime(sqlite3_vfs* vfs, double* t)
{
    return belowVfs(vfs)->xCurrentTime(belowVfs(vfs), t);
}
int vfsGetLastError(sqlite3_vfs* vfs, int n, char* out)
{
    sqlite3_vfs* b = belowVfs(vfs);
    // A lower layer may leave xGetLastError unset; then no error is reported (0).
    return b->xGetLastError ? b->xGetLastError(b, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* t)
{
    return belowVfs(vfs)->xCurrentTimeInt64(belowVfs(vfs), t);
}
} // namespace

FileLayer::FileLayer(const QByteArray& name, Watcher& watcher, bool asDefault)
    : m_layer(std::make_unique<Layer>())
{
    // The engine is set up before its default is looked up. That default is captured here as the
    // layer below, and a later change of default does not alter it.
    sqlite3_initialize();
    Layer& l = *m_layer;
    l.name = name;
    l.watcher = &watcher;
    l.asDefault = asDefault;
    l.below = sqlite3_vfs_find(nullptr);
    // Version 2 ends with xCurrentTimeInt64; the system-call members of later versions are left
    // unset.
    l.vfs.iVersion = 2;
    // Room for a File record plus the lower file. For example, with a 48-byte File and a lower
    // szOsFile of 88, the engine hands each open file a 136-byte block.
    l.vfs.szOsFile = int(sizeof(File)) + l.below->szOsFile;
    l.vfs.mxPathname = l.below->mxPathname;
    l.vfs.zName = l.name.constData();
    l.vfs.pAppData = &l;
    l.vfs.xOpen = vfsOpen;
    l.vfs.xDelete = vfsDelete;
    l.vfs.xAccess = vfsAccess;
    l.vfs.xFullPathname = vfsFullPathname;
    l.vfs.xDlOpen = vfsDlOpen;
    l.vfs.xDlError = vfsDlError;
    l.vfs.xDlSym = vfsDlSym;
    l.vfs.xDlClose = vfsDlClose;
    l.vfs.xRandomness = vfsRandomness;
    l.vfs.xSleep = vfsSleep;
    l.vfs.xCurrentTime = vfsCurrentTime;
    l.vfs.xGetLastError = vfsGetLastError;
    l.vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // Made the default only when asked; otherwise a connection must open with name().
    sqlite3_vfs_register(&l.vfs, asDefault ? 1 : 0);
}

FileLayer::~FileLayer()
{
    sqlite3_vfs_unregister(&m_layer->vfs);
    // When this layer was the default, the layer captured at construction becomes the default
    // again.
    if (m_layer->asDefault)
        sqlite3_vfs_register(m_layer->below, 1);
}

const char* FileLayer::name() const
{
    return m_layer->name.constData();
}
