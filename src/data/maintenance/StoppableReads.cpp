/*
 * Gives connections opened through a named file layer reads that fail as interrupted once a flag
 * is set. A StoppableReads object makes its flag this thread's current one, each file opened
 * meanwhile keeps that flag as its tag, and every read of the file checks it.
 */
#include "data/maintenance/StoppableReads.h"

#include "data/FileLayer.h"

#include <sqlcipher/sqlite3.h>

namespace {
thread_local const std::atomic<bool>* t_stop = nullptr;

// A file keeps the flag of the thread that opened it.
struct Reads : FileLayer::Watcher
{
    void* opened(const char*, int, int) override { return const_cast<std::atomic<bool>*>(t_stop); }
    int reading(const Access& access) override
    {
        const auto* stop = static_cast<const std::atomic<bool>*>(access.tag);
        return stop && stop->load() ? SQLITE_INTERRUPT : SQLITE_OK;
    }
};

FileLayer& layer()
{
    static Reads reads;
    static FileLayer layer("kov-stoppable-reads", reads);
    return layer;
}
} // namespace

// The enclosing flag is saved so objects can nest; the destructor puts it back. Files already open
// keep the flag they were opened with.
StoppableReads::StoppableReads(const std::atomic<bool>& stop) : m_outer(t_stop)
{
    t_stop = &stop;
}

StoppableReads::~StoppableReads()
{
    t_stop = m_outer;
}

const char* StoppableReads::vfsName()
{
    return layer().name();
}
