#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

// What the about box shows apart from its window: the memory figures, the falling snow,
// the scrolling credits, and the facts of our own system-information window.

struct MemoryStatus
{
    int loadPercent = 0;   // physical memory in use, percent
    quint64 totalPhys = 0; // bytes
    quint64 availPhys = 0; // bytes the programs can still have
};
// From the text of /proc/meminfo; nothing when it lacks the figures.
std::optional<MemoryStatus> ParseMemInfo(const QByteArray& meminfo);
// The machine's memory now; nothing when it cannot be read.
std::optional<MemoryStatus> ReadMemoryStatus();
// The three lines: usage in percent, total and free physical memory, each number right-
// aligned in 11 characters (longer numbers whole), lines joined by CR LF.
QString MemoryText(const MemoryStatus& status);

// One snow flake, in twips.
struct SnowFlake
{
    int x = 0;
    int y = 0;
    int speed = 0; // 2..200 per tick
    int size = 0;  // radius 0..10
};
inline constexpr int kSnowFlakes = 20;
// `random` gives numbers 0 <= r < 1, a fresh one for each value.
SnowFlake PlaceFlake(int width, int height, const std::function<double()>& random);
// One tick: down by its speed; at or past the bottom back to the top at a new x.
void StepFlake(SnowFlake& flake, int width, int height, const std::function<double()>& random);

// The credit lines, in twips: up 20 a tick, below 0 back to 5000, shown at 3000 and above.
inline constexpr int kCreditStep = 20;
inline constexpr int kCreditVisibleLimit = 3000;
inline constexpr int kCreditRestart = 5000;
int ScrollCredit(int top);
inline bool CreditVisible(int top)
{
    return top <= kCreditVisibleLimit;
}

// The facts of the system-information window, in order, as name and value; a fact that
// cannot be read is left out.
QList<QPair<QString, QString>> SystemInformation();
// The window is shown when there is something to show; otherwise the about box says that
// system information is unavailable.
bool SystemInformationAvailable(const QList<QPair<QString, QString>>& facts);
