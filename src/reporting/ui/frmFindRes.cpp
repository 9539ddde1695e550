/*
 * Implements the results window. Load looks the table up in SearchCatalogue, opens a connection of
 * its own and a SearchResult over the pane's criteria, then gives that result to the grid as its
 * model. The result is both the cursor and the model: its positionChanged signal drives
 * MoveComplete, which keeps the status text, the delete buttons and the grid's current row in step
 * with the result's absolute position, while a click in the grid moves that position back.
 * Commands go through RunReported and reach the result by requireResult, which throws the open
 * error when Load failed. Delete All and Refresh detach the grid before rewriting rows and attach
 * it again after; Unload tears down once, from the destructor or the close event.
 */
#include "reporting/ui/frmFindRes.h"
#include "windows/RunReported.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "platform/HelpAgent.h"
#include "platform/Registry.h"
#include "platform/WindowRegistry.h"
#include "reporting/ResultDeletion.h"
#include "reporting/SearchResult.h"
#include "windows/LocalizeForm.h"
#include "windows/MainServices.h"
#include "windows/NavigationBar.h"
#include "windows/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {
// The window's size at load and its smallest size, inside its frame (twips).
constexpr int kInnerWidth = 7140;
constexpr int kInnerHeight = 4140;
// The frame's share of the outer width that the status line's width is counted from.
constexpr int kFrameWidth = 120;
// Height of the button bar and of the navigation bar, which resizeEvent stacks under the grid.
constexpr int kBarHeight = 300;
} // namespace

// Builds the widgets only; the connection and the rows wait for Load, after the pane has set
// tTableName and Criteria.
frmFindRes::frmFindRes(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFindRes"));
    setWindowTitle(QStringLiteral("Find Result"));
    setMinimumSize(TwipsSize(kInnerWidth, kInnerHeight));

    grdDataGrid = new QTableView(this);
    grdDataGrid->setObjectName(QStringLiteral("grdDataGrid"));
    grdDataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDataGrid->setWordWrap(false);
    // A million rows: every row the same height, never measured.
    grdDataGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One text line plus 6 pixels of padding per row.
    grdDataGrid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdDataGrid->verticalHeader()->hide();

    picButtons = new QWidget(this);
    picButtons->setObjectName(QStringLiteral("picButtons"));
    picStatBox = new QWidget(this);
    picStatBox->setObjectName(QStringLiteral("picStatBox"));

    cmdDelete = MakeBarButton(picButtons, "cmdDelete", QStringLiteral("&Delete"));
    cmdDeleteAll = MakeBarButton(picButtons, "cmdDeleteAll", QStringLiteral("Delete &All"));
    cmdRefresh = MakeBarButton(picButtons, "cmdRefresh", QStringLiteral("&Refresh"));
    cmdClose = MakeBarButton(picButtons, "cmdClose", QStringLiteral("&Close"));

    // The navigation buttons and status label live inside picStatBox; their pointers are kept so
    // resizeEvent can lay them out again.
    const NavigationBar nav = NavigationBar::build(picStatBox);
    cmdFirst = nav.first;
    cmdPrevious = nav.previous;
    cmdNext = nav.next;
    cmdLast = nav.last;
    lblStatus = nav.status;

    connect(cmdFirst, &QPushButton::clicked, this, &frmFindRes::cmdFirst_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &frmFindRes::cmdPrevious_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmFindRes::cmdNext_Click);
    connect(cmdLast, &QPushButton::clicked, this, &frmFindRes::cmdLast_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmFindRes::cmdDelete_Click);
    connect(cmdDeleteAll, &QPushButton::clicked, this, &frmFindRes::cmdDeleteAll_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmFindRes::cmdRefresh_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmFindRes::cmdClose_Click);

    resize(TwipsSize(kInnerWidth, kInnerHeight));
}

frmFindRes::~frmFindRes()
{
    // Unload returns at once if the close event already ran it.
    Unload();
}

QSize frmFindRes::sizeHint() const
{
    return TwipsSize(kInnerWidth, kInnerHeight);
}

void frmFindRes::Load()
{
    resize(TwipsSize(kInnerWidth, kInnerHeight));
    LocalizeForm(this);
    WindowRegistry::add(this);
    // Installed on the whole application so key presses anywhere reach eventFilter, which then
    // keeps only those meant for this window; Unload removes it.
    qApp->installEventFilter(this);
    try {
        // An unknown table name is reported through the same catch as a database failure.
        const SearchTable* table = SearchCatalogue::table(tTableName);
        if (!table)
            throw DbError(QStringLiteral("The table %1 cannot be listed.").arg(tTableName));
        m_conn = OpenDatabase();
        auto result = std::make_unique<SearchResult>(*m_conn, *table, Criteria);
        // No step is reported between 0 and 100; open runs in one piece.
        ShowProgress(QStringLiteral("Fetching"), 0);
        result->open();
        ShowProgress(QStringLiteral("Fetching"), 100);
        // Set only after open succeeded, so a failure leaves it null and requireResult repeats
        // m_openError.
        m_result = std::move(result);
        connect(m_result.get(), &SearchResult::positionChanged, this, &frmFindRes::MoveComplete);
        BindGrids();
        MoveComplete();
    } catch (const DbError& e) {
        // Kept so every later command can say why there is no result.
        m_openError = e.text();
        ShowErrorResult(e.text());
    } catch (const std::exception& e) {
        m_openError = QString::fromLocal8Bit(e.what());
        ShowErrorResult(m_openError);
    }
}

