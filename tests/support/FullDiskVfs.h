#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The database engine's file layer with a disk that fills up: from the write armed on,
// every write that makes a file longer fails as on a full disk (the engine's "database or
// disk is full"), while writes within a file's length still land. It also lists the files
// the engine opened, with the way it opened them, and lets a test see (or slow) every read.
// Installed as the engine's default for the life of the object; one at a time.
class FullDiskVfs
{
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    // The disk fills at the n-th write from now (1: the next one); 0 never.
    void fillAtWrite(int n);
    // Called once, instead of failing the write itself, when the disk fills: the test may
    // fill a real disk then (the write then meets the real full disk).
    void onFill(std::function<void()> fill) { m_onFill = std::move(fill); }
    // Called before every read, on the thread that reads; empty: none.
    void onRead(std::function<void()> read);
    bool filled() const;
    int writes() const;
    // "path|rw" or "path|ro" per file the engine opened since the last clear.
    QStringList opened() const;
    void clear();

private:
    std::function<void()> m_onFill;
};
