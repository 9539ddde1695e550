/*
 * A record window over the OpLog table, of which only one instance is kept. It shows every row in
 * an OperatorLogModel grid that reads the form's primary recordset. syncGrid keeps the grid's
 * selection on the recordset's current row, and m_syncing stops the selection handler from
 * reacting to that. Adding and editing happen in the grid: AddDefaults and BeginEdit give the
 * model an edit row, and AfterSave or a return to browsing clears it. Editing, saving, deleting
 * and Empty All all require the supervisor. Empty All deletes every row except the current
 * session's, with progress shown.
 */
#include "operators/ui/frmULog.h"

#include "data/DbError.h"
#include "data/Recordset.h"
#include "operators/CurrentOperator.h"
#include "operators/OperatorLogModel.h"
#include "operators/OperatorLogRows.h"
#include "platform/HelpAgent.h"
#include "platform/Progress.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "windows/MainServices.h"
#include "windows/NavigationBar.h"
#include "windows/Twips.h"
#include "windows/UserError.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace {
// The QPointer goes null when the window is destroyed, so ShowInstance then builds a new one.
QPointer<frmULog> g_instance;

RecordForm::Definition logDefinition()
{
    RecordForm::Definition d;
    d.name = QStringLiteral("frmULog");
    d.caption = QStringLiteral("Log History");
    d.table = QStringLiteral("OpLog");
    d.keyColumn = QStringLiteral("rowid");
    // The search pane numbers the log's rows in this same order.
    d.select = QStringLiteral("SELECT rowid,OCode,LoginDate,LoginTime,LogoutDate,LogoutTime FROM "
                              "OpLog ORDER BY OCode,LoginDate,LoginTime,LogoutDate,LogoutTime");
    d.minimumTwips = QSize(7260, 4650);
    d.buttonLeftsTwips = {59, 1245, 2429, 4799, 5985};
    d.usesToolbar = false;
    d.closeIsDefault = false;
    return d;
}

void jobDone(const QString& text)
{
    AgentSay(text, QStringLiteral("Job Done"), QStringLiteral("Announce"), false, false, false,
             true);
}
} // namespace

frmULog::frmULog(QWidget* parent) : RecordForm(logDefinition(), parent)
{
    g_instance = this;
    cmdEmpty = MakeBarButton(picButtons, "cmdEmpty", QStringLiteral("E&mpty All"));
    connect(cmdEmpty, &QPushButton::clicked, this, &frmULog::cmdEmpty_Click);
    // Delete says what it did.
    disconnect(cmdDelete, nullptr, this, nullptr);
    connect(cmdDelete, &QPushButton::clicked, this, &frmULog::deleteRow);

    grdDataGrid = new QTableView(this);
    grdDataGrid->setObjectName(QStringLiteral("grdDataGrid"));
    grdDataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDataGrid->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    grdDataGrid->verticalHeader()->setDefaultSectionSize(grdDataGrid->fontMetrics().height() + 6);
    m_model = std::make_unique<OperatorLogModel>();
    grdDataGrid->setModel(m_model.get());
    connect(m_model.get(), &OperatorLogModel::entryRefused, this,
            [](const QString& why) { ShowErrorResult(why); });
    // A click on a row moves there while browsing.
    connect(grdDataGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                // Grid row 0 is record 1. When the form is not browsing or the move fails, the
                // selection snaps back to the recordset's row.
                if (m_syncing || !now.isValid())
                    return;
                if (state() != State::Browsing || !RecMoveTo(now.row() + 1))
                    syncGrid();
            });
    Load();
    // The model gets the recordset only after Load has run.
    m_model->setRecordset(primaryRecordset());
    syncGrid();
    grdDataGrid->resizeColumnsToContents();
}

frmULog::~frmULog()
{
    // Members are destroyed before the base widget deletes its child grid, so the grid would
    // otherwise keep a pointer to the destroyed model.
    grdDataGrid->setModel(nullptr);
}

frmULog* frmULog::instance()
{
    return g_instance.data();
}

void frmULog::ShowInstance()
{
    if (frmULog* w = g_instance.data()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
            if (QMdiArea* area = sub->mdiArea())
                area->setActiveSubWindow(sub);
        } else {
            w->show();
            w->raise();
            w->activateWindow();
        }
        return;
    }
    ShowChildWindow(new frmULog);
}

void frmULog::requireSupervisor() const
{
    if (!IsSupervisor())
        throw UserError(607, QStringLiteral("Only the supervisor can change the log."),
                        objectName());
}

