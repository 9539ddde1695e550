// Launch to listening of the built program (kov, beside this benchmark) on a café of many
// bookings: after a clean end (the program ended by SIGTERM, so the start takes the file as
// it was left) and after an unclean one (killed, so the start checks the file), each beside
// the bare engine's quick_check of the same file in the same run; with the file in the page
// cache and, run as root, out of it. Also whether SIGTERM ends the program with exit 0 and no
// -wal left.
//   bench_launch [bookings, default 1000000] [rounds, default 3]
// The file is made once and kept in $TMPDIR/kov-bench-launch-<bookings>; an empty café is
// launched the same way each round, for what launching the program costs on the machine then.
#include "BarePragma.h"
#include "BookingGenerator.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <unistd.h>

namespace {
constexpr int kPort = 23917;

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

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

bool listening()
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), kPort);
    const bool up = s.waitForConnected(20);
    s.abort();
    return up;
}

struct Run
{
    double toListening = -1;
    int exitCode = -1;
    bool walLeft = false;
};

// Starts the program, times it until the port accepts, then ends it by `signal`.
Run launch(const QString& kov, const QProcessEnvironment& env, const QString& database, int sig)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(kov, {});
    p.waitForStarted();
    Run r;
    while (t.elapsed() < 600000) {
        if (listening()) {
            r.toListening = ms(t);
            break;
        }
        if (p.state() != QProcess::Running)
            break;
        QThread::usleep(500);
    }
    ::kill(pid_t(p.processId()), sig);
    p.waitForFinished(60000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.walLeft = QFileInfo::exists(database + QStringLiteral("-wal"));
    return r;
}

struct Cafe
{
    QString file;
    QProcessEnvironment env;
};

// The café of `bookings` bookings in its own folders, made once and kept.
Cafe makeCafe(MemorySettingsStore& settings, qint64 bookings)
{
    const QString root = QDir::tempPath() + QStringLiteral("/kov-bench-launch-%1").arg(bookings);
    const QString data = root + QStringLiteral("/data/KOV");
    QDir().mkpath(data);
    QDir().mkpath(root + QStringLiteral("/config/KOV"));
    QDir().mkpath(root + QStringLiteral("/run"));
    QFile::setPermissions(root + QStringLiteral("/run"), QFileDevice::Permissions(0x7700));
    settings.write(QStringLiteral("Database"), QStringLiteral("DBPath1"),
                   QString(data + QLatin1Char('/')), SettingsStore::Type::Text);
    Cafe cafe;
    cafe.file = DatabaseFile();
    if (!QFileInfo::exists(cafe.file)) {
        QElapsedTimer t;
        t.start();
        CreateDatabaseFile(cafe.file, DatabaseKey(), QStringLiteral("Wendrix"));
        {
            Connection db(cafe.file, DatabaseKey());
            db.execute(QStringLiteral("UPDATE Options SET ListenPort = ?"), {kPort});
            if (bookings > 0)
                GenerateBookings(db, bookings);
        }
        std::printf("made %lld bookings in %.0f ms\n", bookings, ms(t));
    }
    {
        QSettings ini(root + QStringLiteral("/config/KOV/KOV.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Database/DBPath1"), QString(data + QLatin1Char('/')));
        ini.setValue(QStringLiteral("Option/TipOfDay"), 0);
        ini.setValue(QStringLiteral("Option/AgentFlag"), 0);
    }
    cafe.env = QProcessEnvironment::systemEnvironment();
    cafe.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    cafe.env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    cafe.env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    cafe.env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    cafe.env.insert(QStringLiteral("HOME"), root);
    return cafe;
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
    // The cost of launching the program at all on this machine now, beside the large café.
    const Cafe empty = makeCafe(settings, 0);
    const Cafe cafe = makeCafe(settings, bookings);
    const QString file = cafe.file;
    std::printf("database: %lld bookings, %.1f MB\n", bookings, QFileInfo(file).size() / 1048576.0);
    const bool canDrop = dropCaches();
    if (!canDrop)
        std::printf("(cannot drop the whole page cache: not root; those figures left out)\n");

    // A first clean end, so that the file's state is recorded (a first start of a new file
    // does its one-time work).
    launch(kov, empty.env, empty.file, SIGTERM);
    const Run first = launch(kov, cafe.env, file, SIGTERM);
    std::printf("first start: listening after %.0f ms; SIGTERM: exit %d, -wal left: %s\n",
                first.toListening, first.exitCode, first.walLeft ? "yes" : "no");
    const char* modes[] = {"file in the page cache", "file out of the page cache",
                           "whole page cache dropped (program and libraries too)"};
    for (int mode = 0; mode < (canDrop ? 3 : 2); ++mode) {
        auto cool = [&] {
            if (mode == 1) {
                evict(file);
                evict(file + QStringLiteral("-wal"));
            } else if (mode == 2) {
                dropCaches();
            }
        };
        for (int round = 1; round <= rounds; ++round) {
            cool();
            const Run floor = launch(kov, empty.env, empty.file, SIGTERM);
            // After a clean end (the previous run ended by SIGTERM).
            cool();
            const Run clean = launch(kov, cafe.env, file, SIGKILL);
            // After that kill: an unclean end, so this start checks the file; it ends cleanly.
            cool();
            const Run unclean = launch(kov, cafe.env, file, SIGTERM);
            cool();
            const double bare = BarePragmaMs(file, DatabaseKey(), "PRAGMA quick_check(1)");
            std::printf("%s, round %d: launch to listening: empty café %.0f ms; after a clean "
                        "end %.0f ms; after an unclean end %.0f ms; bare engine quick_check "
                        "%.0f ms (unclean/bare %.2f); SIGTERM: exit %d, -wal left: %s\n",
                        modes[mode], round, floor.toListening, clean.toListening,
                        unclean.toListening, bare, unclean.toListening / bare, unclean.exitCode,
                        unclean.walLeft ? "yes" : "no");
        }
    }
    return 0;
}
