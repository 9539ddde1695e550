#pragma once

#include "data/maintenance/DatabaseMaintenance.h"
#include "data/maintenance/StopSwitch.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// The checks of a backup before a restore from it is asked about (CheckBackupFile, then
// CheckRestoreRoom from what it found), for a thread of their own: the engine's check reads
// the whole backup, which takes seconds for a large one, while the window's thread serves
// the stations. A stop ends them within a read, also inside the engine's check, which never
// looks at an interrupt. The restore takes the backup as checked and does not read it for a
// check again.
class RestoreCheck
{
public:
    // On the window's thread: notes the database file, its key and its size. Throws DbError.
    explicit RestoreCheck(const QString& backup);
    RestoreCheck(const RestoreCheck&) = delete;
    RestoreCheck& operator=(const RestoreCheck&) = delete;

    // The checks, on a thread of their own; never throws: a refusal waits in error().
    void run();
    // From any thread: the checks under way end at their next read, as stopped.
    void stop() { m_switch->stop(); }
    bool stopped() const { return m_switch->stopped(); }
    // After run(): why the backup cannot be restored (empty: it can, unless stopped).
    const QString& error() const { return m_error; }
    // After run() without an error: the backup as checked, for the restore from it, held by
    // the engine's read lock until its last copy goes.
    const CheckedBackup& checked() const { return m_checked; }

private:
    QString m_backup;
    QString m_database;
    QByteArray m_key;
    DatabaseSize m_live;
    QString m_error;
    CheckedBackup m_checked;
    // Shared with the backup held after its check, whose reads go through its layer.
    std::shared_ptr<StopSwitch> m_switch = std::make_shared<StopSwitch>();
};