void frmULog::syncGrid()
{
    if (!grdDataGrid || !m_model)
        return;
    m_syncing = true;
    Recordset* rs = primaryRecordset();
    // While adding, the new row follows the last one: with 10 records it is grid row 10. Otherwise
    // the 1-based position is used, so position 3 is row 2. At BOF or EOF, or when the row lies
    // beyond the model, the selection is cleared.
    int row = -1;
    if (rs && state() == State::Adding)
        row = rs->recordCount();
    else if (rs && !rs->bof() && !rs->eof())
        row = rs->absolutePosition() - 1;
    if (row >= 0 && row < m_model->rowCount()) {
        // The grid's current column is kept, or column 0 when there is none.
        const QModelIndex index = m_model->index(row, grdDataGrid->currentIndex().column() < 0
                                                          ? 0
                                                          : grdDataGrid->currentIndex().column());
        grdDataGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
        grdDataGrid->scrollTo(index);
    } else {
        grdDataGrid->selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void frmULog::MoveComplete(bool hasRow)
{
    const bool browsing = state() == State::Browsing;
    // Once the form is back to browsing, a leftover edit row from adding or editing is cleared.
    if (browsing && m_model && m_model->editRow() != -1)
        m_model->setEditRow(-1);
    // Empty All shows only while browsing and works only when a row exists.
    cmdEmpty->setVisible(browsing);
    cmdEmpty->setEnabled(hasRow);
    cmdDelete->setEnabled(hasRow);
    syncGrid();
}

void frmULog::AddDefaults()
{
    // The new row stands after the last; the user types its values into the grid.
    m_model->setEditRow(primaryRecordset()->recordCount());
    syncGrid();
    grdDataGrid->setFocus();
}

void frmULog::BeginEdit()
{
    // The check comes before rs.edit, so a refused user never puts the record into edit.
    requireSupervisor();
    Recordset& rs = requireRecordset();
    rs.edit();
    m_model->setEditRow(rs.absolutePosition() - 1);
    cmdEmpty->hide();
    syncGrid();
    grdDataGrid->setFocus();
}

void frmULog::BeforeSave()
{
    requireSupervisor();
    // A value still in the grid's editor is taken first.
    if (QWidget* focus = QApplication::focusWidget();
        focus && grdDataGrid->viewport()->isAncestorOf(focus))
        focus->clearFocus();
    Recordset& rs = requireRecordset();
    // Only the user ID and the login date are required; the logout columns may stay empty.
    if (rs.value(QStringLiteral("OCode")).isNull() ||
        rs.value(QStringLiteral("LoginDate")).isNull())
        throw UserError(608, QStringLiteral("Type the user ID and the login date of the row."),
                        objectName());
}

void frmULog::AfterSave()
{
    m_model->setEditRow(-1);
    syncGrid();
}

void frmULog::BeforeDelete()
{
    requireSupervisor();
}

void frmULog::DeleteRec()
{
    deleteRow();
}

void frmULog::deleteRow()
{
    Recordset* rs = primaryRecordset();
    // Comparing the counts means the announcement comes only when a row actually left, so not
    // after a declined prompt or a failure.
    const int before = rs ? rs->recordCount() : 0;
    cmdDelete_Click();
    if (rs && rs->recordCount() < before)
        jobDone(QStringLiteral("The log has been deleted."));
}

void frmULog::cmdEmpty_Click()
{
    if (state() != State::Browsing)
        return;
    // PromptDel defaults to 1, and any other value skips the question.
    if (GetRegNumber(kRegDatabase, QStringLiteral("PromptDel"), 1) == 1 &&
        AskYesNo(QStringLiteral("Are you sure to delete all record(s)?"),
                 QStringLiteral("Delete Confirmation")) == Prompter::No)
        return;
    // The refresh below runs either way, but the announcement depends on runCommand's result.
    const bool emptied = runCommand([this] {
        requireSupervisor();
        requireRecordset();
        ProgressScope progress(QStringLiteral("Deleting"));
        // One transaction; the current session's open row stays.
        OperatorLogRows::DeleteAllButSession(*connection(),
                                             [&progress](int percent) { progress.set(percent); });
        progress.finish();
    });
    cmdRefresh_Click();
    if (emptied)
        jobDone(QStringLiteral("All log(s) have been deleted."));
}

void frmULog::LayoutGrids(const QSize& inner)
{
    if (!grdDataGrid)
        return;
    // The grid fills the width, and its height is clamped at 0 once the button bar, the status box
    // and 30 twips leave no room.
    grdDataGrid->setGeometry(
        0, 0, inner.width(),
        std::max(inner.height() - Twips(30) - picButtons->height() - picStatBox->height(), 0));
}

void frmULog::resizeEvent(QResizeEvent* event)
{
    RecordForm::resizeEvent(event);
    // This runs after the base resize and places Empty All at 3614 twips, between the bar buttons
    // at 2429 and 4799: it ends at 4709, clear of the button at 4799.
    cmdEmpty->setGeometry(QRect(QPoint(Twips(3614), 0), TwipsSize(1095, 300)));
}
