#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// The batch-run bar docked at the bottom of the main window; it reads as a sentence:
// "Run:" command "on" station "before" word. Filled once when it loads; closing it hides
// its pane, and the next Run Batch loads it afresh.
class frmRunBatch : public QWidget
{
    Q_OBJECT
public:
    explicit frmRunBatch(QWidget* parent = nullptr);

    void cmdRun_Click();

    QComboBox* Combo1 = nullptr; // target
    QComboBox* Combo2 = nullptr; // closing word
    QComboBox* Combo3 = nullptr; // command line

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* cmdRun = nullptr;
    QPushButton* cmdClose = nullptr;
};
