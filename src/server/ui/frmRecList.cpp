/*
 * Shows the online and offline sessions from the Booking table in two grids. Each grid is backed
 * by its own Recordset, opened on a connection that the window opens for itself, and wrapped in a
 * SessionGridModel. The navigation buttons and keys move both rowsets together, and syncGrids
 * copies their positions into the grid selections. A click in a grid moves only that grid's
 * rowset. The status strip and the Done buttons follow the online rowset alone. Done, Done All,
 * cell edits and Delete go through the booking routines, and each of them ends by requerying both
 * rowsets. Only one list exists at a time, reached through ShowList.
 */
#include "server/ui/frmRecList.h"

#include "bookings/BookingStations.h"
#include "bookings/SessionList.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/RecordsetModel.h"
#include "operators/CurrentOperator.h"
#include "platform/HelpAgent.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "windows/LocalizeForm.h"
#include "windows/MainServices.h"
#include "windows/NavigationBar.h"
#include "windows/RunReported.h"
#include "windows/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The lists in their grids: waiting bookings' columns may be typed over by the supervisor;
// every change goes through the booking rules before it reaches the table.
class SessionGridModel : public RecordsetModel
{
public:
    using Editor = std::function<bool(int row, const QString& column, const QVariant& value)>;
    // The editor gets the model row, the rowset's field name and the typed value, and its result
    // is what setData reports.
    SessionGridModel(Recordset* rs, Editor editor, QObject* parent)
        : RecordsetModel(rs, parent), m_editor(std::move(editor))
    {
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = RecordsetModel::flags(index);
        // A cell becomes editable only for a supervisor and only when IsSessionColumnEditable
        // accepts its field. sourceColumn maps the shown column back to the rowset's column before
        // the field name is looked up.
        if (index.isValid() && IsSupervisor() && recordset() &&
            IsSessionColumnEditable(recordset()->fieldName(sourceColumn(index.column()))))
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Only EditRole writes reach the editor, and the value is never passed on to
        // RecordsetModel::setData, so the grid shows the change only once the window requeries.
        if (role != Qt::EditRole || !index.isValid() || !recordset())
            return false;
        return m_editor(index.row(), recordset()->fieldName(sourceColumn(index.column())), value);
    }

private:
    Editor m_editor;
};

namespace {
// The QPointer turns null once the window deletes itself on close, so ShowList then builds a new
// one.
QPointer<frmRecList> g_list;

const QString kDoneTip = QStringLiteral(
    "This is used for critical situation eg. power failure (only affect Online List).");

void say(const QString& text, const QString& title, const QString& animation)
{
    AgentSay(text, title, animation, false, false, false, true);
}
} // namespace

frmRecList::frmRecList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRecList"));
    setWindowTitle(QStringLiteral("Online & Offline List"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(TwipsSize(7020, 5000));
    resize(TwipsSize(7020, 5000));
    buildControls();
    LocalizeForm(this);
    // If opening fails, RunReported reports it, and the rowset pointers can stay null. The models,
    // the grid handlers and every button handler below check for a null rowset.
    runStep([this] {
        m_db = OpenDatabase();
        adoPrimaryRS =
            std::make_unique<Recordset>(*m_db, kOnlineSessionsSql, QVariantList{},
                                        QStringLiteral("Booking"), QStringLiteral("BookNo"));
        adoPrimaryRS2 =
            std::make_unique<Recordset>(*m_db, kOfflineSessionsSql, QVariantList{},
                                        QStringLiteral("Booking"), QStringLiteral("BookNo"));
        adoPrimaryRS->open();
        adoPrimaryRS2->open();
    });
    // editor(online) gives a closure tied to one grid, so editCell knows which rowset a row index
    // belongs to.
    auto editor = [this](bool online) {
        return [this, online](int row, const QString& column, const QVariant& value) {
            return editCell(online, row, column, value);
        };
    };
    m_online = new SessionGridModel(adoPrimaryRS.get(), editor(true), this);
    m_offline = new SessionGridModel(adoPrimaryRS2.get(), editor(false), this);
    for (SessionGridModel* m : {m_online, m_offline}) {
        const QStringList columns = {"BookNo", "ComNo",  "MemNo", "CustIC", "BDate",
                                     "BDur",   "BStart", "OLog",  "BEnd"};
        const QStringList captions = {"Booking ID",  "Computer ID",   "Membership ID",
                                      "Customer ID", "Booking Date",  "Booking Duration",
                                      "Time Start",  "Last Operator", "Time End"};
        for (int i = 0; i < columns.size(); ++i)
            m->setCaption(columns[i], captions[i]);
        // Pay, OPay and BDone stay in the rowsets but are hidden from both grids.
        for (const char* hidden : {"Pay", "OPay", "BDone"})
            m->hideColumn(QLatin1String(hidden));
    }
    grdDataGrid->setModel(m_online);
    grdDataGrid1->setModel(m_offline);
    for (QTableView* grid : {grdDataGrid, grdDataGrid1}) {
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, grid](const QModelIndex& current) {
                    // m_syncing stops this handler while syncGrids sets the selection itself;
                    // otherwise the rowsets would be moved back from their own echo.
                    if (m_syncing || !current.isValid())
                        return;
                    Recordset* rs = grid == grdDataGrid ? adoPrimaryRS.get() : adoPrimaryRS2.get();
                    // Model rows start at 0 and rowset positions at 1, so selecting row 4 moves
                    // that grid's rowset to position 5.
                    if (rs)
                        rs->setAbsolutePosition(current.row() + 1);
                    ShowRecordStatus();
                });
    }
    FormatGrids();
    syncGrids();
    // The filter is application-wide so that keys reach this window whichever of its widgets has
    // focus. It is removed both in closeEvent and in the destructor.
    qApp->installEventFilter(this);
}

