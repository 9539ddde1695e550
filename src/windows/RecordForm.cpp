#include "windows/RecordForm.h"
#include "windows/RunReported.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/Recordset.h"
#include "data/RecordsetModel.h"
#include "operators/TableRights.h"
#include "platform/HelpAgent.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/WindowRegistry.h"
#include "windows/EntryFilter.h"
#include "windows/GridColumns.h"
#include "windows/LocalizeForm.h"
#include "windows/LookupModel.h"
#include "windows/MainServices.h"
#include "windows/NavigationBar.h"
#include "windows/PrintSources.h"
#include "windows/SearchTarget.h"
#include "windows/Twips.h"
#include "windows/UserError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <utility>

struct RecordForm::ChildGrid
{
    QPointer<QTableView> view;
    QString select;
    QString parentColumn;
    QStringList captions;
    QString keyColumn;
    std::unique_ptr<Recordset> rs;
    std::unique_ptr<RecordsetModel> model;
};

struct RecordForm::LookupList
{
    QPointer<QComboBox> box;
    LookupModel* model = nullptr; // the box's own
    QString unknownText;          // typed lists: the refusal of a number not in the table
};

namespace {
// Refresh finds a row this near the end again from the end, without waiting for the rows to
// be counted (reading this many keys costs about what counting a large table does).
constexpr int kEndReach = 20000;

const QString kNoCurrentRecord = QStringLiteral(
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
    "requires a current record.");

// Follows the main window's child windows so that the window losing the focus switches
// the toolbar off before the one gaining it switches it on, whatever their order.
class ActiveTracker : public QObject
{
public:
    static ActiveTracker& instance()
    {
        static ActiveTracker* t = new ActiveTracker;
        return *t;
    }
    void attach(QMdiArea* area)
    {
        if (!area || m_area == area)
            return;
        if (m_area)
            disconnect(m_area, nullptr, this, nullptr);
        m_area = area;
        connect(area, &QMdiArea::subWindowActivated, this, &ActiveTracker::onActivated);
    }
    QMdiArea* area() const { return m_area; }
    RecordForm* active() const { return m_active; }
    void forget(RecordForm* form)
    {
        if (m_active == form)
            m_active = nullptr;
    }

private:
    void onActivated(QMdiSubWindow* sub)
    {
        // Null: the main window itself lost the focus; its active child stays active.
        if (!sub)
            return;
        RecordForm* next = qobject_cast<RecordForm*>(sub->widget());
        if (next == m_active)
            return;
        QPointer<RecordForm> previous = m_active;
        m_active = next;
        if (previous)
            previous->Deactivate();
        if (next)
            next->Activate();
    }
    QPointer<QMdiArea> m_area;
    QPointer<RecordForm> m_active;
};
} // namespace

