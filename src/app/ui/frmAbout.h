#pragma once

#include "app/AboutInfo.h"

#include <QDialog>
#include <QTimer>
#include <array>

class QLabel;

// The about box: falling snow and scrolling green credits (title, version, copyright),
// the memory figures, and two picture buttons: close, and our system-information window.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    ~frmAbout() override;

    // Shows the system-information window, or says that it is unavailable.
    void StartSysInfo();

    QWidget* SnowEffect = nullptr;
    QLabel* Label1[3] = {}; // title, version, copyright
    QLabel* lblDisclaimer = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image1a = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image2a = nullptr;
    QTimer Timer1;

    const std::array<SnowFlake, kSnowFlakes>& flakes() const { return m_flakes; }
    int creditTop(int line) const { return m_creditTop[line]; }
    void tick(); // one Timer1 tick

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void placeFlakes();
    void ResetLinkImages();
    void placeCredits();

    std::array<SnowFlake, kSnowFlakes> m_flakes{};
    int m_creditTop[3] = {2910, 3390, 4350};
    bool m_unloaded = false;
};