frmRecList::~frmRecList()
{
    qApp->removeEventFilter(this);
    // The grids let go of the rows before the rowsets and the connection go.
    if (grdDataGrid)
        grdDataGrid->setModel(nullptr);
    if (grdDataGrid1)
        grdDataGrid1->setModel(nullptr);
    // The models hold raw pointers to the rowsets, so they are deleted before the rowsets are
    // reset.
    delete m_online;
    delete m_offline;
    adoPrimaryRS.reset();
    adoPrimaryRS2.reset();
    m_db.reset();
}

frmRecList* frmRecList::ShowList()
{
    // An existing list, hidden or minimized, is restored and brought to the front instead of a
    // second one being opened.
    if (g_list) {
        if (auto* sub = g_list->parentWidget())
            sub->showNormal();
        g_list->show();
        g_list->raise();
        g_list->activateWindow();
        return g_list;
    }
    g_list = new frmRecList;
    ShowChildWindow(g_list);
    return g_list;
}

void frmRecList::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Twips(120), Twips(120), Twips(120), 0);
    layout->setSpacing(Twips(60));
    auto grid = [this, layout](const char* name, const QString& caption) {
        auto* title = new QLabel(caption, this);
        title->setObjectName(QLatin1String(name) + QStringLiteral("Caption"));
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        auto* view = new QTableView(this);
        view->setObjectName(QLatin1String(name));
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        view->verticalHeader()->setDefaultSectionSize(Twips(270));
        layout->addWidget(title);
        // Both grids get stretch factor 1, so they share the height that is left equally.
        layout->addWidget(view, 1);
        return view;
    };
    grdDataGrid = grid("grdDataGrid", QStringLiteral("Online List"));
    // The gap between the lists is sized with the layout's own spacing of 60 twips subtracted.
    layout->addSpacing(Twips(200) - Twips(60));
    grdDataGrid1 = grid("grdDataGrid1", QStringLiteral("Offline List"));

    picButtons = new QWidget(this);
    picButtons->setObjectName(QStringLiteral("picButtons"));
    picButtons->setFixedHeight(Twips(300) + 8);
    auto* buttons = new QHBoxLayout(picButtons);
    buttons->setContentsMargins(0, 4, 0, 4);
    cmdDone = MakeBarButton(picButtons, "cmdDone", QStringLiteral("&Done"));
    cmdDoneAll = MakeBarButton(picButtons, "cmdDoneAll", QStringLiteral("Done &All"));
    cmdRefresh = MakeBarButton(picButtons, "cmdRefresh", QStringLiteral("&Refresh"));
    cmdClose = MakeBarButton(picButtons, "cmdClose", QStringLiteral("&Close"));
    cmdDone->setToolTip(kDoneTip);
    cmdDoneAll->setToolTip(kDoneTip);
    for (QPushButton* b : {cmdDone, cmdDoneAll, cmdRefresh, cmdClose})
        buttons->addWidget(b);
    layout->addWidget(picButtons);
    connect(cmdDone, &QPushButton::clicked, this, &frmRecList::cmdDone_Click);
    connect(cmdDoneAll, &QPushButton::clicked, this, &frmRecList::cmdDoneAll_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmRecList::cmdRefresh_Click);
    connect(cmdClose, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });

    picStatBox = new QWidget(this);
    picStatBox->setObjectName(QStringLiteral("picStatBox"));
    picStatBox->setFixedHeight(Twips(300) + 4);
    const NavigationBar nav = NavigationBar::build(picStatBox);
    lblStatus = nav.status;
    auto* strip = new QHBoxLayout(picStatBox);
    strip->setContentsMargins(0, 0, 0, 4);
    strip->setSpacing(0);
    strip->addWidget(nav.first);
    strip->addWidget(nav.previous);
    // Only the status label stretches, which keeps the first and previous buttons on the left and
    // the next and last buttons on the right.
    strip->addWidget(nav.status, 1);
    strip->addWidget(nav.next);
    strip->addWidget(nav.last);
    layout->addWidget(picStatBox);
    connect(nav.first, &QPushButton::clicked, this, &frmRecList::cmdFirst_Click);
    connect(nav.previous, &QPushButton::clicked, this, &frmRecList::cmdPrevious_Click);
    connect(nav.next, &QPushButton::clicked, this, &frmRecList::cmdNext_Click);
    connect(nav.last, &QPushButton::clicked, this, &frmRecList::cmdLast_Click);
}