SearchResult& frmFindRes::requireResult() const
{
    // With no stored error, a generic text is thrown instead.
    if (!m_result)
        throw DbError(m_openError.isEmpty() ? QStringLiteral("The result could not be opened.")
                                            : m_openError);
    return *m_result;
}

bool frmFindRes::run(const std::function<void()>& command)
{
    // The commands here ignore the answer.
    return RunReported(command);
}

// --- grid ---------------------------------------------------------------------------------

void frmFindRes::UnbindGrids()
{
    // Clears m_bound so the next BindGrids sets the model and connects the selection handler
    // again.
    grdDataGrid->setModel(nullptr);
    m_bound = false;
}

void frmFindRes::BindGrids()
{
    // An empty result leaves the grid with no model at all; BindGrids then skips MoveComplete, so
    // callers that need the buttons updated call it themselves.
    if (!m_result || m_result->bof() || m_result->eof()) {
        UnbindGrids();
        return;
    }
    if (!m_bound) {
        grdDataGrid->setModel(m_result.get());
        m_bound = true;
        // Each setModel gives the view a new selection model, so the handler is connected inside
        // this branch; positions are 1-based, rows 0-based (row 4 is position 5), and the equality
        // test stops MoveComplete's own setCurrentIndex from moving the result again.
        connect(grdDataGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) {
                    // A click in the grid makes that row current.
                    if (m_result && current.isValid() &&
                        current.row() + 1 != m_result->absolutePosition())
                        m_result->setAbsolutePosition(current.row() + 1);
                });
        FormatGrids();
    }
    MoveComplete();
}

void frmFindRes::FormatGrids()
{
    if (!m_result)
        return;
    // With no columns lastIndex is -1 and both loops run zero times.
    EqualizeColumns(m_result->columnCount() - 1);
}

void frmFindRes::EqualizeColumns(int lastIndex)
{
    // Each column starts at the width of its caption and of the rows on screen; then all
    // take the widest.
    QHeaderView* header = grdDataGrid->horizontalHeader();
    // For example, sections measured at 60, 120 and 90 pixels all end at 120.
    header->resizeSections(QHeaderView::ResizeToContents);
    int widest = 0;
    for (int c = 0; c <= lastIndex; ++c)
        widest = std::max(widest, header->sectionSize(c));
    for (int c = 0; c <= lastIndex; ++c)
        header->resizeSection(c, widest);
}

void frmFindRes::ShowRecordStatus()
{
    // The label is emptied when there is no result.
    lblStatus->setText(m_result ? m_result->statusText() : QString());
}

void frmFindRes::MoveComplete()
{
    if (!m_result)
        return;
    ShowRecordStatus();
    const bool onRow = !m_result->bof() && !m_result->eof();
    // Off a row (before the first or past the last) nothing can be deleted; without a result the
    // early return leaves both buttons as they were.
    cmdDelete->setEnabled(onRow);
    cmdDeleteAll->setEnabled(onRow);
    if (m_bound && onRow) {
        // Position 1 is grid row 0.
        const QModelIndex at = m_result->index(m_result->absolutePosition() - 1, 0);
        // Set only when it differs, so the selection handler does not fire for nothing.
        if (grdDataGrid->currentIndex().row() != at.row())
            grdDataGrid->setCurrentIndex(at);
        grdDataGrid->scrollTo(at);
    }
}

// --- commands -----------------------------------------------------------------------------

void frmFindRes::cmdFirst_Click()
{
    // The grid and status follow through positionChanged, not through this command.
    run([this] { requireResult().moveFirst(); });
}

void frmFindRes::cmdLast_Click()
{
    run([this] { requireResult().moveLast(); });
}

void frmFindRes::cmdNext_Click()
{
    run([this] {
        // A true answer from moveNext only beeps; the position stays the result's business.
        if (requireResult().moveNext())
            QApplication::beep();
    });
}

void frmFindRes::cmdPrevious_Click()
{
    run([this] {
        if (requireResult().movePrevious())
            QApplication::beep();
    });
}

void frmFindRes::cmdDelete_Click()
{
    // The PromptDel setting defaults to 1, which asks first; the answer 7 ends the command before
    // anything is deleted, and any other setting deletes without asking.
    if (GetRegNumber(kRegDatabase, QStringLiteral("PromptDel"), 1) == 1 &&
        AskYesNo(QStringLiteral("Are you sure to delete this record?"),
                 QStringLiteral("Delete Confirmation")) == 7)
        return;
    run([this] {
        SearchResult& result = requireResult();
        // The same rules as the table's own window: a row it would keep stays, and the
        // reason is reported as that window reports it.
        const QString kept = result.deleteCurrent(deleteGuard());
        if (!kept.isEmpty())
            throw DbError(kept);
        AgentSay(QStringLiteral("The selected record is deleted."), QStringLiteral("Job Done"),
                 QStringLiteral("Announce"), false, false, false, true);
        // After the last row goes the result is empty and BindGrids detaches the grid.
        BindGrids();
    });
}

