#pragma once

#include "reporting/SearchCriteria.h"

#include <QString>
#include <QWidget>
#include <memory>

class Connection;
class SearchResult;
class QLabel;
class QPushButton;
class QTableView;

// "Find Result": every row of one searchable table that satisfies the search pane's
// criteria, in a grid that can be stepped through and refreshed, with Delete and Delete
// All. Each List of the pane opens a new one; it keeps its own connection and list.
class frmFindRes : public QWidget
{
    Q_OBJECT
public:
    explicit frmFindRes(QWidget* parent = nullptr);
    ~frmFindRes() override;

    // Set by the pane before Load: the table searched and its compiled criteria.
    QString tTableName;
    CompiledCriteria Criteria;

    // Opens the connection and the result; a failure is reported and leaves the window
    // empty with every button enabled.
    void Load();

    SearchResult* result() const { return m_result.get(); }
    QSize sizeHint() const override;

public Q_SLOTS:
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdDelete_Click();
    void cmdDeleteAll_Click();
    void cmdRefresh_Click();
    void cmdClose_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BindGrids();
    void UnbindGrids();
    void FormatGrids();
    void EqualizeColumns(int lastIndex);
    void ShowRecordStatus();
    void MoveComplete();
    bool run(const std::function<void()>& command);
    SearchResult& requireResult() const;
    std::function<QString(qint64)> deleteGuard();
    void Unload();

    QTableView* grdDataGrid = nullptr;
    QWidget* picButtons = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdDeleteAll = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdClose = nullptr;
    QWidget* picStatBox = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;

    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<SearchResult> m_result;
    QString m_openError;
    bool m_bound = false;
    bool m_unloaded = false;
};
