/*
 * Declares a dialog that holds the tips read by LoadTips in m_tips and shows the one at m_current.
 * Its widgets are public pointers that stay null until they are created.
 */
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

// "Tip of the Day": one hint for the staff from TIPS.TXT, spoken by the help character.
class frmTip : public QDialog
{
    Q_OBJECT
public:
    explicit frmTip(QWidget* parent = nullptr);
    ~frmTip() override;

    bool LoadTips(const QString& sFile);
    void DisplayCurrentTip();
    int currentTip() const { return m_current; }
    const QStringList& tips() const { return m_tips; }

    QWidget* Picture1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblTipText = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdNextTip = nullptr;
    QCheckBox* chkLoadTipsAtStartup = nullptr;

protected:
    void done(int result) override;

private:
    void ShowNextTip();
    void storeFlag();

    QStringList m_tips;
    // Index into m_tips of the tip on show; it starts at 0 whatever the list holds.
    int m_current = 0;
    bool m_unloaded = false;
};
