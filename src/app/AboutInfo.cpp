/*
 * Turns the machine's memory figures, the about box's animation steps and its system facts into
 * values the window can show. ReadMemoryStatus reads /proc/meminfo and hands the text to
 * ParseMemInfo, which fills a MemoryStatus that MemoryText formats and SystemInformation reuses.
 * The snow and credit functions keep no state of their own: the caller holds each flake or credit
 * position and passes it back on every tick, along with a source of random numbers.
 * SystemInformation collects name and value pairs in a fixed order and drops any whose value comes
 * out blank.
 */
#include "app/AboutInfo.h"

#include "data/Database.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {
// A number right-aligned in a field of 11 characters, whole when longer.
QString field(quint64 n)
{
    // For example, 16384 becomes six spaces followed by "16384".
    return QStringLiteral("%1").arg(n, 11, 10, QLatin1Char(' '));
}

// Only the first line that starts with the key and a colon is used, so a key that is the start of
// a longer key name does not match it. For "MemTotal:   8000 kB" the first token after the colon
// gives 8000. When the key is absent or its token is not a number, found is false and the result
// is 0.
quint64 meminfoKiB(const QByteArray& text, const QByteArray& key, bool& found)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(QByteArray(key + ':')))
            continue;
        // simplified() collapses the runs of spaces, so the number is the first token and the unit
        // "kB" is the second.
        const QList<QByteArray> parts = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const quint64 v = parts.value(0).toULongLong(&ok);
        found = ok;
        return ok ? v : 0;
    }
    found = false;
    return 0;
}

QString megabytes(quint64 bytes)
{
    return QLocale::c().toString(double(bytes) / (1024.0 * 1024.0), 'f', 0) + QStringLiteral(" MB");
}
} // namespace

std::optional<MemoryStatus> ParseMemInfo(const QByteArray& meminfo)
{
    bool haveTotal = false;
    bool haveAvail = false;
    const quint64 total = meminfoKiB(meminfo, "MemTotal", haveTotal);
    quint64 avail = meminfoKiB(meminfo, "MemAvailable", haveAvail);
    if (!haveAvail) // older kernels: free memory only
        avail = meminfoKiB(meminfo, "MemFree", haveAvail);
    // Rejecting a total of zero keeps the division in the percentage from dividing by zero.
    if (!haveTotal || !haveAvail || total == 0)
        return std::nullopt;
    // Clamping keeps total - avail from wrapping around as an unsigned value.
    avail = std::min(avail, total);
    MemoryStatus s;
    s.totalPhys = total * 1024;
    s.availPhys = avail * 1024;
    // The /proc figures are in KiB and are stored here in bytes. For example, a total of 8000 and
    // 2000 available give (8000 - 2000) * 100 / 8000 = 75.
    s.loadPercent = int(std::lround(double(total - avail) * 100.0 / double(total)));
    return s;
}

std::optional<MemoryStatus> ReadMemoryStatus()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ParseMemInfo(f.readAll());
}

QString MemoryText(const MemoryStatus& status)
{
    // A negative percentage is shown as 0 instead of wrapping to a huge unsigned number.
    return QStringLiteral("Total Usage : ") + field(quint64(std::max(status.loadPercent, 0))) +
           QStringLiteral("%\r\nTotal Physical Memory : ") + field(status.totalPhys) +
           QStringLiteral("\r\nPhysical Memory Free : ") + field(status.availPhys);
}

SnowFlake PlaceFlake(int width, int height, const std::function<double()>& random)
{
    SnowFlake f;
    f.x = int(width * random());
    f.y = int(height * random());
    // The four draws are taken in the order x, y, speed, size. A draw of 0 gives speed 200, and a
    // draw just under 1 gives 200 - 198 = 2. A draw of 0.5 gives 200 - 99 = 101.
    f.speed = 200 - int(random() * 199);
    f.size = int(std::nearbyint(random() * 10));
    return f;
}

void StepFlake(SnowFlake& flake, int width, int height, const std::function<double()>& random)
{
    flake.y += flake.speed;
    if (flake.y >= height) {
        // On the wrap, speed and size are kept, and y restarts at 0 rather than carrying over the
        // overshoot.
        flake.y = 0;
        flake.x = int(width * random());
    }
}

int ScrollCredit(int top)
{
    top -= kCreditStep;
    // A top of 10 goes to -10 and restarts at 5000, while a top of 20 goes to 0 and is kept.
    return top < 0 ? kCreditRestart : top;
}

QList<QPair<QString, QString>> SystemInformation()
{
    QList<QPair<QString, QString>> facts;
    auto add = [&facts](const QString& name, const QString& value) {
        // Trimming also drops values made only of separators; for example, the kernel line " "
        // that results when both parts are empty is left out.
        if (!value.trimmed().isEmpty())
            facts.append({name, value.trimmed()});
    };
    add(QStringLiteral("Operating system"), QSysInfo::prettyProductName());
    add(QStringLiteral("Kernel"),
        QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion());
    add(QStringLiteral("Computer name"), QSysInfo::machineHostName());
    add(QStringLiteral("Processor architecture"), QSysInfo::currentCpuArchitecture());
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    if (cpu.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cpu.readAll().split('\n')) {
            // Only the first "model name" line is used, and the value is the text after its colon.
            if (line.startsWith("model name")) {
                add(QStringLiteral("Processor"),
                    QString::fromUtf8(line.mid(line.indexOf(':') + 1)));
                break;
            }
        }
    }
    add(QStringLiteral("Processor threads"), QString::number(QThread::idealThreadCount()));
    if (const auto mem = ReadMemoryStatus()) {
        add(QStringLiteral("Physical memory"), megabytes(mem->totalPhys));
        add(QStringLiteral("Physical memory free"), megabytes(mem->availPhys));
        add(QStringLiteral("Memory in use"), QString::number(mem->loadPercent) + QLatin1Char('%'));
    }
    add(QStringLiteral("Program"), QCoreApplication::applicationName() + QLatin1Char(' ') +
                                       QCoreApplication::applicationVersion());
    add(QStringLiteral("Qt version"), QString::fromLatin1(qVersion()));
    add(QStringLiteral("Program folder"), GetAppPath());
    add(QStringLiteral("Data folder"), GetDataPath());
    const QString db = DatabaseFile();
    add(QStringLiteral("Database file"), db);
    if (QFileInfo::exists(db))
        add(QStringLiteral("Database size"),
            QLocale::c().toString(double(QFileInfo(db).size()) / 1024.0, 'f', 0) +
                QStringLiteral(" KB"));
    // Free space is looked up for the database file's folder even when the file itself does not
    // exist.
    const QStorageInfo disk(QFileInfo(db).absolutePath());
    if (disk.isValid())
        add(QStringLiteral("Free disk space"), megabytes(quint64(disk.bytesAvailable())));
    return facts;
}

bool SystemInformationAvailable(const QList<QPair<QString, QString>>& facts)
{
    return !facts.isEmpty();
}
