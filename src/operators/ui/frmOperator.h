#pragma once

#include "windows/PrintSources.h"
#include "windows/RecordForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

// "Operator Details": the counter staff's accounts (all but the supervisor's), each beside
// seven grids of the bookings, members, computers, hardware, software and installations
// that the operator was the last to change. Only the supervisor works with it.
class frmOperator : public RecordForm, public OperatorCardSource
{
    Q_OBJECT
    Q_INTERFACES(OperatorCardSource)
public:
    explicit frmOperator(QWidget* parent = nullptr);

    // Read by the print dispatcher; empty without a current row.
    Q_INVOKABLE QVariant GetOID() const override;
    Q_INVOKABLE QVariant GetOName() const override;
    Q_INVOKABLE QVariant GetOCon() const override;
    Q_INVOKABLE QVariant GetOLogName() const override;

    // The day number behind the registration date label.
    int regDay() const { return m_regDay; }

    static constexpr int kGridCount = 7;

protected:
    void MoveComplete(bool hasRow) override;
    void AddDefaults() override;
    void BeginEdit() override;
    void BeforeSave() override;
    void BeforeDelete() override;
    void LayoutGrids(const QSize& inner) override;

private:
    void buildControls();
    void buildGrids();
    void requireSupervisor() const;

    QLineEdit* Text1[12] = {};
    QPlainTextEdit* txtAddress = nullptr; // Text1(5): several lines
    QLabel* Label1[2] = {};
    QComboBox* Combo1 = nullptr;
    QTableView* grdDataGrid[kGridCount] = {};
    QLabel* lblGridCaption[kGridCount] = {};

    int m_regDay = 0;
    QString m_shownArea, m_shownNumber;
};
