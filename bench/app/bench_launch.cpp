// Launch to ready of the built program (kov, beside this benchmark) on a café of many
// bookings: after a clean end (the program ended by SIGTERM, so the start takes the file as
// it was left) and after an unclean one (killed, so the start checks the file), each beside
// the bare engine's quick_check of the same file in the same run, both with the file in the
// same state of the page cache: in it (read just before), out of it and, run as root, with
// the whole cache dropped. A start is ready when a station's frame is answered, not when the
// port accepts. Also whether SIGTERM ends the program with exit 0 and no -wal left.
//   bench_launch [bookings, default 1000000] [rounds, default 3]
// The file is made once and kept in $TMPDIR/kov-bench-launch-<bookings>; an empty café is
// launched the same way each round, for what launching the program costs on the machine then.
#include "BarePragma.h"
#include "BenchCafe.h"
#include "StationProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <unistd.h>

namespace {

bool dropCaches()
{
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    if (!drop)
        return false;
    drop << "3\n";
    return bool(drop);
}

// Drops the file's pages from the page cache (the program's own files stay cached, as on a
// machine that has just booted and started other programs). No program has the file open.
bool evict(const QString& file)
{
    ::sync();
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return ok;
}

struct Run
{
    double toListening = -1; // the port accepts
    double toReady = -1;     // a station's frame is answered
    int exitCode = -1;
    bool walLeft = false;
};

// Starts the program, times it until a station's frame is answered, then ends it by
// `signal`.
Run launch(const QString& kov, const QProcessEnvironment& env, const QString& database,
           quint16 port, int sig)
{
    QProcess p;
    QElapsedTimer t;
    StartProgram(p, kov, env, t);
    StationProbe station(port);
    station.waitForReply(t, 600000, [&] { return p.state() == QProcess::Running; });
    Run r;
    r.toListening = station.listening;
    r.toReady = station.answered;
    ::kill(pid_t(p.processId()), sig);
    p.waitForFinished(60000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.walLeft = QFileInfo::exists(database + QStringLiteral("-wal"));
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 bookings = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    const QString kov = QCoreApplication::applicationDirPath() + QStringLiteral("/kov");
    MemorySettingsStore settings;
    SettingsStore::setInstance(&settings);
    const quint16 port = FreeBenchPort();
    // The cost of launching the program at all on this machine now, beside the large café.
    const BenchCafe empty = MakeBenchCafe(settings, QStringLiteral("kov-bench-launch"), 0, port);
    const BenchCafe cafe =
        MakeBenchCafe(settings, QStringLiteral("kov-bench-launch"), bookings, port);
    const QString file = cafe.file;
    std::printf("database: %lld bookings, %.1f MB; port %d\n", bookings,
                QFileInfo(file).size() / 1048576.0, port);
    const bool canDrop = dropCaches();
    if (!canDrop)
        std::printf("(cannot drop the whole page cache: not root; those figures left out)\n");

    // A first clean end, so that the file's state is recorded (a first start of a new file
    // does its one-time work).
    launch(kov, empty.env, empty.file, port, SIGTERM);
    const Run first = launch(kov, cafe.env, file, port, SIGTERM);
    std::printf("first start: ready after %.0f ms (listening after %.0f ms); SIGTERM: exit %d, "
                "-wal left: %s\n",
                first.toReady, first.toListening, first.exitCode, first.walLeft ? "yes" : "no");
    const char* modes[] = {"file in the page cache", "file out of the page cache",
                           "whole page cache dropped (program and libraries too)"};
    for (int mode = 0; mode < (canDrop ? 3 : 2); ++mode) {
        // Before each launch and before the bare check alike, so that both sides of a ratio
        // find the file in the same state of the cache.
        auto prepare = [&] {
            for (const QString& f : {file, QString(file + QStringLiteral("-wal"))}) {
                if (mode == 0)
                    WarmFile(f);
                else if (mode == 1)
                    evict(f);
            }
            if (mode == 2)
                dropCaches();
        };
        for (int round = 1; round <= rounds; ++round) {
            prepare();
            const Run floor = launch(kov, empty.env, empty.file, port, SIGTERM);
            // After a clean end (the previous run ended by SIGTERM).
            prepare();
            const Run clean = launch(kov, cafe.env, file, port, SIGKILL);
            // After that kill: an unclean end, so this start checks the file; it ends cleanly.
            prepare();
            const Run unclean = launch(kov, cafe.env, file, port, SIGTERM);
            prepare();
            const double bare = BarePragmaMs(file, DatabaseKey(), "PRAGMA quick_check(1)");
            std::printf("%s, round %d: launch to ready (a station answered): empty café %.0f ms; "
                        "after a clean end %.0f ms; after an unclean end %.0f ms (listening "
                        "after %.0f ms); bare engine quick_check %.0f ms (unclean/bare %.2f); "
                        "SIGTERM: exit %d, -wal left: %s\n",
                        modes[mode], round, floor.toReady, clean.toReady, unclean.toReady,
                        unclean.toListening, bare, unclean.toReady / bare, unclean.exitCode,
                        unclean.walLeft ? "yes" : "no");
            std::fflush(stdout);
        }
    }
    return 0;
}