void frmRecList::FormatGrids()
{
    // The eight named columns share the widest one's width.
    for (QTableView* grid : {grdDataGrid, grdDataGrid1}) {
        // A grid without a model is skipped.
        if (!grid->model())
            continue;
        grid->resizeColumnsToContents();
        int width = 0;
        // The min covers a model with fewer than eight columns. For example, columns fitted to 70,
        // 120 and 90 pixels all become 120.
        const int shared = std::min(8, grid->model()->columnCount());
        for (int c = 0; c < shared; ++c)
            width = std::max(width, grid->columnWidth(c));
        for (int c = 0; c < shared; ++c)
            grid->setColumnWidth(c, width);
    }
}

void frmRecList::syncGrids()
{
    // Set around the selection changes so that the grids' currentRowChanged handlers leave the
    // rowsets where they are.
    m_syncing = true;
    auto select = [](QTableView* grid, Recordset* rs) {
        if (!rs || !grid->model())
            return;
        const int pos = rs->absolutePosition();
        // A position of 0 or less selects nothing. Position 3 selects model row 2 and keeps the
        // current column, or column 0 when there is none.
        if (pos > 0)
            grid->setCurrentIndex(
                grid->model()->index(pos - 1, std::max(0, grid->currentIndex().column())));
        else
            grid->clearSelection();
    };
    select(grdDataGrid, adoPrimaryRS.get());
    select(grdDataGrid1, adoPrimaryRS2.get());
    m_syncing = false;
    ShowRecordStatus();
}

void frmRecList::ShowRecordStatus()
{
    // Only the online rowset drives the status text and the Done buttons; the offline list's
    // position never shows here.
    Recordset* rs = adoPrimaryRS.get();
    QString text;
    bool onRow = false;
    // An empty rowset reports None before its EOF or BOF flags are looked at.
    if (!rs || rs->recordCount() == 0)
        text = QStringLiteral("Record: None");
    else if (rs->eof())
        text = QStringLiteral("Record: End of File");
    else if (rs->bof())
        text = QStringLiteral("Record: Beginning of File");
    else {
        text = QStringLiteral("Record: %1").arg(rs->absolutePosition());
        onRow = true;
    }
    lblStatus->setText(text);
    // Done and Done All are enabled only while the online rowset rests on a row.
    cmdDone->setEnabled(onRow);
    cmdDoneAll->setEnabled(onRow);
}

bool frmRecList::runStep(const std::function<void()>& step)
{
    // RunReported's result is passed back, so callers can stop after a failed step.
    return RunReported(step);
}

void frmRecList::cmdRefresh_Click()
{
    runStep([this] {
        if (adoPrimaryRS) {
            // After a refresh both lists start again at their first row; earlier positions are not
            // kept.
            adoPrimaryRS->requery();
            adoPrimaryRS->moveFirst();
        }
        if (adoPrimaryRS2) {
            adoPrimaryRS2->requery();
            adoPrimaryRS2->moveFirst();
        }
    });
    // The columns are fitted to the new contents before the selections follow the rowsets.
    FormatGrids();
    syncGrids();
}

