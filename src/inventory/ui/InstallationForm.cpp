/*
 * Builds the shared installation record window from an Item description: the record definition,
 * captions, lookup lists for station and item, and two value labels. The date label is filled by
 * hand from IDate rather than bound; m_installDay carries the date from MoveComplete or
 * AddDefaults into BeforeSave, which writes it only for a new row.
 */
#include "inventory/ui/InstallationForm.h"

#include "inventory/ui/InventoryControls.h"

#include "data/Codecs.h"
#include "data/Recordset.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "windows/EntryFilter.h"
#include "windows/Twips.h"
#include "windows/UserError.h"

#include <QComboBox>
#include <QLabel>

RecordForm::Definition InstallationForm::definitionOf(const Item& item)
{
    Definition d;
    d.name = item.name;
    d.caption = item.caption;
    d.table = item.table;
    d.keyColumn = QStringLiteral("rowid");
    // The rows of one station in the order they were recorded, as the search pane walks them.
    d.select = QStringLiteral("SELECT rowid,ComNo,%1,IDate,OLog FROM %2 ORDER BY ComNo,rowid")
                   .arg(item.itemColumn, item.table);
    // Width comes from the item; the height is fixed at 3060 twips.
    d.minimumTwips = QSize(item.widthTwips, 3060);
    d.gridMarginTwips = 0;
    return d;
}

InstallationForm::InstallationForm(const Item& item, QWidget* parent)
    : RecordForm(definitionOf(item), parent), m_item(item)
{
    const QString captions[] = {QStringLiteral("Computer ID:"), m_item.itemCaption,
                                QStringLiteral("Install Date:"), QStringLiteral("Last Operator:")};
    // Row tops in twips; the lists sit 45 twips above their captions' tops, and the two labels
    // take rows 2 and 3.
    const int tops[] = {270, 660, 1050, 1440};
    for (int i = 0; i < 4; ++i)
        MakeCaption(this, captions[i], 375, tops[i], 1455)
            ->setObjectName(QStringLiteral("lblLabels_%1").arg(i));

    // Each pair is a lookup table and the column it fills: stations from Computer.ComNo, items
    // from the Item's table and column.
    const QString lists[][2] = {{QStringLiteral("Computer"), QStringLiteral("ComNo")},
                                {m_item.itemTable, m_item.itemColumn}};
    for (int i = 0; i < 2; ++i) {
        auto* list = new QComboBox(this);
        list->setObjectName(QStringLiteral("DataCombo1_%1").arg(i));
        list->setGeometry(TwipsRect(1950, tops[i] - 45, 1935, 315));
        EntryFilter::apply(list, EntryFilter::Keys::None);
        addLookupList(list, lists[i][0], lists[i][1]);
        // Each list is bound as an integer to the same column name it looks up, so the chosen key
        // is what gets saved.
        binder().bind(list, lists[i][1], FieldBinder::Kind::Integer);
        DataCombo1[i] = list;
    }
    Label1[0] = MakeValueLabel(this, QStringLiteral("Label1_0"), 1950, tops[2], 1935);
    Label1[1] = MakeValueLabel(this, QStringLiteral("Label1_1"), 1950, tops[3], 1935);
    // Only the operator label is bound; the date label is written by MoveComplete and AddDefaults.
    binder().bind(Label1[1], QStringLiteral("OLog"), FieldBinder::Kind::Integer);
    Load();
}

void InstallationForm::MoveComplete(bool hasRow)
{
    Recordset* rs = primaryRecordset();
    // With no row, no recordset or an Add in progress, the held date is 0 and its label is blank.
    if (!hasRow || !rs || state() == State::Adding) {
        m_installDay = 0;
        Label1[0]->clear();
        return;
    }
    const QVariant day = rs->value(QStringLiteral("IDate"));
    // A null IDate is held as 0 and shown blank instead of formatted.
    m_installDay = day.isNull() ? 0 : day.toInt();
    Label1[0]->setText(day.isNull() ? QString() : FormatDayNumber(m_installDay));
}

void InstallationForm::AddDefaults()
{
    m_installDay = ToDayNumber(Clock::instance().now().date());
    Label1[0]->setText(FormatDayNumber(m_installDay));
    Label1[1]->setText(QString::number(CurrentOpCode));
    // Both lists start blank, so BeforeSave refuses the new row until each has a pick.
    for (QComboBox* list : DataCombo1)
        FieldBinder::setText(list, QString());
}

void InstallationForm::BeforeSave()
{
    // An empty pick throws UserError with the Item's error number and text, which stops the save.
    for (QComboBox* list : DataCombo1)
        if (list->currentText().isEmpty())
            throw UserError(m_item.error, m_item.errorText, m_item.name);
    // The operator stamp is refreshed on every save, edits included.
    Label1[1]->setText(QString::number(CurrentOpCode));
    // The install date is the day of the Add, written with the new row only.
    if (state() == State::Adding)
        requireRecordset().setValue(QStringLiteral("IDate"), m_installDay);
}