RecordForm::RecordForm(Definition definition, QWidget* parent)
    : QWidget(parent), m_def(std::move(definition))
{
    setObjectName(m_def.name);
    setWindowTitle(m_def.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    buildBars();
}

RecordForm::~RecordForm()
{
    ActiveTracker::instance().forget(this);
    WindowRegistry::remove(this);
}

void RecordForm::buildBars()
{
    picStatBox = new QWidget(this);
    picStatBox->setObjectName(QStringLiteral("picStatBox"));
    picButtons = new QWidget(this);
    picButtons->setObjectName(QStringLiteral("picButtons"));

    cmdAdd = MakeBarButton(picButtons, "cmdAdd", QStringLiteral("&Add"));
    cmdUpdate = MakeBarButton(picButtons, "cmdUpdate", QStringLiteral("&Update"));
    cmdEdit = MakeBarButton(picButtons, "cmdEdit", QStringLiteral("&Edit"));
    cmdCancel = MakeBarButton(picButtons, "cmdCancel", QStringLiteral("&Cancel"));
    cmdDelete = MakeBarButton(picButtons, "cmdDelete", QStringLiteral("&Delete"));
    cmdRefresh = MakeBarButton(picButtons, "cmdRefresh", QStringLiteral("&Refresh"));
    cmdClose = MakeBarButton(picButtons, "cmdClose", QStringLiteral("&Close"));
    cmdUpdate->hide();
    cmdCancel->hide();

    const NavigationBar nav = NavigationBar::build(picStatBox);
    cmdFirst = nav.first;
    cmdPrevious = nav.previous;
    cmdNext = nav.next;
    cmdLast = nav.last;
    lblStatus = nav.status;

    connect(cmdAdd, &QPushButton::clicked, this, &RecordForm::cmdAdd_Click);
    connect(cmdUpdate, &QPushButton::clicked, this, &RecordForm::cmdUpdate_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &RecordForm::cmdEdit_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &RecordForm::cmdDelete_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &RecordForm::cmdRefresh_Click);
    connect(cmdClose, &QPushButton::clicked, this, &RecordForm::cmdClose_Click);
    connect(cmdFirst, &QPushButton::clicked, this, &RecordForm::cmdFirst_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &RecordForm::cmdPrevious_Click);
    connect(cmdNext, &QPushButton::clicked, this, &RecordForm::cmdNext_Click);
    connect(cmdLast, &QPushButton::clicked, this, &RecordForm::cmdLast_Click);
}

void RecordForm::addSplitBox(QWidget* box)
{
    if (box)
        m_splitBoxes.append(box);
}

void RecordForm::addChangeButton(QAbstractButton* button)
{
    if (button)
        m_changeButtons.append(button);
}

void RecordForm::addCurrencyLabel(QLabel* label)
{
    if (label)
        m_currencyLabels.append(label);
}

void RecordForm::addChildGrid(QTableView* view, const QString& select, const QString& parentColumn,
                              const QStringList& captions, const QString& keyColumn)
{
    if (!view)
        return;
    auto g = std::make_unique<ChildGrid>();
    g->view = view;
    g->select = select;
    g->parentColumn = parentColumn;
    g->captions = captions;
    g->keyColumn = keyColumn;
    g->model = std::make_unique<RecordsetModel>();
    view->setModel(g->model.get());
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A header the window hid is never measured.
    if (!view->verticalHeader()->isHidden())
        view->setVerticalHeader(new RowNumberHeader(view));
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    m_grids.push_back(std::move(g));
}

void RecordForm::addLookupList(QComboBox* box, const QString& table, const QString& column,
                               const QString& unknownText)
{
    if (!box)
        return;
    auto l = std::make_unique<LookupList>();
    l->box = box;
    l->unknownText = unknownText;
    // The box shows the row's value as text whether its entry has been read or not; the
    // entries are read a page at a time as the list is scrolled.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    l->model = new LookupModel(table, column, box);
    box->setModel(l->model);
    if (!unknownText.isEmpty())
        EntryFilter::apply(box, EntryFilter::Keys::Digits);
    else
        box->lineEdit()->setReadOnly(true);
    m_lookups.push_back(std::move(l));
}

bool RecordForm::lookupHolds(QComboBox* box, const QString& text) const
{
    for (const auto& l : m_lookups)
        if (l->box == box)
            return l->model->holds(text);
    return false;
}

void RecordForm::setPrimaryGrid(QTableView* view, const QStringList& captions)
{
    if (!view)
        return;
    m_primaryGrid = view;
    m_primaryCaptions = captions;
    m_primaryModel = std::make_unique<RecordsetModel>();
    view->setModel(m_primaryModel.get());
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                if (m_syncingGrid || !now.isValid())
                    return;
                // While a row is changed the grid stays on it.
                if (m_state != State::Browsing || !RecMoveTo(now.row() + 1))
                    syncPrimaryGrid();
            });
}

