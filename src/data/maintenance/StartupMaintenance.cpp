#include "data/maintenance/StartupMaintenance.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/StoredMoney.h"
#include "data/maintenance/Compaction.h"
#include "data/maintenance/RestoreAdvice.h"
#include "data/maintenance/RestoreLeftovers.h"
#include "platform/Paths.h"
#include "platform/ProcessResources.h"

#include <QFileInfo>
#include <algorithm>

StartupMaintenance::StartupMaintenance(Policy policy) : m_policy(policy)
{
    try {
        SettleCompactionWorkFile();
    } catch (const DbError& e) {
        m_settleError = e.text();
    } catch (const std::exception& e) {
        m_settleError = QString::fromLocal8Bit(e.what());
    }
    m_file = DatabaseFile();
    m_key = DatabaseKey();
    PointTemporaryFilesTo(GetDataPath());
    // The shared-memory index of a file is kept while any connection of the process holds
    // it, so the work's is given back only if its connection is the last one.
    CloseSharedConnection();
}

void StartupMaintenance::setStage(Stage stage, qint64 total)
{
    m_done = 0;
    m_total = total;
    m_stage = int(stage);
    if (m_stageChanged)
        m_stageChanged(stage);
}

StartupMaintenance::Progress StartupMaintenance::progress() const
{
    Progress p;
    p.stage = Stage(m_stage.load());
    p.total = m_total;
    p.done = m_done;
    if (p.stage == Stage::Compacting) {
        const qint64 io = ThreadIoBytes(m_ioThread);
        if (io < 0)
            p.total = 0;
        else
            p.done = std::clamp<qint64>(io - m_ioStart, 0, p.total);
    }
    return p;
}

void StartupMaintenance::run(const std::function<void(Stage)>& stageChanged)
{
    m_stageChanged = stageChanged;
    if (!m_settleError.isEmpty()) {
        m_compactError = m_settleError;
        setStage(Stage::Finished, 0);
        return;
    }
    // What a restore ended by a kill left beside the database is settled before anything
    // else opens it: a copy kept of what a restore replaced, or removed.
    for (const QString& line : FinishInterruptedRestores(m_file, m_key))
        qWarning("start-up: %s", qPrintable(line));
    for (const QString& name : RemoveUnfinishedRestoreFiles(m_file))
        qWarning("start-up: removed %s, left by a restore that never finished", qPrintable(name));
    try {
        if (!QFileInfo::exists(m_file))
            throw DbError(QStringLiteral("The file %1 was not found.").arg(m_file));
        Connection db(m_file, m_key);
        try {
            m_compacted =
                CompactWith(db, m_key, m_policy == Policy::Always, [this](qint64 expectedBytes) {
                    m_ioThread = CurrentThreadIoId();
                    m_ioStart = ThreadIoBytes(m_ioThread);
                    setStage(Stage::Compacting, expectedBytes);
                });
        } catch (const DamagedFile& e) {
            m_damage = e.text();
            m_compactError = e.text();
        } catch (const DbError& e) {
            m_compactError = e.text();
        }
        // Files made before the search's indexes existed get them once, here; nothing is
        // written into a file the compaction refused.
        try {
            UseFilesForTemporaryWork(db);
            if (m_compactError.isEmpty()) {
                RoundStoredMoney(db);
                AddSessionStartDay(db);
            }
            if (const int missing = m_compactError.isEmpty() ? MissingSearchIndexes(db) : 0;
                missing > 0) {
                setStage(Stage::Indexing, missing);
                AddSearchIndexes(db, [this](int built, int) { m_done = built; });
            }
        } catch (const DbError& e) {
            m_indexError = e.text();
        }
    } catch (const DbError& e) {
        m_compactError = e.text();
    } catch (const std::exception& e) {
        m_compactError = QString::fromLocal8Bit(e.what());
    }
    setStage(Stage::Finished, 0);
}

bool StartupMaintenance::finish()
{
    ReturnFreeMemoryToSystem();
    if (!m_indexError.isEmpty())
        qWarning("start-up: the search indexes were not added: %s", qPrintable(m_indexError));
    if (!m_damage.isEmpty()) {
        ReportUnusableDatabase(m_file, m_damage);
        return false;
    }
    if (!m_compactError.isEmpty()) {
        ReportCompact(m_compactError);
        return false;
    }
    return m_indexError.isEmpty();
}
