// The start-up's compaction on a large café file with 2 % of its bookings deleted: from
// launch to the station port listening and the memory the process keeps afterwards, for the
// start as the program decides it and for a start that compacts, beside the bare engine on
// the same file (its quick check and its VACUUM, through the library alone). Each figure
// comes from a process of its own, so that what one run keeps does not count in the next;
// the disk each run takes at most in the folder (its files and the engine's temporary ones)
// is sampled from outside, and the splash's progress bar is watched as it moves.
// On a busy machine the start that compacts and the bare quick check and VACUUM can be run
// in several rounds, one after the other, and the ratio taken from their medians.
//   bench_compaction [bookings (1000000)] [folder (a temporary one); its base/ file is kept]
//                    [rounds (1)]
#include "BenchDatabase.h"
#include "BookingGenerator.h"
#include "ProcessMemory.h"
#include "StationProbe.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/StartupSequence.h"
#include "app/ui/frmSplash.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "operators/ui/frmIdleTimer.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "server/StationServer.h"
#include "server/ui/frmServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double mb(qint64 bytes)
{
    return ProcessMemory::megabytes(bytes);
}

void useFolder(MemorySettingsStore& settings, const QString& folder)
{
    SettingsStore::setInstance(&settings);
    SetDataPathOverride(folder);
    settings.write("Database", "DBPath1", folder, SettingsStore::Type::Text);
}

// The start-up as the program runs it, splash and all, up to the end of its steps.
int runStart(int argc, char** argv, const QString& folder, bool compact)
{
    QElapsedTimer launch;
    launch.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MemorySettingsStore settings;
    useFolder(settings, folder);
    LogPrompter prompter;
    Prompter::setInstance(&prompter);

    QList<StartupStep> steps = StartupSequence::standardSteps();
    if (compact)
        steps[3].work = [] { RunDatabaseCare(StartupMaintenance::Policy::Always); };
    double careMs = 0, listenMs = 0;
    bool listening = false;
    const auto care = steps[3].work;
    steps[3].work = [&, care] {
        QElapsedTimer t;
        t.start();
        care();
        careMs = ms(t);
    };
    const auto services = steps[4].work;
    steps[4].work = [&, services] {
        services();
        listenMs = ms(launch);
        listening = ServerForm && ServerForm->server().isListening();
    };
    // The bar as the splash shows it, looked at every 50 ms: how far it went, the longest
    // time it stood still short of its end or full while the work went on, and whether it
    // ever went back.
    int barMax = -1, barShows = 0, barLast = -1, barBack = 0;
    double barSince = 0, barStill = 0, barFull = 0;
    {
        frmSplash splash;
        splash.Load();
        splash.setSteps(steps);
        splash.show();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const double now = ms(launch);
            if (!splash.prgStatus->isVisible()) {
                barLast = -1;
                return;
            }
            const int value = splash.prgStatus->value();
            barMax = std::max(barMax, value);
            ++barShows;
            if (value != barLast) {
                if (barLast >= 0 && value < barLast)
                    ++barBack;
                barLast = value;
                barSince = now;
            } else if (value < 1000) {
                barStill = std::max(barStill, now - barSince);
            } else {
                barFull = std::max(barFull, now - barSince);
            }
        });
        watch.start(50);
        splash.RunStartup();
    }
    QCoreApplication::processEvents();
    const qint64 resident = ProcessMemory::resident();
    const qint64 peak = ProcessMemory::peak();
    std::printf("RESULT listen=%.1f care=%.1f resident=%.1f peak=%.1f bar=%.1f shows=%d "
                "still=%.1f full=%.1f back=%d listening=%d\n",
                listenMs, careMs, mb(resident), mb(peak), barMax / 10.0, barShows, barStill,
                barFull, barBack, listening ? 1 : 0);
    delete ServerForm.data();
    delete IdleTimerForm.data();
    delete BalloonForm.data();
    Prompter::setInstance(nullptr);
    return 0;
}