void RecordForm::syncPrimaryGrid()
{
    if (!m_primaryGrid || !m_primaryModel)
        return;
    m_syncingGrid = true;
    if (m_primaryModel->recordset() != m_rs.get()) {
        m_primaryModel->setRecordset(m_rs.get());
        for (int c = 0; c < m_primaryCaptions.size() && m_rs && c < m_rs->fieldCount(); ++c)
            m_primaryModel->setCaption(m_rs->fieldName(c), m_primaryCaptions[c]);
    }
    QItemSelectionModel* sel = m_primaryGrid->selectionModel();
    const int row = (m_rs && m_rs->positionKnown() && !m_rs->bof() && !m_rs->eof())
                        ? m_rs->absolutePosition() - 1
                        : -1;
    if (row >= 0 && m_state != State::Adding) {
        const QModelIndex index = m_primaryModel->index(row, 0);
        sel->setCurrentIndex(index,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_primaryGrid->scrollTo(index);
    } else {
        sel->clearSelection();
    }
    m_syncingGrid = false;
}

void RecordForm::fillLookup(LookupList& list)
{
    if (!list.box)
        return;
    const QString current = list.box->currentText();
    const QSignalBlocker block(list.box);
    list.model->reset(m_conn.get());
    FieldBinder::setText(list.box, current);
}

void RecordForm::Load()
{
    // 1-2: size and texts.
    setMinimumSize(TwipsSize(m_def.minimumTwips.width(), m_def.minimumTwips.height()));
    resize(minimumSize());
    LocalizeForm(this);
    WindowRegistry::add(this);
    if (QMdiArea* area = MainWindow().mdiArea)
        ActiveTracker::instance().attach(area);

    // 3-4: the window's own connection and its rows.
    try {
        m_conn = OpenDatabase();
        ShowProgress(QStringLiteral("Fetching"), 0);
        m_rs = std::make_unique<Recordset>(*m_conn, m_def.select, QVariantList(), m_def.table,
                                           m_def.keyColumn);
        // Only the keys are held; rows are read as they are shown.
        m_rs->setRowsOnDemand(true);
        connect(m_rs.get(), &Recordset::counted, this, &RecordForm::rowsCounted);
        m_rs->open();
        ShowProgress(QStringLiteral("Fetching"), 100);
    } catch (const DbError& e) {
        // The window still opens, without rows; its commands report the failure.
        m_rs.reset();
        m_openError = e.text();
        ShowProgress(QStringLiteral("Fetching"), 100);
    }
    for (auto& l : m_lookups) {
        try {
            fillLookup(*l);
        } catch (const DbError&) {
        }
    }

    // 5: bound boxes were declared by the window; every box takes the entry rules it was given.
    // 6: currency labels.
    if (!m_currencyLabels.isEmpty()) {
        const QString sym = GetOptionText(QStringLiteral("CurSym"));
        for (const auto& l : m_currencyLabels)
            if (l)
                l->setText(sym);
    }

    // Every key passes through the window first (navigation keys).
    qApp->installEventFilter(this);

    m_loaded = true;
    moveComplete();
    BindGrids();
    SetButtons(true);
    printMenu(true);
}

Recordset& RecordForm::requireRecordset() const
{
    if (!m_rs)
        throw DbError(m_openError.isEmpty()
                          ? QStringLiteral("Operation is not allowed when the object is closed.")
                          : m_openError);
    return *m_rs;
}

bool RecordForm::hasCurrentRow() const
{
    if (!m_rs)
        return false;
    if (m_rs->editMode() == Recordset::EditMode::Add)
        return true;
    return !m_rs->bof() && !m_rs->eof();
}

QVariant RecordForm::currentKey() const
{
    if (!m_rs || m_state == State::Adding || m_rs->bof() || m_rs->eof())
        return {};
    if (!m_rs->positionKnown())
        return m_rs->bookmark();
    return m_rs->keyAt(m_rs->absolutePosition() - 1);
}

QVariant RecordForm::current(const QString& column) const
{
    if (!hasCurrentRow())
        return {};
    return m_rs->value(column);
}

QVariant RecordForm::currentContact(const QString& phoneColumn, const QString& emailColumn) const
{
    if (!hasCurrentRow())
        return {};
    const QVariant phone = current(phoneColumn);
    if (!phone.isNull() && !phone.toString().isEmpty())
        return phone;
    return current(emailColumn);
}

QString RecordForm::statusText() const
{
    return lblStatus->text();
}

QString RecordForm::RecTable() const
{
    return m_def.table;
}

bool RecordForm::runCommand(const std::function<void()>& command)
{
    return RunReported(command);
}

bool RecordForm::isActiveForm() const
{
    const ActiveTracker& t = ActiveTracker::instance();
    return !t.area() || t.active() == this;
}

void RecordForm::toolbarButtons(int first, int last, bool enabled)
{
    if (m_def.usesToolbar && isActiveForm())
        EnableMainToolbarButtons(first, last, enabled);
}

QList<int> RecordForm::printableEntries() const
{
    // An entry whose preview is not there yet stays off rather than doing nothing.
    QList<int> entries;
    for (int entry : m_def.printEntries)
        if (HasPrintTarget(entry))
            entries << entry;
    return entries;
}

void RecordForm::printMenu(bool on)
{
    if (!m_def.usesToolbar || !isActiveForm())
        return;
    const QList<int> entries = printableEntries();
    if (!on || entries.isEmpty()) {
        SetMainPrintMenu(1, false, true);
        return;
    }
    bool first = true;
    for (int entry : entries) {
        SetMainPrintMenu(entry, true, first);
        first = false;
    }
}

void RecordForm::ShowRecordStatus()
{
    if (!m_rs || (m_rs->bof() && m_rs->eof()))
        lblStatus->setText(QStringLiteral("Record: None"));
    else if (m_rs->eof())
        lblStatus->setText(QStringLiteral("Record: End of File"));
    else if (m_rs->bof())
        lblStatus->setText(QStringLiteral("Record: Beginning of File"));
    else if (!m_rs->positionKnown())
        // The rows are being counted; the number follows (rowsCounted).
        lblStatus->setText(QStringLiteral("Record: \u2026"));
    else
        lblStatus->setText(QStringLiteral("Record: %1").arg(m_rs->absolutePosition()));
}

void RecordForm::rowsCounted()
{
    if (!m_rs || m_unloaded || m_state != State::Browsing)
        return;
    if (m_refreshPosition > 0 && hasCurrentRow() && m_rs->absolutePosition() != m_refreshPosition) {
        // Refresh found the row again from the end; rows added or deleted before it
        // meanwhile put another row at its old position, where Refresh stands. After the
        // step at hand (the rows may have been counted in the middle of a move), unless the
        // user has moved on since.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const int position = std::exchange(m_refreshPosition, 0);
                if (position <= 0 || m_unloaded || m_state != State::Browsing || !m_rs)
                    return;
                runCommand([this, position] {
                    UnbindGrids();
                    if (!m_rs->setAbsolutePosition(position))
                        m_rs->moveFirst();
                    moveComplete();
                    BindGrids();
                });
            },
            Qt::QueuedConnection);
    } else {
        m_refreshPosition = 0;
    }
    ShowRecordStatus();
    syncPrimaryGrid();
}

