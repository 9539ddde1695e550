#pragma once

#include <QList>
#include <QWidget>

#include "app/ui/StartupSequence.h"

class QLabel;
class QProgressBar;

// The start-up window: a rounded, borderless, topmost picture that announces each
// start-up step in its status line while the steps run.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    // Texts, centring, the rounded shape, the version, the shaped pictures.
    void Load();
    // Shows the steps one by one (the standard six unless others are given), then closes.
    void RunStartup();
    void setSteps(const QList<StartupStep>& steps) { m_steps = steps; }

    // The texts the status line showed, in order (what each step announced).
    const QStringList& announced() const { return m_announced; }

    QLabel* Picture1 = nullptr;
    QLabel* Picture2 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblWarning = nullptr;
    // Under the status line: how far a long step has come; hidden otherwise.
    QProgressBar* prgStatus = nullptr;

    // "1.02.0003" shows as "1.2.3".
    static QString VersionText(const QString& version);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showStatus(const QString& status);
    void showProgress(qint64 done, qint64 total);

    QList<StartupStep> m_steps;
    QStringList m_announced;
    QImage m_background;
};
