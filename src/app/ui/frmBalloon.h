#pragma once

#include <QWidget>

// The hidden host of the help agent's question balloon; created and hidden at start-up.
class frmBalloon : public QWidget
{
    Q_OBJECT
public:
    explicit frmBalloon(QWidget* parent = nullptr);
    ~frmBalloon() override;
};
