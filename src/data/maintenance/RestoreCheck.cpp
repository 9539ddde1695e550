/*
 * Runs a backup's checks off the window's thread, keeping either the checked backup or the
 * refusal's text.
 */
#include "data/maintenance/RestoreCheck.h"

#include "data/Database.h"
#include "data/DbError.h"

RestoreCheck::RestoreCheck(const QString& backup)
    : m_backup(backup), m_database(DatabaseFile()), m_key(DatabaseKey()),
      m_live(CurrentDatabaseSize())
{
}

void RestoreCheck::run()
{
    try {
        m_checked = CheckBackupFile(m_backup, m_database, m_key, m_switch);
        CheckRestoreRoom(m_checked, m_database, m_live);
    } catch (const DbError& e) {
        m_checked = {}; // the backup is let go
        // A stop makes the checks fail; that is not a refusal, so error() stays empty and
        // stopped() tells it.
        if (!stopped())
            m_error = e.text();
    } catch (const std::exception& e) {
        m_checked = {};
        if (!stopped())
            m_error = QString::fromLocal8Bit(e.what());
    }
}
