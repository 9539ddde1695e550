/*
 * Checks a backup before a restore: the database, its key and its live size are fixed at
 * construction, and run() checks the backup file, then the room to restore it.
 */
#include "data/RestoreCheck.h"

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
        CheckBackupFile(m_backup, m_database, m_key, m_switch.layer());
        CheckRestoreRoom(m_backup, m_database, m_key, m_live, m_switch.layer());
    } catch (const DbError& e) {
        // While stopped() is true, the failure's text is not kept.
        if (!stopped())
            m_error = e.text();
    } catch (const std::exception& e) {
        if (!stopped())
            m_error = QString::fromLocal8Bit(e.what());
    }
}
