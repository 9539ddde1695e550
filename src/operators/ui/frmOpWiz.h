#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// "Wizard Selection": the supervisor picks the help character among those installed in the
// character folder. "&Use" stores the choice, sends the old character away and brings the
// new one up beside the main window. The dialog stays open to try another one.
class frmOpWiz : public QDialog
{
    Q_OBJECT
public:
    // The character folder and the window the character stands beside.
    frmOpWiz(const QString& folder, QWidget* owner, QWidget* parent = nullptr);
    ~frmOpWiz() override;

    void Command1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_folder;
    QWidget* m_owner;
    QLabel* Label1;
    QComboBox* Combo1;
    QPushButton* Command1;
};