void frmFindRes::cmdDeleteAll_Click()
{
    if (GetRegNumber(kRegDatabase, QStringLiteral("PromptDel"), 1) == 1 &&
        AskYesNo(QStringLiteral("Are you sure to delete all record(s)?"),
                 QStringLiteral("Delete Confirmation")) == 7)
        return;
    run([this] {
        SearchResult& result = requireResult();
        // The grid holds no model while the rows are being removed.
        UnbindGrids();
        SearchResult::DeleteAllResult done;
        {
            // The busy cursor ends with this block, before the grid is rebound and any message
            // appears.
            BusyCursor wait(Qt::WaitCursor);
            done = result.deleteAll(
                [](int percent) { ShowProgress(QStringLiteral("Deleting"), percent); },
                deleteGuard());
        }
        BindGrids();
        // Needed because BindGrids skips MoveComplete when the result is now empty, which would
        // leave the delete buttons enabled.
        MoveComplete();
        if (!done.kept.isEmpty()) {
            // Some rows stayed: the counts of deleted and kept rows are reported instead of the
            // success message.
            ShowErrorResult(KeptRowsText(done.deleted, done.kept));
            return;
        }
        AgentSay(QStringLiteral("All record(s) are deleted."), QStringLiteral("Job Done"),
                 QStringLiteral("Announce"), false, false, false, true);
    });
}

SearchResult::DeleteGuard frmFindRes::deleteGuard()
{
    // Asked once per row key; it reads m_conn, so it only works while the window still holds its
    // connection.
    return [this](qint64 key) { return RefuseResultDelete(*m_conn, tTableName, key); };
}

void frmFindRes::cmdRefresh_Click()
{
    run([this] {
        SearchResult& result = requireResult();
        UnbindGrids();
        // The grid is detached while the rows are read again and attached after.
        result.requery();
        BindGrids();
        MoveComplete();
    });
}

void frmFindRes::cmdClose_Click()
{
    // The close itself goes through CloseChildWindow; closeEvent then unloads.
    CloseChildWindow(this);
}

// --- window events ------------------------------------------------------------------------

void frmFindRes::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int bar = Twips(kBarHeight);
    picStatBox->setGeometry(0, height() - bar, w, bar);
    picButtons->setGeometry(0, height() - 2 * bar, w, bar);
    // The grid takes what is left above the two bars and a 30-twip gap, never less than 0.
    grdDataGrid->setGeometry(0, 0, w, std::max(0, height() - Twips(30) - 2 * bar));

    // Four 1095 by 300 twip buttons, 1735 twips apart from a 360-twip margin.
    const QSize size = TwipsSize(1095, 300);
    cmdDelete->setGeometry(QRect(QPoint(Twips(360), 0), size));
    cmdDeleteAll->setGeometry(QRect(QPoint(Twips(2095), 0), size));
    cmdRefresh->setGeometry(QRect(QPoint(Twips(3830), 0), size));
    cmdClose->setGeometry(QRect(QPoint(Twips(5565), 0), size));

    // The navigation bar's position is the width back in twips plus the frame's share, less 1500.
    NavigationBar{cmdFirst, cmdPrevious, cmdNext, cmdLast, lblStatus}.layout(
        FromPixels(w) + kFrameWidth - 1500, 0);
}

bool frmFindRes::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing is filtered after Unload or for keys not aimed at this window.
    if (m_unloaded || !IsWindowKeyPress(this, watched, event))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape closes the window from anywhere in it.
    if (key->key() == Qt::Key_Escape) {
        cmdClose_Click();
        return true;
    }
    // The grid would move once more on its own; elsewhere the key goes on as usual.
    QWidget* focus = QApplication::focusWidget();
    const bool inGrid = focus && (focus == grdDataGrid || grdDataGrid->isAncestorOf(focus));
    // The navigation command runs in both cases; only whether the key is swallowed depends on the
    // focus.
    return RunNavigationKey(key, {[this] { cmdFirst_Click(); }, [this] { cmdPrevious_Click(); },
                                  [this] { cmdNext_Click(); }, [this] { cmdLast_Click(); }}) &&
           inGrid;
}

void frmFindRes::Unload()
{
    // A second call, from destructor after close, does nothing.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // Removed first, so no key reaches a half-torn window.
    qApp->removeEventFilter(this);
    UnbindGrids();
    // The result was built on *m_conn, so it goes before the connection.
    m_result.reset();
    m_conn.reset();
    WindowRegistry::remove(this);
    // Pops every stacked override cursor, not just one.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    AgentRestPose();
}

// Accepted after Unload, so the window's resources are freed at close rather than at destruction.
void frmFindRes::closeEvent(QCloseEvent* event)
{
    Unload();
    event->accept();
}
