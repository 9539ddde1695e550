#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class Connection;
class QLabel;
class QPushButton;
class QTableView;
class Recordset;
class SessionGridModel;

// "Online & Offline List": the bookings not charged yet, the running sessions above and
// the waiting ones below. Done and Done All end running sessions at the counter when a
// station cannot end them itself (a power failure), charging them as a logout would. The
// supervisor may change waiting bookings and delete bookings that do not run.
class frmRecList : public QWidget
{
    Q_OBJECT
public:
    explicit frmRecList(QWidget* parent = nullptr);
    ~frmRecList() override;

    // The one list window: shown, or brought forward without reading the lists again.
    static frmRecList* ShowList();

    void cmdDone_Click();
    void cmdDoneAll_Click();
    void cmdRefresh_Click();
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    // Deletes the online (or offline) list's current booking, asking first.
    void DeleteCurrent(bool online);

    Recordset* onlineRows() const { return adoPrimaryRS.get(); }
    Recordset* offlineRows() const { return adoPrimaryRS2.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void FormatGrids();
    void ShowRecordStatus();
    void syncGrids();
    // Runs a step that reports its failure as "Error Result"; false when it failed.
    bool runStep(const std::function<void()>& step);
    bool editCell(bool online, int row, const QString& column, const QVariant& value);

    std::unique_ptr<Connection> m_db;
    std::unique_ptr<Recordset> adoPrimaryRS;
    std::unique_ptr<Recordset> adoPrimaryRS2;
    SessionGridModel* m_online = nullptr;
    SessionGridModel* m_offline = nullptr;
    QTableView* grdDataGrid = nullptr;
    QTableView* grdDataGrid1 = nullptr;
    QWidget* picButtons = nullptr;
    QWidget* picStatBox = nullptr;
    QPushButton* cmdDone = nullptr;
    QPushButton* cmdDoneAll = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* lblStatus = nullptr;
    bool m_syncing = false;
    bool m_closed = false;
};
