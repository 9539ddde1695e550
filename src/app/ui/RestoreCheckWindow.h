#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The window that waits while a backup is checked before a restore: what goes on, a bar that
// says it is busy, and Cancel (as are Escape and the close box). Its layout sizes it to what
// it holds, and it keeps that size.
class RestoreCheckWindow : public QDialog
{
    Q_OBJECT
public:
    explicit RestoreCheckWindow(QWidget* parent = nullptr);

    QLabel* Label = nullptr;
    QProgressBar* Bar = nullptr;
    QPushButton* Cancel = nullptr;
};
