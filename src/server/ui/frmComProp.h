#pragma once

#include "server/StationProperties.h"
#include "windows/RecordCommands.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

// One station's Computer columns and its running booking, read-only: a snapshot that
// nothing updates once filled. A new window opens for every request.
class frmComProp : public QWidget, public RecordCommands
{
    Q_OBJECT
    Q_INTERFACES(RecordCommands)
public:
    explicit frmComProp(QWidget* parent = nullptr);

    // Fills the twelve labels and the caption; a null value leaves its label at "<N/A>".
    void SetLblVal(const StationPropertyValues& values);

    QLabel* lblInfo(int index) const { return m_info[index]; }

    // The toolbar's Close; the other record commands do nothing here.
    void CloseRec() override;
    void AddRec() override {}
    void FindRec() override {}
    void EditRec() override {}
    void UpdateRec() override {}
    void DeleteRec() override {}
    void RefreshRec() override {}
    bool RecMoveToKey(const QVariant&) override { return false; }
    QString RecTable() const override { return {}; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QGroupBox* Frame1 = nullptr;
    QLabel* m_info[12] = {};
    QPushButton* cmdClose = nullptr;
};

// Opens a new properties window for a station as a child of the main window.
frmComProp* ShowComProp(const StationPropertyValues& values);
