/*
 * Shared machinery for windows that record a purchased item, built on RecordForm. A window's
 * constructor calls the builders, which create each control in twips, bind it to a column through
 * binder() or register it with the form as a split box, currency label, lookup list or child grid.
 * RecordForm then calls MoveComplete on navigation, AddDefaults on Add, BeforeSave before writing
 * and LayoutGrids on resize. The typed date lives in three unbound boxes and becomes one
 * day-number column only in BeforeSave. m_boughtDay carries the purchase day from the Add or the
 * shown row to the save.
 */
#include "inventory/ui/PurchaseItemForm.h"

#include "inventory/InventoryEntry.h"
#include "inventory/ui/InventoryControls.h"

#include "data/Codecs.h"
#include "data/Options.h"
#include "data/Recordset.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "windows/EntryFilter.h"
#include "windows/Twips.h"
#include "windows/UserError.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace {
using K = EntryFilter::Keys;
using S = EntryFilter::Select;
using L = EntryFilter::Leave;

// A typed date that is no date is refused, so that it is never stored as day 0.
constexpr int kBadDateError = 612;

// The day number here is of the same kind that BeforeSave writes to the purchase-date column.
int today()
{
    return ToDayNumber(Clock::instance().now().date());
}
} // namespace

PurchaseItemForm::PurchaseItemForm(Definition definition, Item item, QWidget* parent)
    : RecordForm(std::move(definition), parent), m_item(std::move(item))
{
}

// A free-text box bound straight to its column, holding at most maxLength characters.
QLineEdit* PurchaseItemForm::textBox(int index, const QString& column, int maxLength, int left,
                                     int top, int width)
{
    QLineEdit* box = MakeTextBox(this, QStringLiteral("Text1_%1").arg(index), left, top, width);
    EntryFilter::apply(box, K::Any, S::Nothing, L::Nothing, maxLength);
    binder().bind(box, column);
    return box;
}

// Lists are kept in m_lookups in build order, so the first one built is the list AddDefaults sets
// to "Other"; BeforeSave requires every list to be non-empty.
QComboBox* PurchaseItemForm::lookupList(int index, const QString& table, const QString& listColumn,
                                        const QString& column, FieldBinder::Kind kind, int left,
                                        int top, int width)
{
    auto* list = new QComboBox(this);
    list->setObjectName(QStringLiteral("DataCombo1_%1").arg(index));
    list->setGeometry(TwipsRect(left, top, width, 315));
    EntryFilter::apply(list, K::None);
    addLookupList(list, table, listColumn);
    binder().bind(list, column, kind);
    m_lookups.append(list);
    return list;
}

// With left L: the day box is at L (375 wide), its dash at L+405, the month box at L+525, the
// second dash at L+930, and the four-digit year box at L+1050, ending at L+1665.
void PurchaseItemForm::dateBoxes(int firstIndex, int left, int top)
{
    const int widths[] = {375, 375, 615};
    const int lengths[] = {2, 2, 4};
    int x = left;
    for (int i = 0; i < 3; ++i) {
        QLineEdit* box =
            MakeTextBox(this, QStringLiteral("Text1_%1").arg(firstIndex + i), x, top, widths[i]);
        box->setAlignment(Qt::AlignCenter);
        EntryFilter::apply(box, K::Digits, S::Nothing, L::Nothing, lengths[i]);
        // These boxes are registered as split boxes, not bound: MoveComplete fills them through
        // showTypedDate, and BeforeSave joins them into one date.
        addSplitBox(box);
        m_dateBoxes.append(box);
        x += widths[i];
        if (i < 2) {
            QLabel* dash = MakeCaption(this, QStringLiteral("-"), x + 30, top + 15, 90);
            dash->setObjectName(QStringLiteral("Label3_%1").arg(i));
            x += 150;
        }
    }
}

// Four digits at most, and an emptied box falls back to zero; each edit recomputes the shown
// total.
void PurchaseItemForm::unitBox(int index, const QString& column, int left, int top, int width)
{
    m_unit = MakeTextBox(this, QStringLiteral("Text1_%1").arg(index), left, top, width);
    m_unit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EntryFilter::apply(m_unit, K::Digits, S::All, L::ZeroWhenEmpty, 4);
    binder().bind(m_unit, column, FieldBinder::Kind::Integer, 0);
    connect(m_unit, &QLineEdit::textChanged, this, &PurchaseItemForm::showTotal);
}

