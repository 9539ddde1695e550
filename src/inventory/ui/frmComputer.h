#pragma once

#include "windows/OperatorRights.h"
#include "windows/PrintSources.h"
#include "windows/RecordForm.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class StationBookingsModel;

// "Computer Details": the café's stations with their address, assembly date, status,
// hourly rates and remark; their hardware, software and bookings in three grids. Arriving
// at a station that is not connected marks it "Problem"; the supervisor sends free,
// restart and shut-down to the shown station.
class frmComputer : public RecordForm, public ComputerDetailsSource, public OperatorRights
{
    Q_OBJECT
    Q_INTERFACES(RecordCommands ComputerDetailsSource OperatorRights)
public:
    explicit frmComputer(QWidget* parent = nullptr);

    // The current station's number; 0 without a saved current row.
    Q_INVOKABLE int GetComNo() const override;
    // The assembly date held for the current row (a day number, 0 when it has none).
    int asDateSerial() const { return AsDateSerial; }
    // The station commands are the supervisor's.
    void applyOperatorRights() override;

public Q_SLOTS:
    // 0 "&Free", 1 "&Restart", 2 "&Shutdown".
    void Command1_Click(int index);

protected:
    void MoveComplete(bool hasRow) override;
    void AddDefaults() override;
    void BeforeSave() override;
    void LockFields(bool locked) override;
    void LayoutGrids(const QSize& inner) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void AfterRefresh() override { RefreshBookings(); }

private:
    void buildControls();
    void ClearIPBoxes();
    void showAsDate();
    void checkStatus();
    void showBookings();
    void RefreshBookings();

    QList<QLineEdit*> Text1; // 0-3 address, 5 Pay, 6 OPay (4 is the remark)
    QPlainTextEdit* m_remark = nullptr;
    QList<QLabel*> Label1; // 0 ComNo, 1 assembly date, 2 status, 3 last operator
    QList<QPushButton*> Command1;
    QList<QTableView*> grdDataGrid;
    QList<QWidget*> m_gridFrames;
    StationBookingsModel* m_bookings = nullptr;
    int AsDateSerial = 0;
    bool m_fieldsLocked = false; // browsing: the station commands may be sent
};