void RecordForm::moveComplete()
{
    const bool row = hasCurrentRow();
    if (!m_rs || (m_rs->recordCount() == 0 && !row))
        lblStatus->setText(QStringLiteral("Record: None"));
    else
        ShowRecordStatus();
    if (m_rs)
        m_binder.fill(*m_rs);
    else
        m_binder.clear();
    if (!row)
        for (const auto& b : m_splitBoxes)
            if (b)
                FieldBinder::setText(b, QString());
    setEditEnabled(row);
    toolbarButtons(3, 3, row && m_state == State::Browsing);
    syncPrimaryGrid();
    MoveComplete(row);
}

void RecordForm::UnbindGrids()
{
    for (auto& g : m_grids)
        g->model->setRecordset(nullptr);
}

void RecordForm::BindGrids()
{
    if (m_grids.empty())
        return;
    if (!m_rs || m_rs->bof() || m_rs->eof() || m_rs->editMode() == Recordset::EditMode::Add) {
        UnbindGrids();
        return;
    }
    for (auto& g : m_grids) {
        try {
            if (!g->rs) {
                g->rs = std::make_unique<Recordset>(*m_conn, g->select, QVariantList(), QString(),
                                                    g->keyColumn);
                g->rs->setRowsOnDemand(!g->keyColumn.isEmpty());
            }
            // A page as large as the grid shows (and the rows its columns are fitted to):
            // a move reads the rows drawn, the rest are read as the grid is scrolled.
            g->rs->setPageRows(
                std::max(GridRowsFitted(),
                         g->view->viewport()->height() /
                                 std::max(g->view->verticalHeader()->defaultSectionSize(), 1) +
                             2));
            g->rs->setQuery(g->select, {m_rs->value(g->parentColumn)});
            g->rs->open();
            g->model->setRecordset(g->rs.get());
            // Captions, then each column as wide as what it shows.
            for (int c = 0; c < g->captions.size() && c < g->rs->fieldCount(); ++c)
                g->model->setCaption(g->rs->fieldName(c), g->captions[c]);
            FitColumnsToContents(g->view);
            // Laid out now rather than after the window is drawn, which would draw it again.
            g->view->doItemsLayout();
        } catch (const DbError&) {
            g->model->setRecordset(nullptr);
        }
    }
}