// The currency label takes the first 480 twips (450 wide plus a 30 gap) and the cost box the rest;
// for example, a width of 1935 leaves a 1455-twip box.
void PurchaseItemForm::unitCostBox(int currencyIndex, int index, const QString& column, int left,
                                   int top, int width)
{
    QLabel* currency = MakeCaption(this, QString(), left, top + 15, 450);
    currency->setObjectName(QStringLiteral("Label2_%1").arg(currencyIndex));
    addCurrencyLabel(currency);
    m_cost = MakeTextBox(this, QStringLiteral("Text1_%1").arg(index), left + 480, top, width - 480);
    m_cost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EntryFilter::apply(m_cost, K::Money, S::All, L::ZeroWhenEmpty, 9);
    binder().bind(m_cost, column, FieldBinder::Kind::Money, 0.0);
    connect(m_cost, &QLineEdit::textChanged, this, &PurchaseItemForm::showTotal);
}

// The total uses the same currency split but is never bound, so it is only shown: showTotal,
// MoveComplete and AddDefaults set its text.
void PurchaseItemForm::totalLabel(int currencyIndex, int index, int left, int top, int width)
{
    QLabel* currency = MakeCaption(this, QString(), left, top, 450);
    currency->setObjectName(QStringLiteral("Label2_%1").arg(currencyIndex));
    addCurrencyLabel(currency);
    m_total =
        MakeValueLabel(this, QStringLiteral("Label1_%1").arg(index), left + 480, top, width - 480);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The label is unbound; its text always comes from m_boughtDay, in MoveComplete or AddDefaults.
void PurchaseItemForm::boughtDateLabel(int index, int left, int top, int width)
{
    m_bought = MakeValueLabel(this, QStringLiteral("Label1_%1").arg(index), left, top, width);
}

void PurchaseItemForm::keyLabel(int index, int left, int top, int width)
{
    binder().bind(MakeValueLabel(this, QStringLiteral("Label1_%1").arg(index), left, top, width),
                  definition().keyColumn, FieldBinder::Kind::Integer);
}

// The label is kept as well as bound, so that AddDefaults and BeforeSave can stamp the current
// operator's code into it.
void PurchaseItemForm::lastOperatorLabel(int index, int left, int top, int width)
{
    m_lastOperator = MakeValueLabel(this, QStringLiteral("Label1_%1").arg(index), left, top, width);
    binder().bind(m_lastOperator, QStringLiteral("OLog"), FieldBinder::Kind::Integer);
}

// Without a caption, the bare view serves as its own frame, so LayoutGrids always resizes
// m_gridFrame.
void PurchaseItemForm::installGrid(const QString& caption, int left, int top, int width, int height)
{
    if (caption.isEmpty()) {
        m_grid = new QTableView(this);
        m_grid->setObjectName(QStringLiteral("grdDataGrid"));
        m_grid->verticalHeader()->hide();
        m_gridFrame = m_grid;
    } else {
        m_gridFrame = MakeCaptionedGrid(this, QStringLiteral("grdDataGrid"), caption, &m_grid);
    }
    m_gridFrame->setGeometry(TwipsRect(left, top, width, height));
    const QString key = definition().keyColumn;
    // Installations of one station are listed in the order they were recorded.
    addChildGrid(m_grid,
                 QStringLiteral("SELECT ComNo,%1,IDate,OLog FROM %2 WHERE %1=?1 ORDER BY "
                                "ComNo,rowid")
                     .arg(key, m_item.installTable),
                 key, m_item.installCaptions);
}

// The grid keeps its top and stretches to the inner width less the margin from the definition. Its
// height runs down to the button and status bars, with a 30-twip gap. Both sizes are clamped at 0
// for very small windows.
void PurchaseItemForm::LayoutGrids(const QSize& inner)
{
    if (!m_gridFrame)
        return;
    const int top = m_gridFrame->y();
    const int width = inner.width() - Twips(definition().gridMarginTwips);
    const int height =
        inner.height() - top - Twips(30) - picButtons->height() - picStatBox->height();
    m_gridFrame->resize(std::max(width, 0), std::max(height, 0));
}

// A null or invalid value gives three empty texts; parts.value(i) also yields an empty text for
// any index beyond the list.
void PurchaseItemForm::showTypedDate(const QVariant& dayNumber)
{
    const QStringList parts = dayNumber.isNull() || !dayNumber.isValid()
                                  ? QStringList{{}, {}, {}}
                                  : DateBoxTexts(dayNumber.toInt());
    for (int i = 0; i < m_dateBoxes.size(); ++i)
        m_dateBoxes[i]->setText(parts.value(i));
}

// textChanged can fire while the window is still being built, before all three controls exist.
// When TotalAmountText gives no value, the label keeps its previous text.
void PurchaseItemForm::showTotal()
{
    if (!m_unit || !m_cost || !m_total)
        return;
    if (const auto total = TotalAmountText(m_unit->text(), m_cost->text()))
        m_total->setText(*total);
}

// With no row, no recordset, or while Adding, only the purchase day is reset here. The total is
// cleared only when there is no row, so while Adding it is left as it is.
void PurchaseItemForm::MoveComplete(bool hasRow)
{
    Recordset* rs = primaryRecordset();
    if (!hasRow || !rs || state() == State::Adding) {
        // Split boxes and bound controls are emptied by the form; the rest here.
        m_bought->clear();
        m_boughtDay = 0;
        if (!hasRow)
            m_total->clear();
        return;
    }
    showTypedDate(rs->value(m_item.typedDateColumn));
    // A row without units or cost shows no figure of the row before.
    m_total->setText(TotalAmountText(m_unit->text(), m_cost->text()).value_or(QString()));
    const QVariant bought = rs->value(m_item.boughtDateColumn);
    // m_boughtDay mirrors the stored day, with 0 standing for none.
    m_boughtDay = bought.isNull() ? 0 : bought.toInt();
    m_bought->setText(bought.isNull() ? QString() : FormatDayNumber(m_boughtDay));
}

// The typed date starts at today plus the option's days: with today as day N and an option of 30,
// the boxes show day N+30. With no option named, it is today.
void PurchaseItemForm::AddDefaults()
{
    m_boughtDay = today();
    int typedDay = m_boughtDay;
    if (!m_item.addDaysOption.isEmpty())
        typedDay += GetOptionInt(m_item.addDaysOption);
    m_bought->setText(FormatDayNumber(m_boughtDay));
    m_total->setText(QStringLiteral("0.00"));
    m_lastOperator->setText(QString::number(CurrentOpCode));
    m_unit->setText(QStringLiteral("0"));
    m_cost->setText(QStringLiteral("0.00"));
    showTypedDate(typedDay);
    FieldBinder::setText(m_lookups.value(0), QStringLiteral("Other"));
    for (int i = 1; i < m_lookups.size(); ++i)
        FieldBinder::setText(m_lookups[i], QString());
}

// Steps run in order: lookups are checked, then the date is parsed, then values are written, so a
// refused save changes nothing. The operator stamp is set last, only after every check has passed.
void PurchaseItemForm::BeforeSave()
{
    Recordset& rs = requireRecordset();
    for (QComboBox* list : m_lookups)
        if (list->currentText().isEmpty())
            throw UserError(m_item.lookupError, m_item.lookupErrorText, m_item.source);

    const TypedDate typed =
        ReadTypedDate(m_dateBoxes[0]->text(), m_dateBoxes[1]->text(), m_dateBoxes[2]->text());
    if (typed.kind == TypedDate::Kind::Invalid)
        throw UserError(kBadDateError,
                        QStringLiteral("The %1 %2-%3-%4 is not a date. Type the day, the month "
                                       "and a year of four digits.")
                            .arg(m_item.typedDateCaption, m_dateBoxes[0]->text(),
                                 m_dateBoxes[1]->text(), m_dateBoxes[2]->text()),
                        m_item.source);
    // Any kind other than Valid or Invalid, such as all boxes left empty, stores a null date.
    const QVariant date =
        typed.kind == TypedDate::Kind::Valid ? QVariant(typed.dayNumber) : QVariant();
    const QVariant stored = rs.value(m_item.typedDateColumn);
    // The column is written only when nullness differs or both hold different days, so an
    // unchanged date is never rewritten.
    if (date.isNull() != stored.isNull() || (!date.isNull() && date.toInt() != stored.toInt()))
        rs.setValue(m_item.typedDateColumn, date);

    // The purchase day is the day of the Add, written with the new row and never after:
    // a day held for one row never reaches another.
    if (state() == State::Adding)
        rs.setValue(m_item.boughtDateColumn, m_boughtDay);

    m_lastOperator->setText(QString::number(CurrentOpCode));
}