void frmRecList::cmdFirst_Click()
{
    runStep([this] {
        // Empty rowsets are skipped, so no move is tried on them.
        for (Recordset* rs : {adoPrimaryRS.get(), adoPrimaryRS2.get()})
            if (rs && rs->recordCount() > 0)
                rs->moveFirst();
    });
    syncGrids();
}

void frmRecList::cmdLast_Click()
{
    runStep([this] {
        for (Recordset* rs : {adoPrimaryRS.get(), adoPrimaryRS2.get()})
            if (rs && rs->recordCount() > 0)
                rs->moveLast();
    });
    syncGrids();
}

void frmRecList::cmdNext_Click()
{
    runStep([this] {
        for (Recordset* rs : {adoPrimaryRS.get(), adoPrimaryRS2.get()}) {
            // A rowset already at EOF is left alone. Stepping past the last row beeps and returns
            // to it. For example, with 3 rows at position 3, moveNext reaches EOF, the beep
            // sounds, and moveLast brings the rowset back to 3.
            if (!rs || rs->eof())
                continue;
            rs->moveNext();
            if (rs->eof() && rs->recordCount() > 0) {
                QApplication::beep();
                rs->moveLast();
            }
        }
    });
    syncGrids();
}

void frmRecList::cmdPrevious_Click()
{
    runStep([this] {
        for (Recordset* rs : {adoPrimaryRS.get(), adoPrimaryRS2.get()}) {
            // This mirrors Next: a step before the first row beeps and returns to the first row.
            if (!rs || rs->bof())
                continue;
            rs->movePrevious();
            if (rs->bof() && rs->recordCount() > 0) {
                QApplication::beep();
                rs->moveFirst();
            }
        }
    });
    syncGrids();
}

void frmRecList::cmdDone_Click()
{
    // A current online row is required; the offline list's selection plays no part.
    if (!adoPrimaryRS || adoPrimaryRS->bof() || adoPrimaryRS->eof())
        return;
    if (AskYesNo(QStringLiteral("You are trying to end up this transaction without locking the "
                                "remote computer. Is that all right?"),
                 QStringLiteral("Confirmation")) != Prompter::Yes)
        return;
    ForcedDone done;
    const bool ok = runStep([&] {
        BusyCursor busy(Qt::BusyCursor);
        BookingStations stations(*m_db);
        // The bookmark of the current online row identifies the booking that is ended.
        done = ForceDone(stations, *m_db, adoPrimaryRS->bookmark());
    });
    // When the step failed, RunReported has already reported it, so nothing is announced and the
    // list is not refreshed.
    if (!ok)
        return;
    if (done.ended)
        say(QStringLiteral("The transaction is forced to be done immediately."),
            QStringLiteral("Job Done"), QStringLiteral("Announce"));
    else
        AgentSay(done.message, QStringLiteral("Done Error"), QStringLiteral("Alert"), false, true,
                 true, true);
    // The list is requeried after success and after a refusal alike.
    cmdRefresh_Click();
}

void frmRecList::cmdDoneAll_Click()
{
    // Unlike Done, this needs no current row, only the online rowset.
    if (!adoPrimaryRS)
        return;
    if (AskYesNo(QStringLiteral("You are trying to end up all transaction(s) without locking the "
                                "remote computer(s). Is that all right?"),
                 QStringLiteral("Confirmation")) != Prompter::Yes)
        return;
    // The keys are taken first: ending one session must not change which rows are visited.
    QVariantList keys;
    // Keys are read by index, from 0 to recordCount() - 1, without moving the rowset.
    for (int i = 0; i < adoPrimaryRS->recordCount(); ++i)
        keys << adoPrimaryRS->keyAt(i);
    ForcedDoneAll all;
    const bool ok = runStep([&] {
        BusyCursor busy(Qt::BusyCursor);
        BookingStations stations(*m_db);
        std::unique_ptr<ProgressScope> progress;
        // Progress is shown only when there are keys. With none, ForceDoneAll is still called and
        // the callback does nothing.
        if (!keys.isEmpty())
            progress = std::make_unique<ProgressScope>(QStringLiteral("Updating"));
        all = ForceDoneAll(stations, *m_db, keys, [&](int percent) {
            if (progress)
                progress->set(percent);
        });
    });
    if (!ok)
        return;
    // On a partial result, for example 5 keys with all.ended = 3, the alert reads "3 of 5
    // transaction(s) were forced to be done. Not done:" followed by one line per problem.
    if (all.problems.isEmpty())
        say(QStringLiteral("All transaction(s) are forced to be done immediately."),
            QStringLiteral("Job Done"), QStringLiteral("Announce"));
    else
        AgentSay(QStringLiteral("%1 of %2 transaction(s) were forced to be done. Not done:\n")
                         .arg(all.ended)
                         .arg(keys.size()) +
                     all.problems.join(QLatin1Char('\n')),
                 QStringLiteral("Done Error"), QStringLiteral("Alert"), false, true, true, true);
    cmdRefresh_Click();
}

