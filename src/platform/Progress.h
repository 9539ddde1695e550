#pragma once

#include <QString>
#include <Qt>
#include <functional>

// The progress bar of the status bar: a caption and 0..100. 100 fills the bar, which is
// cleared on the next tick of the progress timer. Work without windows reports through
// this; the main window puts its bar behind it, and without one each call does nothing.
void ShowProgress(const QString& caption, int percent);

// One progress run: shows the caption at 0 and always ends the display when it goes out
// of scope, also when the work fails half-way, so the bar and the busy pointer never stay.
class ProgressScope
{
public:
    explicit ProgressScope(const QString& caption);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    void set(int percent);
    void finish();

private:
    QString m_caption;
    bool m_done = false;
};

// The busy pointer (or another shape) for the life of the guard, restored also on failure.
class BusyCursor
{
public:
    explicit BusyCursor(Qt::CursorShape shape = Qt::BusyCursor);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The main window's side of the progress bar.
void SetProgressHandler(std::function<void(const QString&, int)> handler);
