#pragma once

#include "windows/RecordForm.h"

#include <QList>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

// What the hardware and software windows share: an item bought in units at a unit cost,
// with a category and a vendor picked from lookup lists, a date typed in three boxes, the
// purchase date set when the item is added, the total amount shown (never stored), the
// operator stamp, and a grid of the stations the item is installed on. Each window places
// its controls with the builders below and states its table in an Item.
class PurchaseItemForm : public RecordForm
{
    Q_OBJECT
public:
    struct Item
    {
        QString source;      // the window's name in its errors
        int lookupError = 0; // a lookup left empty
        QString lookupErrorText;
        QString typedDateColumn;  // the date typed in three boxes
        QString typedDateCaption; // how a message names it
        QString boughtDateColumn; // set once, at the save after Add
        QString addDaysOption;    // the typed date on Add is today plus this option's days
        QString installTable;     // the installations of the item, by its key
        QStringList installCaptions;
    };

    // The purchase day held for the shown row, or the day of the Add being made.
    int boughtDay() const { return m_boughtDay; }

protected:
    PurchaseItemForm(Definition definition, Item item, QWidget* parent);

    // Builders, in twips; each names its control as the window's control of that index.
    QLineEdit* textBox(int index, const QString& column, int maxLength, int left, int top,
                       int width);
    QComboBox* lookupList(int index, const QString& table, const QString& listColumn,
                          const QString& column, FieldBinder::Kind kind, int left, int top,
                          int width);
    void dateBoxes(int firstIndex, int left, int top);
    void unitBox(int index, const QString& column, int left, int top, int width);
    void unitCostBox(int currencyIndex, int index, const QString& column, int left, int top,
                     int width);
    void totalLabel(int currencyIndex, int index, int left, int top, int width);
    void boughtDateLabel(int index, int left, int top, int width);
    void keyLabel(int index, int left, int top, int width);
    void lastOperatorLabel(int index, int left, int top, int width);
    // The installations grid, with a caption bar when caption is not empty.
    void installGrid(const QString& caption, int left, int top, int width, int height);

    void MoveComplete(bool hasRow) override;
    void AddDefaults() override;
    void BeforeSave() override;
    void LayoutGrids(const QSize& inner) override;

private:
    void showTypedDate(const QVariant& dayNumber);
    void showTotal();

    Item m_item;
    QList<QComboBox*> m_lookups; // the first is the category
    QList<QLineEdit*> m_dateBoxes;
    QLineEdit* m_unit = nullptr;
    QLineEdit* m_cost = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_bought = nullptr;
    QLabel* m_lastOperator = nullptr;
    QTableView* m_grid = nullptr;
    QWidget* m_gridFrame = nullptr;
    int m_boughtDay = 0;
};
