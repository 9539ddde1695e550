#include "platform/Progress.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>

namespace {
std::function<void(const QString&, int)> g_progress;
}

void ShowProgress(const QString& caption, int percent)
{
    if (g_progress)
        g_progress(caption, percent);
}

// The main window hands in its progress bar and its docking of the search pane.
void SetProgressHandler(std::function<void(const QString&, int)> handler)
{
    g_progress = std::move(handler);
}

ProgressScope::ProgressScope(const QString& caption) : m_caption(caption)
{
    ShowProgress(m_caption, 0);
}

ProgressScope::~ProgressScope()
{
    finish();
}

void ProgressScope::set(int percent)
{
    if (m_done)
        return;
    // 100 ends the run; the scope's own end does that.
    ShowProgress(m_caption, std::clamp(percent, 1, 99));
}

void ProgressScope::finish()
{
    if (m_done)
        return;
    m_done = true;
    ShowProgress(m_caption, 100);
}

BusyCursor::BusyCursor(Qt::CursorShape shape)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

BusyCursor::~BusyCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}