void RecordForm::LockFields(bool locked)
{
    for (QWidget* w : m_binder.controls())
        if (!qobject_cast<QLabel*>(w)) // labels only show
            EntryFilter::setLocked(w, locked);
    for (const auto& b : m_splitBoxes)
        EntryFilter::setLocked(b, locked);
    for (const auto& l : m_lookups) {
        EntryFilter::setLocked(l->box, locked);
        // A pick-only list takes nothing through its text either (a paste, a drop).
        if (l->box && l->box->lineEdit())
            l->box->lineEdit()->setReadOnly(locked || l->unknownText.isEmpty());
    }
    for (const auto& b : m_changeButtons)
        if (b)
            b->setEnabled(!locked);
}

void RecordForm::setEditEnabled(bool enabled)
{
    // Disabling the focused Edit would hand the focus on to Delete, where Enter or Space
    // would delete the row the user meant to change.
    if (!enabled && cmdEdit->window()->focusWidget() == cmdEdit)
        (cmdRefresh->isVisible() ? cmdRefresh : cmdClose)->setFocus();
    cmdEdit->setEnabled(enabled);
}

void RecordForm::SetButtons(bool browse)
{
    cmdAdd->setVisible(browse);
    cmdEdit->setVisible(browse);
    setEditEnabled(hasCurrentRow());
    cmdUpdate->setVisible(!browse);
    cmdCancel->setVisible(!browse);
    cmdDelete->setVisible(browse);
    cmdClose->setVisible(browse);
    cmdRefresh->setVisible(browse);
    for (QPushButton* b : {cmdNext, cmdFirst, cmdLast, cmdPrevious})
        b->setEnabled(browse);
    toolbarButtons(1, 8, browse);
    // Edit needs a row to edit, not only the browse state.
    toolbarButtons(3, 3, browse && hasCurrentRow());
    toolbarButtons(4, 4, !browse);
    toolbarButtons(7, 7, browse && !printableEntries().isEmpty());
    LockFields(browse);
}

void RecordForm::Activate()
{
    if (m_unloaded)
        return;
    if (m_state != State::Browsing) {
        toolbarButtons(1, 8, false);
        toolbarButtons(4, 4, true);
        ActivatedWhileChanging();
    } else {
        toolbarButtons(1, 8, true);
        toolbarButtons(3, 3, hasCurrentRow());
        toolbarButtons(4, 4, false);
        if (printableEntries().isEmpty())
            toolbarButtons(7, 7, false);
        QWidget* pane = MainWindow().leftPane;
        if (pane && pane->isVisible())
            SetFindTarget(this, m_def.table);
    }
    printMenu(true);
}

void RecordForm::Deactivate()
{
    if (!m_def.usesToolbar)
        return;
    EnableMainToolbarButtons(1, 8, false);
    SetMainPrintMenu(1, false, true);
}

// --- commands ---------------------------------------------------------------------------

void RecordForm::AddRec()
{
    cmdAdd_Click();
}
void RecordForm::EditRec()
{
    cmdEdit_Click();
}
void RecordForm::UpdateRec()
{
    cmdUpdate_Click();
}
void RecordForm::DeleteRec()
{
    cmdDelete_Click();
}
void RecordForm::RefreshRec()
{
    cmdRefresh_Click();
}
void RecordForm::CloseRec()
{
    cmdClose_Click();
}

void RecordForm::FindRec()
{
    SetFindTarget(this, m_def.table);
    ShowFindRec();
}

