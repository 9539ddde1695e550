#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// "KOV Convertor": minutes to a payment and a payment to minutes at an hourly rate, for
// telling a customer what a session costs. A small window of its own above the main
// window; one instance; stores nothing.
class frmCalculator : public QWidget
{
    Q_OBJECT
public:
    // Shows the one converter, loading it when it is not open, and brings it forward.
    static frmCalculator* Show();
    static frmCalculator* loaded();

    explicit frmCalculator(QWidget* parent = nullptr);
    ~frmCalculator() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr; // minutes
    QLabel* Label2 = nullptr;
    QLineEdit* Text2 = nullptr; // payment
    QLabel* Label3 = nullptr;
    QLineEdit* Text3 = nullptr; // payment per hour

    double currentRate() const { return m_rate; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refillRate();
    void applyRateRule();
    void leftBox(QLineEdit* box);

    double m_rate = 0;
};
