/*
 * Runs the bookkeeping around a window's slow work: begin turns off the named controls and notes
 * the keyboard's place and WorkerWait's count; deferClose, only while running, stores the close
 * result and stops the wait; finish turns the controls back on, returns the keyboard and makes any
 * stored close.
 */
#include "windows/WindowWait.h"

#include "platform/WorkerWait.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

WindowWait::WindowWait(QDialog* dialog) : m_dialog(dialog) {}

bool WindowWait::deferClose(int result)
{
    if (!m_running)
        return false;
    m_deferredClose = result;
    WorkerWait::stop(m_waitsBefore);
    return true;
}

void WindowWait::begin(const QList<QWidget*>& controls)
{
    m_running = true;
    m_waitsBefore = WorkerWait::waits();
    m_deferredClose.reset();
    m_focus = QApplication::focusWidget();
    m_disabled.clear();
    for (QWidget* w : controls)
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            m_disabled << w;
        }
}

bool WindowWait::finish()
{
    for (const QPointer<QWidget>& w : std::as_const(m_disabled))
        if (w)
            w->setEnabled(true);
    m_disabled.clear();
    // A disabled control that had the keyboard passed it on.
    if (m_focus && m_focus->isEnabled() && m_focus->isVisible() && !m_focus->hasFocus())
        m_focus->setFocus();
    m_focus.clear();
    m_running = false;
    if (!m_deferredClose)
        return true;
    const int result = *m_deferredClose;
    // Cleared before done(), so a later finish makes no second close.
    m_deferredClose.reset();
    if (m_dialog)
        m_dialog->done(result);
    return false;
}