void RecordForm::cmdAdd_Click()
{
    if (m_state != State::Browsing)
        return;
    m_refreshPosition = 0;
    runCommand([this] {
        Recordset& rs = requireRecordset();
        UnbindGrids();
        if (rs.recordCount() > 0 && !rs.bof() && !rs.eof())
            m_savedBookmark = rs.bookmark();
        rs.addNew();
        m_state = State::Adding;
        moveComplete();
        AddDefaults();
        lblStatus->setText(QStringLiteral("Add Record"));
        SetButtons(false);
    });
}

void RecordForm::cmdEdit_Click()
{
    if (m_state != State::Browsing)
        return;
    m_refreshPosition = 0;
    runCommand([this] {
        requireRecordset();
        if (!hasCurrentRow()) {
            QApplication::beep();
            return;
        }
        BeginEdit();
        lblStatus->setText(EditStatusText());
        m_state = State::Editing;
        SetButtons(false);
    });
}

void RecordForm::cmdUpdate_Click()
{
    if (m_state == State::Browsing || m_slowWork.running())
        return;
    if (GetRegNumber(kRegDatabase, QStringLiteral("PromptUpd"), 0) == 1 &&
        AskYesNo(QStringLiteral("Are you sure to update this record?"),
                 QStringLiteral("Update Confirmation")) == Prompter::No)
        return;
    runCommand([this] {
        Recordset& rs = requireRecordset();
        BeforeSave();
        // A number typed into a list must be one of its entries, read or not.
        for (const auto& l : m_lookups) {
            const QString text = l->box ? l->box->currentText().trimmed() : QString();
            if (!l->unknownText.isEmpty() && !text.isEmpty() && !l->model->holds(text))
                throw UserError(0, l->unknownText.arg(text), objectName());
        }
        UnbindGrids();
        m_binder.commit(rs);
        if (m_state == State::Adding && rs.editMode() != Recordset::EditMode::Add)
            throw DbError(kNoCurrentRecord);
        rs.update();
        // A new row stands last, where the update left the position.
        m_state = State::Browsing;
        emit changeEnded();
        moveComplete();
        ShowRecordStatus();
        BindGrids();
        SetButtons(true);
        AfterSave();
    });
}

void RecordForm::cmdCancel_Click()
{
    if (m_state == State::Browsing || m_slowWork.running())
        return;
    const bool wasAdding = m_state == State::Adding;
    m_state = State::Browsing;
    emit changeEnded();
    SetButtons(true);
    UnbindGrids();
    if (m_rs) {
        m_rs->cancelUpdate();
        // A dropped new row returns to the row where the Add began (or the first row); an
        // edit stays on the row that was edited, so the user keeps their place.
        if (wasAdding && (!m_savedBookmark.isValid() || !m_rs->moveToBookmark(m_savedBookmark)))
            m_rs->moveFirst();
    }
    moveComplete();
    ShowRecordStatus();
    BindGrids();
    // The toolbar's Edit follows the row the window now stands on.
    toolbarButtons(3, 3, hasCurrentRow());
}

void RecordForm::cmdDelete_Click()
{
    if (m_state != State::Browsing)
        return;
    m_refreshPosition = 0;
    runCommand([this] {
        Recordset& rs = requireRecordset();
        if (!hasCurrentRow())
            throw DbError(kNoCurrentRecord);
        // The supervisor's tables are checked here as well, not only by the menus.
        if (const QString refusal = RefuseTableChange(m_def.table); !refusal.isEmpty())
            throw UserError(0, refusal, objectName());
        BeforeDelete();
        if (GetRegNumber(kRegDatabase, QStringLiteral("PromptDel"), 1) == 1 &&
            AskYesNo(QStringLiteral("Are you sure to delete this record?"),
                     QStringLiteral("Delete Confirmation")) == Prompter::No)
            return;
        UnbindGrids();
        rs.deleteCurrent();
        moveComplete();
        BindGrids();
    });
}

