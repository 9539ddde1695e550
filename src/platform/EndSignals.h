#pragma once

#include <QObject>

class QSocketNotifier;

// The signals by which the system ends a program (SIGTERM at a shut-down or log-out, SIGINT,
// SIGHUP), turned into a Qt signal on the window's thread: the handler only writes the
// signal's number into a pipe, and the pipe's notifier speaks from the event loop (any loop,
// a modal one too). Once made, those signals no longer kill the process.
class EndSignals : public QObject
{
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    // Whether one of them has come while the signals are caught, from the moment it came
    // (before the event loop hears of it): work that holds the window's thread asks, to stop
    // early.
    static bool received();

Q_SIGNALS:
    void endRequested(int signalNumber);

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr;
};
