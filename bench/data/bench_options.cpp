// Reads of the settings row through the shared connection, against the cost of opening
// a window's own keyed connection.
#include "BenchDatabase.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Options.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    MemorySettingsStore settings;
    UseBenchDatabase(settings, dir.path());

    GetOption(QStringLiteral("PayUnit"), 1.5); // opens the shared connection once
    const int calls = 200000;
    QElapsedTimer t;
    t.start();
    double sum = 0;
    // Alternates the two keys with a default of 0, and the sum is printed so that every read's
    // result is used.
    for (int i = 0; i < calls; ++i)
        sum += GetOption(i % 2 ? QStringLiteral("PayUnit") : QStringLiteral("ListenPort"), 0)
                   .toDouble();
    const double secs = t.nsecsElapsed() / 1e9;
    std::printf("GetOption: %d calls in %.3f s = %.0f calls/s (%.2f us/call) [%g]\n", calls, secs,
                calls / secs, secs * 1e6 / calls, sum);

    const int opens = 20;
    t.restart();
    // Each connection runs a count on Options and is closed at the end of its iteration, so the
    // average covers open, first read and close.
    for (int i = 0; i < opens; ++i) {
        auto c = OpenDatabase();
        c->scalar(QStringLiteral("SELECT count(*) FROM Options"));
    }
    std::printf("Opening a window's keyed connection: %.1f ms each (%d opens)\n",
                t.nsecsElapsed() / 1e6 / opens, opens);
    // The shared connection opened by the first GetOption is closed before exit.
    CloseSharedConnection();
    return 0;
}