void RecordForm::cmdRefresh_Click()
{
    if (m_state != State::Browsing)
        return;
    m_refreshPosition = 0;
    runCommand([this] {
        Recordset& rs = requireRecordset();
        UnbindGrids();
        const bool row = hasCurrentRow();
        const QVariant key = row ? rs.bookmark() : QVariant();
        // Where the row stood: its position, and its place from the end when that is nearer.
        int position = 0, fromEnd = 0;
        if (row && rs.positionKnown()) {
            position = rs.absolutePosition();
            if (rs.countKnown())
                fromEnd = rs.recordCount() - position + 1;
        } else if (row) {
            fromEnd = rs.positionFromEnd();
        }
        rs.open();
        // By position: rows added or deleted elsewhere meanwhile may put another row there.
        // Near the end of a long list the row is found again from the end at once, and the
        // position is checked once the rows are counted.
        const bool nearEnd =
            fromEnd > 0 &&
            (position == 0 || (fromEnd < position && fromEnd <= kEndReach &&
                               position - rs.recordCount() > KeyList::forwardReach()));
        if (nearEnd && rs.moveFromEnd(fromEnd, key)) {
            if (position > 0 && !rs.positionKnown())
                m_refreshPosition = position;
            else if (position > 0 && rs.absolutePosition() != position &&
                     !rs.setAbsolutePosition(position))
                rs.moveFirst();
        } else if (position >= 1 && !rs.setAbsolutePosition(position)) {
            rs.moveFirst();
        }
        for (auto& l : m_lookups)
            fillLookup(*l);
        moveComplete();
        BindGrids();
        AfterRefresh();
    });
}

void RecordForm::cmdClose_Click()
{
    CloseChildWindow(this);
}

void RecordForm::navigate(const std::function<void(Recordset&)>& move)
{
    if (m_state != State::Browsing)
        return;
    m_refreshPosition = 0;
    runCommand([this, &move] {
        Recordset& rs = requireRecordset();
        UnbindGrids();
        try {
            move(rs);
        } catch (...) {
            moveComplete();
            BindGrids();
            throw;
        }
        moveComplete();
        BindGrids();
    });
}

void RecordForm::cmdFirst_Click()
{
    navigate([](Recordset& rs) {
        if (rs.recordCount() == 0)
            throw DbError(kNoCurrentRecord);
        rs.moveFirst();
    });
}

void RecordForm::cmdLast_Click()
{
    navigate([](Recordset& rs) {
        if (rs.recordCount() == 0)
            throw DbError(kNoCurrentRecord);
        rs.moveLast();
    });
}

void RecordForm::cmdNext_Click()
{
    navigate([](Recordset& rs) {
        if (!rs.eof())
            rs.moveNext();
        if (rs.recordCount() > 0 && rs.eof()) {
            QApplication::beep();
            rs.moveLast();
        }
    });
}

void RecordForm::cmdPrevious_Click()
{
    navigate([](Recordset& rs) {
        if (!rs.bof())
            rs.movePrevious();
        if (rs.recordCount() > 0 && rs.bof()) {
            QApplication::beep();
            rs.moveFirst();
        }
    });
}

bool RecordForm::RecMoveTo(int recNo)
{
    if (m_state != State::Browsing) {
        // A pending row is neither left nor saved by a move from outside.
        QApplication::beep();
        return false;
    }
    bool moved = false;
    m_refreshPosition = 0;
    runCommand([this, recNo, &moved] {
        Recordset& rs = requireRecordset();
        UnbindGrids();
        if (rs.recordCount() > 0 && recNo >= 1) {
            moved = rs.setAbsolutePosition(recNo);
            if (!moved)
                rs.moveFirst();
        }
        moveComplete();
        BindGrids();
    });
    return moved;
}

bool RecordForm::RecMoveToKey(const QVariant& key)
{
    if (m_state != State::Browsing) {
        QApplication::beep();
        return false;
    }
    const int position = m_rs ? m_rs->positionOfKey(key) : 0;
    if (position == 0)
        return false;
    return RecMoveTo(position);
}

// --- window events ----------------------------------------------------------------------

QSize RecordForm::sizeHint() const
{
    return TwipsSize(m_def.minimumTwips.width(), m_def.minimumTwips.height());
}

