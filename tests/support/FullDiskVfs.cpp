/*
 * Routes the database engine's file calls through one process-wide State watcher that every
 * FullDiskVfs object shares, so the accessors read the same counters the layer writes. The
 * constructor points State at the object's onFill callback and installs the layer. The destructor
 * removes the layer before it clears the callbacks and the arming. writing() counts writes under
 * the mutex. Once the armed count is reached, it either hands that write to onFill once or, from
 * then on, fails any write that reaches past the file's current size. Callbacks are copied out
 * under the mutex and run without it, so they may call the accessors back.
 */
#include "FullDiskVfs.h"

#include "data/FileLayer.h"

#include <QMutex>
#include <QMutexLocker>

#include <sqlcipher/sqlite3.h>

namespace {
struct State : FileLayer::Watcher
{
    QMutex mutex;
    int writes = 0;
    int fillAt = 0;
    bool filled = false;
    QStringList openedFiles;
    std::function<void()>* onFill = nullptr;
    std::function<void()> onRead;

    void* opened(const char* name, int, int openedFlags) override
    {
        if (!name)
            return nullptr;
        QMutexLocker lock(&mutex);
        openedFiles << QString::fromUtf8(name) + ((openedFlags & SQLITE_OPEN_READONLY)
                                                      ? QStringLiteral("|ro")
                                                      : QStringLiteral("|rw"));
        return nullptr;
    }
    int reading(const Access&) override
    {
        std::function<void()> read;
        {
            QMutexLocker lock(&mutex);
            read = onRead;
        }
        if (read)
            read();
        return SQLITE_OK;
    }
    int writing(const Access& access) override
    {
        bool fail = false;
        std::function<void()> fill;
        {
            QMutexLocker lock(&mutex);
            ++writes;
            // Arms only once per fillAtWrite, and never when fillAt is 0. For example, after
            // fillAtWrite(3) the first two writes pass and the third sets filled.
            if (!filled && fillAt > 0 && writes >= fillAt) {
                filled = true;
                if (onFill && *onFill)
                    fill = *onFill;
            }
            // When onFill took over, the arming write is not failed here. Each later write is
            // judged by size: for a 4096-byte file, a write at offset 4096 of 1024 bytes ends at
            // 5120 > 4096 and gets SQLITE_FULL, while a write at offset 0 of 4096 bytes still
            // lands.
            if (filled && !fill) {
                sqlite3_int64 size = 0;
                access.below->pMethods->xFileSize(access.below, &size);
                fail = access.offset + access.amount > size;
            }
        }
        if (fill)
            fill(); // a real disk is full from now on
        return fail ? SQLITE_FULL : SQLITE_OK;
    }
};

State& state()
{
    // A function-local static, so the layer and every accessor share one instance from its first
    // use.
    static State s;
    return s;
}

std::unique_ptr<FileLayer> g_layer;
} // namespace

FullDiskVfs::FullDiskVfs()
{
    state().onFill = &m_onFill;
    g_layer = std::make_unique<FileLayer>("kov-full-disk", state(), true);
}

FullDiskVfs::~FullDiskVfs()
{
    g_layer.reset();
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
    return state().openedFiles;
}

void FullDiskVfs::clear()
{
    QMutexLocker lock(&state().mutex);
    state().openedFiles.clear();
}
