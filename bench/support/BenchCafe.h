#pragma once

#include "BookingGenerator.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <cstdio>

// A café of its own for a benchmark that launches the built program: its folders under
// $TMPDIR/<name>-<bookings>, its database with that many bookings (made once and kept), its
// stations served on `port` from 127.0.0.1, its settings file (no tip, no help character),
// and the environment that points the program there.
struct BenchCafe
{
    QString root;
    QString file;
    QString settingsFile;
    QProcessEnvironment env;
};

inline BenchCafe MakeBenchCafe(MemorySettingsStore& settings, const QString& name, qint64 bookings,
                               quint16 port)
{
    BenchCafe cafe;
    cafe.root = QDir::tempPath() + QStringLiteral("/%1-%2").arg(name).arg(bookings);
    const QString data = cafe.root + QStringLiteral("/data/KOV/");
    QDir().mkpath(data);
    QDir().mkpath(cafe.root + QStringLiteral("/config/KOV"));
    QDir().mkpath(cafe.root + QStringLiteral("/run"));
    QFile::setPermissions(cafe.root + QStringLiteral("/run"), QFileDevice::Permissions(0x7700));
    settings.write(QStringLiteral("Database"), QStringLiteral("DBPath1"), data,
                   SettingsStore::Type::Text);
    cafe.file = DatabaseFile();
    if (!QFileInfo::exists(cafe.file)) {
        QElapsedTimer t;
        t.start();
        CreateDatabaseFile(cafe.file, DatabaseKey(), QStringLiteral("Wendrix"));
        Connection db(cafe.file, DatabaseKey());
        db.execute(QStringLiteral("INSERT INTO IP (IPAddr) VALUES ('127.0.0.1')"));
        if (bookings > 0)
            GenerateBookings(db, bookings);
        std::printf("made %lld bookings in %.0f s\n", bookings, t.elapsed() / 1000.0);
    }
    {
        Connection db(cafe.file, DatabaseKey());
        db.execute(QStringLiteral("UPDATE Options SET ListenPort = ?"), {port});
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    cafe.settingsFile = cafe.root + QStringLiteral("/config/KOV/KOV.ini");
    {
        QSettings ini(cafe.settingsFile, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Database/DBPath1"), data);
        ini.setValue(QStringLiteral("Option/TipOfDay"), QStringLiteral("dword:0"));
        ini.setValue(QStringLiteral("Option/AgentFlag"), QStringLiteral("dword:0"));
    }
    cafe.env = QProcessEnvironment::systemEnvironment();
    cafe.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    cafe.env.insert(QStringLiteral("XDG_CONFIG_HOME"), cafe.root + QStringLiteral("/config"));
    cafe.env.insert(QStringLiteral("XDG_DATA_HOME"), cafe.root + QStringLiteral("/data"));
    cafe.env.insert(QStringLiteral("XDG_RUNTIME_DIR"), cafe.root + QStringLiteral("/run"));
    cafe.env.insert(QStringLiteral("HOME"), cafe.root);
    return cafe;
}

// Reads the file whole, so that it is in the page cache. No program has it open.
inline void WarmFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    while (!f.read(1 << 20).isEmpty()) {
    }
}

// Starts the program in the café's environment, its output thrown away; `started` is
// started with it.
inline void StartProgram(QProcess& program, const QString& kov, const QProcessEnvironment& env,
                         QElapsedTimer& started)
{
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(QProcess::nullDevice());
    started.start();
    program.start(kov, {});
    program.waitForStarted();
}