void RecordForm::LayoutGrids(const QSize& inner)
{
    if (m_primaryGrid && m_grids.empty()) {
        // The grid-only window: the grid fills the window above the bars.
        m_primaryGrid->setGeometry(
            0, 0, inner.width(),
            std::max(inner.height() - picButtons->height() - picStatBox->height(), 0));
        return;
    }
    if (m_grids.empty() || !m_grids.front()->view)
        return;
    QTableView* grid = m_grids.front()->view;
    const int top = grid->y();
    const int width = inner.width() - Twips(m_def.gridMarginTwips);
    const int height =
        inner.height() - top - Twips(30) - picButtons->height() - picStatBox->height();
    grid->resize(std::max(width, 0), std::max(height, 0));
}

void RecordForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int barHeight = Twips(300);
    picStatBox->setGeometry(0, height() - barHeight, w, barHeight);
    picButtons->setGeometry(0, height() - 2 * barHeight, w, barHeight);

    QList<int> lefts = m_def.buttonLeftsTwips;
    if (lefts.size() < 5) {
        lefts.clear();
        const int step = FromPixels(w) / 5;
        for (int i = 0; i < 5; ++i)
            lefts << step * i + (step - 1095) / 2;
    }
    const QSize buttonSize = TwipsSize(1095, 300);
    cmdAdd->setGeometry(QRect(QPoint(Twips(lefts[0]), 0), buttonSize));
    cmdUpdate->setGeometry(cmdAdd->geometry());
    cmdEdit->setGeometry(QRect(QPoint(Twips(lefts[1]), 0), buttonSize));
    cmdCancel->setGeometry(cmdEdit->geometry());
    cmdDelete->setGeometry(QRect(QPoint(Twips(lefts[2]), 0), buttonSize));
    cmdRefresh->setGeometry(QRect(QPoint(Twips(lefts[3]), 0), buttonSize));
    cmdClose->setGeometry(QRect(QPoint(Twips(lefts[4]), 0), buttonSize));

    // The outer width of the window is taken as its inner width and a border.
    const int outer = FromPixels(w) + 120;
    NavigationBar{cmdFirst, cmdPrevious, cmdNext, cmdLast, lblStatus}.layout(
        std::max(outer - 1500, 0), 8);

    LayoutGrids(size());
}

bool RecordForm::handleKey(QKeyEvent* event)
{
    if (m_state != State::Browsing)
        return false;
    // The key goes on after a move, as it would without the window watching.
    if (RunNavigationKey(event, {[this] { cmdFirst_Click(); }, [this] { cmdPrevious_Click(); },
                                 [this] { cmdNext_Click(); }, [this] { cmdLast_Click(); }}))
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        cmdClose_Click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Close is the window's default button.
        QWidget* focus = QApplication::focusWidget();
        if (!m_def.closeIsDefault || qobject_cast<QAbstractButton*>(focus) ||
            qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractItemView*>(focus) ||
            !cmdClose->isVisible())
            return false;
        cmdClose_Click();
        return true;
    }
    default:
        return false;
    }
}

bool RecordForm::eventFilter(QObject* watched, QEvent* event)
{
    if (m_unloaded || !IsWindowKeyPress(this, watched, event))
        return false;
    return handleKey(static_cast<QKeyEvent*>(event));
}

void RecordForm::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (m_state != State::Browsing)
        emit changeEnded(); // nothing pending is kept
    qApp->removeEventFilter(this);
    UnbindGrids();
    m_grids.clear();
    m_rs.reset();
    m_conn.reset();
    if (m_primaryGrid)
        m_primaryGrid->setModel(nullptr);
    m_primaryModel.reset();
    const RecordForm* active = ActiveTracker::instance().active();
    if (m_def.usesToolbar && (!active || active == this)) {
        EnableMainToolbarButtons(1, 8, false);
        SetMainPrintMenu(1, false, true);
    }
    ActiveTracker::instance().forget(this);
    WindowRegistry::remove(this);
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    AgentRestPose();
}

void RecordForm::closeEvent(QCloseEvent* event)
{
    // The save that waits for its slow work goes on with the window's rows.
    if (m_slowWork.running()) {
        event->ignore();
        return;
    }
    // Nothing pending is saved and nothing is asked.
    Unload();
    event->accept();
}
