#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Default Settings": the supervisor's business defaults of the settings row (idle period,
// currency symbol, rates, bonus value, booking duration, periods, a new member's credit).
// Every value is checked before any is written, and all are written together. The idle
// lock rests while it is open.
class frmOpDef : public QDialog
{
    Q_OBJECT
public:
    explicit frmOpDef(QWidget* parent = nullptr);
    ~frmOpDef() override;
    void Load();

    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text1[10] = {};
    QLabel* Label1[10] = {};
    QLabel* Label2[6] = {};
    QLabel* Label3[4] = {}; // the currency symbol beside the money boxes
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

public Q_SLOTS:
    void OKButton_Click();
    void done(int result) override;

private:
    void unload();
    bool m_loaded = false;
    bool m_unloaded = false;
};
