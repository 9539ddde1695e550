#pragma once

#include "windows/RecordForm.h"

#include <memory>

class OperatorLogModel;
class QPushButton;
class QTableView;

// "Log History": the operator log, one row per working session at the counter. The grid is
// both the list and the editor: a row is added or corrected by typing into it, one row is
// deleted, or the whole log emptied but for the current session's open row. One window
// only; the supervisor's.
class frmULog : public RecordForm
{
    Q_OBJECT
public:
    explicit frmULog(QWidget* parent = nullptr);
    ~frmULog() override;

    // The Extra menu's command: brings the one window to the front, or opens it.
    static void ShowInstance();
    static frmULog* instance();

    void DeleteRec() override;
    OperatorLogModel* model() const { return m_model.get(); }

    QTableView* grdDataGrid = nullptr;
    QPushButton* cmdEmpty = nullptr;

public Q_SLOTS:
    void cmdEmpty_Click();
    void deleteRow();

protected:
    void MoveComplete(bool hasRow) override;
    void AddDefaults() override;
    void BeginEdit() override;
    QString EditStatusText() const override { return QStringLiteral("Edit record"); }
    void BeforeSave() override;
    void BeforeDelete() override;
    void AfterSave() override;
    void LayoutGrids(const QSize& inner) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void requireSupervisor() const;
    void syncGrid();

    std::unique_ptr<OperatorLogModel> m_model;
    bool m_syncing = false;
};
