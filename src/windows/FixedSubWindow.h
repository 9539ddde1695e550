#pragma once

#include <QMdiSubWindow>

// The frame in the main window's area of a child window whose size is its own: its title bar
// with the close box only, no resizing, and never maximised, whatever the area asks of it.
class FixedSubWindow : public QMdiSubWindow
{
public:
    FixedSubWindow();

protected:
    void changeEvent(QEvent* event) override;
};
