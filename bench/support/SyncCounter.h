#pragma once

#include "data/FileLayer.h"

#include <atomic>

// Counts the engine's file syncs (each one an fsync on the disk) by putting a thin file
// layer over the default one. Install before the first connection opens.
namespace SyncCounter {

inline std::atomic<long long>& count()
{
    static std::atomic<long long> n{0};
    return n;
}

struct Counter : FileLayer::Watcher
{
    int syncing(const char*, int) override
    {
        ++count();
        return 0;
    }
};

inline void install()
{
    static Counter counter;
    static FileLayer layer("kov-sync-counter", counter, true);
}
} // namespace SyncCounter
