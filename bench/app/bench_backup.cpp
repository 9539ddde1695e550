// The automatic backup on a café of many bookings, in the built program (kov, beside this
// benchmark, or the one named): on a day a backup is due, from launch to the port listening
// and to a station's first answered frame, how long the backup takes (its copy written beside
// Backup.mdb until it is moved into place) and the slowest answer a station got meanwhile,
// beside the bare engine's online backup (one step) of the same file in the same run. The
// file is read into the page cache before the program's run and before the bare copy alike.
//   bench_backup [bookings, default 1000000] [rounds, default 2] [program, default ./kov]
// The file is made once and kept in $TMPDIR/kov-bench-backup-<bookings>.
#include "BenchCafe.h"
#include "StationProbe.h"
#include "data/Codecs.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <cstdio>
#include <signal.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

namespace {
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The file's identity on the disk (0 when missing): a backup moved into place is a new file.
quint64 inode(const QString& file)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

struct Cafe : BenchCafe
{
    QString backup;
};

Cafe makeCafe(MemorySettingsStore& settings, qint64 bookings, quint16 port)
{
    Cafe cafe;
    static_cast<BenchCafe&>(cafe) =
        MakeBenchCafe(settings, QStringLiteral("kov-bench-backup"), bookings, port);
    QDir().mkpath(cafe.root + QStringLiteral("/backup"));
    cafe.backup = cafe.root + QStringLiteral("/backup/") + kBackupFileName;
    return cafe;
}

// The settings of the run: the backup on and due (the last one 100 days ago) or off.
void writeSettings(const Cafe& cafe, bool due)
{
    QSettings ini(cafe.settingsFile, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Database/BackupPath1"),
                 QString(QFileInfo(cafe.backup).absolutePath() + '/'));
    ini.setValue(QStringLiteral("Database/AutoBackup"), due ? "dword:1" : "dword:0");
    ini.setValue(QStringLiteral("Database/BackupPeriod"), "dword:30");
    ini.setValue(QStringLiteral("Database/LastBackup"),
                 QStringLiteral("dword:%1").arg(ToDayNumber(QDate::currentDate()) - 100));
}

struct Run
{
    double listening = -1;
    double answered = -1;
    double backupFrom = -1; // the copy beside Backup.mdb first seen
    double backupTo = -1;   // Backup.mdb replaced
    double slowest = 0;     // the slowest answer to a station meanwhile
    int unanswered = 0;
    int exitCode = -1;
};

Run launch(const QString& kov, const Cafe& cafe, quint16 port, bool due)
{
    writeSettings(cafe, due);
    const quint64 before = inode(cafe.backup);
    const QString part = cafe.backup + QStringLiteral(".part");
    QProcess p;
    QElapsedTimer t;
    StartProgram(p, kov, cafe.env, t);
    const auto alive = [&] { return p.state() == QProcess::Running; };
    Run r;
    const auto watchBackup = [&] {
        if (r.backupFrom < 0 && QFileInfo::exists(part))
            r.backupFrom = ms(t);
        if (r.backupTo < 0 && inode(cafe.backup) != before)
            r.backupTo = ms(t);
    };
    StationProbe station(port);
    // A station that asks again every 20 ms until it is answered.
    station.waitForReply(t, 600000, [&] {
        watchBackup();
        return alive();
    });
    r.listening = station.listening;
    r.answered = station.answered;
    // The station goes on asking while the backup runs.
    while (due && r.backupTo < 0 && alive() && t.elapsed() < 600000) {
        watchBackup();
        const double answer = station.ask(10000);
        if (answer < 0)
            ++r.unanswered;
        r.slowest = std::max(r.slowest, answer);
        watchBackup();
    }
    ::kill(pid_t(p.processId()), SIGTERM);
    p.waitForFinished(60000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// The engine alone: the online backup of the file in one step into a new keyed file beside
// the backup, through the library and nothing of ours.
double bareBackupMs(const Cafe& cafe)
{
    const QByteArray target = QFile::encodeName(cafe.backup + QStringLiteral(".bare"));
    QFile::remove(QString::fromLocal8Bit(target));
    const QByteArray key = DatabaseKey();
    QElapsedTimer t;
    t.start();
    sqlite3 *from = nullptr, *to = nullptr;
    sqlite3_open_v2(QFile::encodeName(cafe.file).constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_key(from, key.constData(), int(key.size()));
    sqlite3_open_v2(target.constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_key(to, key.constData(), int(key.size()));
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    const int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
    sqlite3_backup_finish(b);
    sqlite3_close(to);
    sqlite3_close(from);
    const double took = ms(t);
    if (rc != SQLITE_DONE)
        std::printf("bare backup failed: %s\n", sqlite3_errstr(rc));
    QFile::remove(QString::fromLocal8Bit(target));
    return took;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 bookings = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 2;
    const QString kov = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                 : QCoreApplication::applicationDirPath() + QStringLiteral("/kov");
    MemorySettingsStore settings;
    SettingsStore::setInstance(&settings);
    const quint16 port = FreeBenchPort();
    const Cafe cafe = makeCafe(settings, bookings, port);
    std::printf("program: %s\ndatabase: %lld bookings, %.1f MB; port %d\n", qPrintable(kov),
                bookings, QFileInfo(cafe.file).size() / 1048576.0, port);
    // A first clean end with the backup off, so that the starts measured take the file as it
    // was left.
    const Run first = launch(kov, cafe, port, false);
    std::printf("start without a backup due: listening after %.0f ms, a station answered after "
                "%.0f ms\n",
                first.listening, first.answered);
    for (int round = 1; round <= rounds; ++round) {
        WarmFile(cafe.file);
        const Run r = launch(kov, cafe, port, true);
        WarmFile(cafe.file);
        const double bare = bareBackupMs(cafe);
        const double backup = r.backupTo - r.backupFrom;
        std::printf("round %d, a backup due: listening after %.0f ms; first station answer after "
                    "%.0f ms (%.0f ms after listening); backup %.0f ms (from %.0f to %.0f ms), "
                    "slowest station answer meanwhile %.0f ms, %d unanswered; bare engine online "
                    "backup %.0f ms (backup/bare %.2f); SIGTERM: exit %d\n",
                    round, r.listening, r.answered, r.answered - r.listening, backup, r.backupFrom,
                    r.backupTo, r.slowest, r.unanswered, bare, backup / bare, r.exitCode);
        std::fflush(stdout);
    }
    return 0;
}
