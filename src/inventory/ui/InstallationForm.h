#pragma once

#include "windows/RecordForm.h"

class QComboBox;
class QLabel;

// What the hardware and software installation windows share: one row per item installed on
// a station, the station and the item picked from lists, the install date set at the Add
// and the operator stamp. The tables have no key of their own; a row is changed and
// deleted by its hidden row identity, so of two alike rows exactly the shown one is.
class InstallationForm : public RecordForm
{
    Q_OBJECT
public:
    // The install date held for the shown row, or the day of the Add being made.
    int installDay() const { return m_installDay; }

protected:
    struct Item
    {
        QString name;        // "frmComHw"
        QString caption;     // "Hardware Installation"
        QString table;       // "CompHard"
        QString itemColumn;  // "HardNo"
        QString itemCaption; // "Hardware ID:"
        QString itemTable;   // "Hardware", whose keys the item list offers
        int widthTwips = 0;
        int error = 0;
        QString errorText;
    };

    InstallationForm(const Item& item, QWidget* parent);

    void MoveComplete(bool hasRow) override;
    void AddDefaults() override;
    void BeforeSave() override;

private:
    static Definition definitionOf(const Item& item);

    Item m_item;
    QComboBox* DataCombo1[2] = {};
    QLabel* Label1[2] = {};
    int m_installDay = 0;
};