bool frmRecList::editCell(bool online, int row, const QString& column, const QVariant& value)
{
    Recordset* rs = online ? adoPrimaryRS.get() : adoPrimaryRS2.get();
    // A row outside the rowset is refused before any key is read.
    if (!rs || row < 0 || row >= rs->recordCount())
        return false;
    // The key comes from the edited row, which need not be the rowset's current position.
    const QVariant key = rs->keyAt(row);
    QString refusal;
    if (!runStep([&] { refusal = EditSessionCell(*m_db, key, column, value, CurrentOpCode); }))
        return false;
    // A non-empty refusal means the booking rules rejected the value. It is shown, and false tells
    // the view that the edit failed.
    if (!refusal.isEmpty()) {
        AgentSay(refusal, QStringLiteral("Update Error"), QStringLiteral("Alert"), false, true,
                 true, true);
        return false;
    }
    // Shown as stored after the model's edit finished.
    QMetaObject::invokeMethod(
        this, [this] { cmdRefresh_Click(); }, Qt::QueuedConnection);
    return true;
}

void frmRecList::DeleteCurrent(bool online)
{
    Recordset* rs = online ? adoPrimaryRS.get() : adoPrimaryRS2.get();
    if (!rs || rs->bof() || rs->eof())
        return;
    // For anyone who is not a supervisor, Delete is ignored without a message.
    if (!IsSupervisor())
        return;
    // The PromptDel registry value defaults to 1, which asks for confirmation; any other value
    // deletes without asking.
    if (GetRegNumber(kRegDatabase, QStringLiteral("PromptDel"), 1) == 1 &&
        AskYesNo(QStringLiteral("Are you sure to delete this record?"),
                 QStringLiteral("Delete Confirmation")) != Prompter::Yes)
        return;
    QString refusal;
    // The deleted row is the rowset's current one, which syncGrids and the grid handler keep in
    // line with the selection.
    const QVariant key = rs->bookmark();
    if (!runStep([&] { refusal = DeleteSession(*m_db, key, CurrentOpCode); }))
        return;
    if (!refusal.isEmpty())
        AgentSay(refusal, QStringLiteral("Delete Error"), QStringLiteral("Alert"), false, true,
                 true, true);
    cmdRefresh_Click();
}

bool frmRecList::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses that IsWindowKeyPress attributes to this window are handled; after close,
    // everything passes through.
    if (m_closed || !IsWindowKeyPress(this, watched, event))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // A cell being typed into keeps its keys.
    if (QApplication::focusWidget() && QApplication::focusWidget()->parentWidget() &&
        (QApplication::focusWidget()->parentWidget()->parentWidget() == grdDataGrid ||
         QApplication::focusWidget()->parentWidget()->parentWidget() == grdDataGrid1))
        return QWidget::eventFilter(watched, event);
    // The modifiers must be exactly Control, so Ctrl+Shift+Up counts as a plain Up and moves to
    // the previous row.
    const bool ctrlAlone = key->modifiers() == Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Escape:
        CloseChildWindow(this);
        return true;
    // PageDown and PageUp jump both lists to their last and first rows.
    case Qt::Key_PageDown:
        cmdLast_Click();
        return true;
    case Qt::Key_PageUp:
        cmdFirst_Click();
        return true;
    case Qt::Key_Up:
        ctrlAlone ? cmdFirst_Click() : cmdPrevious_Click();
        return true;
    case Qt::Key_Down:
        ctrlAlone ? cmdLast_Click() : cmdNext_Click();
        return true;
    case Qt::Key_Delete:
        // Delete acts only when the key went to one of the grids, and it uses that grid's rowset.
        // Elsewhere the key gets its normal handling.
        if (watched == grdDataGrid || watched == grdDataGrid1) {
            DeleteCurrent(watched == grdDataGrid);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmRecList::closeEvent(QCloseEvent* event)
{
    // From here on m_closed makes eventFilter pass every event through.
    m_closed = true;
    qApp->removeEventFilter(this);
    AgentRestPose();
    QWidget::closeEvent(event);
}
