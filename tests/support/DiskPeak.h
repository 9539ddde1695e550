#pragma once

#include <QString>
#include <memory>

class FileLayer;

// The most a file system held while the database engine worked on it, beyond what it held
// when the count began: its used space is read (statvfs) before every read, write and sync
// of every file the engine has open, so each write is counted once the next file access
// follows it, and a sync comes before the engine deletes or truncates what it wrote. The
// file system is the one of `folder`; the count covers whatever lands there, the engine's
// files and any other. Installed as the engine's default file layer for the life of the
// object; one at a time.
class DiskPeak
{
public:
    explicit DiskPeak(const QString& folder);
    ~DiskPeak();
    DiskPeak(const DiskPeak&) = delete;
    DiskPeak& operator=(const DiskPeak&) = delete;

    // Counts again from the use of now.
    void restart();
    // The largest use seen since the start, above the use at the start, in bytes.
    qint64 peak() const;
    // The file system's used space now, in bytes.
    qint64 used() const;

private:
    std::unique_ptr<FileLayer> m_layer;
};
