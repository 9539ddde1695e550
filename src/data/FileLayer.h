#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

struct sqlite3_file;

// A layer over the engine's file layer, under a name of its own: every call goes on to the
// layer that was the engine's default when it was made, and a watcher sees each open, read
// and write first and may fail it with an engine error code. A connection goes through it
// when it opens with its name, or every connection does while it is the default. The layer
// must outlive the connections that use it.
class FileLayer
{
public:
    class Watcher
    {
    public:
        virtual ~Watcher() = default;
        // A file opened through the layer: its name (null for a temporary file) and the
        // engine's flags it was asked with and opened with. What it returns comes back with
        // each access to the file.
        virtual void* opened(const char* name, int askedFlags, int openedFlags) { return nullptr; }
        // Before a file is opened through the layer, with the engine's flags: 0 lets it be
        // opened, any other engine error code refuses it (nothing is opened or made then).
        virtual int opening(const char* name, int flags) { return 0; }
        // Before a read or write of `amount` bytes at `offset` of the file `name` (null for
        // a temporary file), opened with the engine's `flags`: 0 (SQLITE_OK) lets it go on,
        // any other code fails it. `below` is the file of the layer below, for its size.
        struct Access
        {
            const char* name;
            int flags;
            int amount;
            qint64 offset;
            sqlite3_file* below;
            void* tag; // what opened() returned for the file
        };
        virtual int reading(const Access& access) { return 0; }
        virtual int writing(const Access& access) { return 0; }
        // Before a sync of the file `name`; as above.
        virtual int syncing(const char* name, int flags) { return 0; }
    };

    FileLayer(const QByteArray& name, Watcher& watcher, bool asDefault = false);
    ~FileLayer();
    FileLayer(const FileLayer&) = delete;
    FileLayer& operator=(const FileLayer&) = delete;

    // The name a connection opens with.
    const char* name() const;

    struct Layer;

private:
    std::unique_ptr<Layer> m_layer;
};