// The engine alone on the same file, through the library and nothing of ours: opened with
// the key and synchronous=FULL (as the program writes), then the statement timed, with the
// log written back after a VACUUM.
int runBare(int argc, char** argv, const QString& folder, const QString& mode)
{
    QCoreApplication app(argc, argv);
    MemorySettingsStore settings;
    useFolder(settings, folder);
    const QByteArray file = QFile::encodeName(DatabaseFile());
    const QByteArray key = DatabaseKey();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("cannot open %s\n", file.constData());
        return 1;
    }
    sqlite3_key(db, key.constData(), int(key.size()));
    // The first column of the first row, or the engine's error.
    const auto run = [db](const QByteArray& sql) {
        sqlite3_stmt* stmt = nullptr;
        QByteArray out;
        int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                if (out.isEmpty())
                    out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_OK)
            std::printf("%s: %s\n", sql.constData(), sqlite3_errmsg(db));
        return out;
    };
    run("SELECT count(*) FROM sqlite_master");
    run("PRAGMA synchronous=FULL");
    if (mode == QLatin1String("vacuum-file")) {
        sqlite3_temp_directory = sqlite3_mprintf("%s", QFile::encodeName(folder).constData());
        run("PRAGMA temp_store=FILE");
    }
    QElapsedTimer t;
    t.start();
    if (mode == QLatin1String("check") || mode == QLatin1String("full-check")) {
        const QByteArray pragma =
            mode == QLatin1String("check") ? "quick_check" : "integrity_check";
        const QByteArray result = run("PRAGMA " + pragma + "(1)");
        if (result != "ok")
            std::printf("%s: %s\n", pragma.constData(), result.constData());
    } else {
        run("VACUUM");
        run("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const double took = ms(t);
    const qint64 open = ProcessMemory::resident();
    sqlite3_close(db);
    std::printf("RESULT took=%.1f resident=%.1f closed=%.1f peak=%.1f\n", took, mb(open),
                mb(ProcessMemory::resident()), mb(ProcessMemory::peak()));
    return 0;
}

// The disk that the process `pid` takes in `folder` now: the folder's files and every file it
// holds open there or among the engine's temporary files (deleted ones included), each once.
qint64 diskInUse(qint64 pid, const QString& folder)
{
    QSet<QPair<qint64, qint64>> seen;
    qint64 sum = 0;
    const auto add = [&](const QString& path) {
        struct stat st = {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        const QPair<qint64, qint64> id(qint64(st.st_dev), qint64(st.st_ino));
        if (seen.contains(id))
            return;
        seen.insert(id);
        sum += qint64(st.st_blocks) * 512;
    };
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        add(dir.filePath(name));
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
        if (target.startsWith(QDir::cleanPath(folder)) || target.contains(QLatin1String("etilqs_")))
            add(fds + QLatin1Char('/') + fd);
    }
    return sum;
}

// A page-for-page copy of the file through the engine (free pages and all).
void copyFile(const QString& from, const QString& to)
{
    for (const char* end : {"", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(end));
    Connection source(from, DatabaseKey());
    Connection copy(to, DatabaseKey(), Connection::Mode::Create);
    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE)
        throw DbError(copy.lastErrorText());
    sqlite3_backup_finish(backup);
    copy.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

QMap<QString, double> runChild(const QString& mode, const QString& folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {mode, folder});
    child.waitForStarted(-1);
    qint64 disk = 0;
    while (child.state() != QProcess::NotRunning && !child.waitForFinished(20))
        disk = std::max(disk, diskInUse(child.processId(), folder));
    QMap<QString, double> out;
    out[QStringLiteral("disk")] = double(disk);
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT ")) {
            if (!line.trimmed().isEmpty())
                std::printf("  (%s)\n", line.constData());
            continue;
        }
        for (const QByteArray& pair : line.mid(7).split(' ')) {
            const QList<QByteArray> kv = pair.split('=');
            if (kv.size() == 2)
                out[QString::fromLatin1(kv[0])] = kv[1].toDouble();
        }
    }
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3) {
        const QString mode = QString::fromLocal8Bit(argv[1]);
        const QString folder = QString::fromLocal8Bit(argv[2]);
        if (mode == QLatin1String("start") || mode == QLatin1String("start-compact"))
            return runStart(argc, argv, folder, mode == QLatin1String("start-compact"));
        if (mode == QLatin1String("vacuum") || mode == QLatin1String("vacuum-file") ||
            mode == QLatin1String("check") || mode == QLatin1String("full-check"))
            return runBare(argc, argv, folder, mode);
    }
    QCoreApplication app(argc, argv);
    const qint64 bookings = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const int rounds = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 1;
    QTemporaryDir temp;
    const QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const QString base = root + QStringLiteral("/base/");
    const QString run = root + QStringLiteral("/run/");
    QDir().mkpath(base);
    QDir().mkpath(run);

    MemorySettingsStore settings;
    QElapsedTimer t;
    t.start();
    if (UseBenchDatabase(settings, base)) {
        auto db = OpenDatabase();
        GenerateBookings(*db, bookings);
        db->execute(QStringLiteral("DELETE FROM Booking WHERE BookNo % 50 = 0"));
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        std::printf("made in %.0f s\n", ms(t) / 1000);
    }
    {
        auto db = OpenDatabase();
        // A port of this run's own, so that the runs do not meet another program's listener.
        db->execute(QStringLiteral("UPDATE Options SET ListenPort = ?"), {FreeBenchPort()});
        // The file as the program leaves it after its first start (its money marked as in
        // cents), so that no run spends its time on that once-only work.
        RoundStoredMoney(*db);
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 pages = db->scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
        const qint64 freePages = db->scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
        const qint64 rows = db->scalar(QStringLiteral("SELECT count(*) FROM Booking")).toLongLong();
        std::printf("file: %lld bookings (2 %% deleted), %.1f MB, %lld pages, %lld free (%.2f %%); "
                    "worth compacting at start: %s\n",
                    rows, QFileInfo(DatabaseFile()).size() / 1048576.0, pages, freePages,
                    100.0 * freePages / pages, CompactionWorthIt(pages, freePages) ? "yes" : "no");
    }
    CloseSharedConnection();

    struct Run
    {
        const char* mode;
        const char* what;
    };
    const Run runs[] = {
        {"start", "start as the program decides"},
        {"start-compact", "start that compacts (quick check + VACUUM in files)"},
        {"vacuum", "bare VACUUM, engine's defaults (copy in memory)"},
        {"vacuum-file", "bare VACUUM, temp_store=FILE"},
        {"check", "bare PRAGMA quick_check"},
        {"full-check", "bare PRAGMA integrity_check"},
    };
    const double fileMb = QFileInfo(base + kDatabaseFileName).size() / 1048576.0;
    QMap<QByteArray, QList<QMap<QString, double>>> results;
    for (int round = 0; round < rounds; ++round)
        for (const Run& r : runs) {
            const QByteArray mode(r.mode);
            // The full check takes minutes on the largest files; the later rounds repeat only
            // what the goal compares.
            if ((mode == "full-check" && bookings > 1000000) ||
                (round > 0 && mode != "start-compact" && mode != "vacuum-file" && mode != "check"))
                continue;
            useFolder(settings, base);
            copyFile(base + kDatabaseFileName, run + kDatabaseFileName);
            const QMap<QString, double> f = runChild(QString::fromLatin1(r.mode), run);
            results[r.mode] << f;
            if (QByteArray(r.mode).startsWith("start")) {
                std::printf("%-48s listening after %8.0f ms (step 4: %7.0f ms)%s; resident after "
                            "start %6.1f MB (peak %6.1f MB)",
                            r.what, f.value("listen"), f.value("care"),
                            f.value("listening") > 0 ? "" : " [port not opened]",
                            f.value("resident"), f.value("peak"));
                if (f.value("shows") > 0)
                    std::printf("; progress bar up to %.0f %%, still for %.1f s at most, full for "
                                "%.1f s, %d step(s) back",
                                f.value("bar"), f.value("still") / 1000, f.value("full") / 1000,
                                int(f.value("back")));
                std::printf("\n");
            } else {
                std::printf("%-48s %8.0f ms; resident with the connection open %6.1f MB, closed "
                            "%6.1f MB (peak %6.1f MB)\n",
                            r.what, f.value("took"), f.value("resident"), f.value("closed"),
                            f.value("peak"));
            }
            std::printf("%-48s disk at most %.1f MB in the folder (file before %.1f MB: %.2f x)",
                        "", f.value("disk") / 1048576.0, fileMb,
                        f.value("disk") / 1048576.0 / fileMb);
            if (!QByteArray(r.mode).contains("check")) {
                useFolder(settings, run);
                auto db = OpenDatabase();
                std::printf("; file after: %.1f MB, %lld free pages",
                            QFileInfo(DatabaseFile()).size() / 1048576.0,
                            db->scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong());
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    // The goal: a start that compacts within 1.5 times the engine's own quick check and
    // VACUUM (temporary files on disk) of the same file.
    const auto median = [&](const char* mode, const char* figure) {
        QList<double> values;
        for (const QMap<QString, double>& f : results.value(mode))
            values << f.value(QLatin1String(figure));
        std::sort(values.begin(), values.end());
        return values.isEmpty() ? 0.0 : values[values.size() / 2];
    };
    const double bare = median("check", "took") + median("vacuum-file", "took");
    std::printf("start that compacts (median of %d): listening after %.0f ms = %.2f x (bare quick "
                "check + bare VACUUM in files = %.0f ms); its step 4 alone %.2f x the bare VACUUM "
                "in files\n",
                rounds, median("start-compact", "listen"), median("start-compact", "listen") / bare,
                bare, median("start-compact", "care") / median("vacuum-file", "took"));
    CloseSharedConnection();
    for (const char* end : {"", "-wal", "-shm"})
        QFile::remove(run + kDatabaseFileName + QLatin1String(end));
    return 0;
}
