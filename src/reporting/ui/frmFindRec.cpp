/*
 * Builds the Find pane. Field, value and condition pickers add conditions to a criteria text box,
 * and the buttons search a table window's rows with that text or list the matches in a new results
 * window. Install registers a handler that creates one shared pane on first use; for each request
 * it sets tTable and, through SetConn, rebuilds the search cursor and the field list. Find and
 * Next compile the criteria against the table and step a SearchCursor, and a hit moves the target
 * window to the found key. The connection is opened in Load, can be released and reopened, and is
 * dropped in Unload.
 */
#include "reporting/ui/frmFindRec.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "platform/HelpAgent.h"
#include "platform/WindowRegistry.h"
#include "reporting/SearchCriteria.h"
#include "reporting/SearchCursor.h"
#include "reporting/ui/frmFindRes.h"
#include "windows/LocalizeForm.h"
#include "windows/MainServices.h"
#include "windows/RecordCommands.h"
#include "windows/RecordForm.h"
#include "windows/SearchTarget.h"
#include "windows/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// The single shared pane. QPointer turns null once the pane is deleted, which happens on close, so
// the next find request builds a new one.
QPointer<frmFindRec> g_pane;

// The layout figures below are in twips and are passed through Twips, TwipsRect and TwipsSize.
constexpr int kPaneWidth = 2730;
constexpr int kPaneHeight = 6465;
constexpr int kBoxLeft = 270;
constexpr int kBoxWidth = 2190;
constexpr int kSqlTop = 3090;
constexpr int kStripHeight = 1245;
} // namespace

frmFindRec::frmFindRec(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFindRec"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto label = [this](const char* name, const QString& text, int top) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(TwipsRect(kBoxLeft, top, kBoxWidth, 255));
        return l;
    };
    auto button = [](QWidget* parent, const char* name, const QString& text, int left, int top) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        // No button becomes the default when it gets focus; Enter is handled in keyPressEvent
        // instead.
        b->setAutoDefault(false);
        b->setGeometry(TwipsRect(left, top, 960, 360));
        return b;
    };

    Label1_0 = label("Label1_0", QStringLiteral("Field:"), 255);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false); // pick-only
    Combo1->setGeometry(TwipsRect(kBoxLeft, 525, kBoxWidth, 315));
    Label1_1 = label("Label1_1", QStringLiteral("Value:"), 990);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(kBoxLeft, 1260, kBoxWidth, 315));
    Label1_2 = label("Label1_2", QStringLiteral("Condition:"), 1740);
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setEditable(false);
    Combo2->setGeometry(TwipsRect(kBoxLeft, 2025, kBoxWidth, 315));
    cmdAddCon = button(this, "cmdAddCon", QStringLiteral("&Add"), 270, 2520);
    cmdClearCon = button(this, "cmdClearCon", QStringLiteral("&Clear"), 1500, 2520);
    txtSQL = new QPlainTextEdit(this);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    txtSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on rather than typing a tab into the criteria.
    txtSQL->setTabChangesFocus(true);
    txtSQL->setGeometry(TwipsRect(kBoxLeft, kSqlTop, kBoxWidth, 2100));

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    cmdFind = button(Picture1, "cmdFind", QStringLiteral("&Find"), 225, 165);
    cmdFNext = button(Picture1, "cmdFNext", QStringLiteral("&Next"), 1455, 165);
    cmdNewList = button(Picture1, "cmdNewList", QStringLiteral("&List"), 225, 645);
    cmdClose = button(Picture1, "cmdClose", QStringLiteral("Cl&ose"), 1455, 645);

    connect(cmdAddCon, &QPushButton::clicked, this, &frmFindRec::cmdAddCon_Click);
    connect(cmdClearCon, &QPushButton::clicked, this, &frmFindRec::cmdClearCon_Click);
    connect(cmdFind, &QPushButton::clicked, this, &frmFindRec::cmdFind_Click);
    connect(cmdFNext, &QPushButton::clicked, this, &frmFindRec::cmdFNext_Click);
    connect(cmdNewList, &QPushButton::clicked, this, &frmFindRec::cmdNewList_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmFindRec::cmdClose_Click);
    // The operators follow the chosen field's type class at once, so that a condition is
    // never built with an operator its field does not take.
    connect(Combo1, &QComboBox::currentIndexChanged, this, &frmFindRec::followField);

    // Both lists are pick-only: typed characters are swallowed.
    Combo1->installEventFilter(this);
    Combo2->installEventFilter(this);

    // The pane can never be made narrower than its boxes.
    setMinimumWidth(Twips(kPaneWidth));
    resize(TwipsSize(kPaneWidth, kPaneHeight));
}

frmFindRec::~frmFindRec()
{
    // Unload is guarded by m_unloaded, so after closeEvent has already run it, it does nothing
    // here.
    Unload();
}

QSize frmFindRec::sizeHint() const
{
    return TwipsSize(kPaneWidth, kPaneHeight);
}

void frmFindRec::Install()
{
    SetFindTargetHandler([](QWidget* window, const QString& table) {
        // A request without a window is ignored.
        if (!window)
            return;
        // The first FindRec loads the pane; the window then docks it with ShowFindRec.
        if (!g_pane) {
            g_pane = new frmFindRec();
            g_pane->Load();
        }
        // Every request, even for the same table, resets the cursor and the field list through
        // SetConn.
        g_pane->tTable = table;
        g_pane->SetConn();
    });
}

frmFindRec* frmFindRec::instance()
{
    return g_pane;
}

void frmFindRec::Load()
{
    // Load also sets g_pane, so a pane built outside Install becomes the shared one.
    g_pane = this;
    LocalizeForm(this);
    WindowRegistry::add(this);
    SetFindPane(this);
    if (QWidget* pane = MainWindow().leftPane)
        pane->show();
    try {
        // An open failure is kept as text rather than thrown, so the pane still loads.
        m_conn = OpenDatabase();
    } catch (const DbError& e) {
        // Find and Next report the missing connection when they are used.
        m_openError = e.text();
    }
    MapField();
    // Until SetConn fills Combo1, MapField finds no caption, so this lists the operators for
    // whatever nFieldType holds.
    FillOperators();
}

void frmFindRec::releaseDatabase()
{
    // Without a connection there is nothing to release, and m_released stays false, so
    // reopenDatabase will not open one.
    if (!m_conn)
        return;
    // The cursor was built on *m_conn, so it is dropped before the connection.
    m_cursor.reset();
    m_conn.reset();
    m_released = true;
}

void frmFindRec::reopenDatabase()
{
    if (!m_released)
        return;
    m_released = false;
    try {
        m_conn = OpenDatabase();
        m_openError.clear();
    } catch (const DbError& e) {
        m_openError = e.text();
    }
    // SetConn builds the cursor on the new connection for the current table and goes back to the
    // first field.
    SetConn();
}

void frmFindRec::SetConn()
{
    // A change of table forgets the last hit.
    bFound = false;
    // Blocking Combo1 stops clear() and addItems from calling followField halfway through; it is
    // called once at the end.
    const QSignalBlocker block(Combo1);
    Combo1->clear();
    m_cursor.reset();
    const SearchTable* table = SearchCatalogue::table(tTable);
    // An unknown table or a missing connection leaves the field list empty and no cursor, which
    // requireCursor reports later.
    if (!table || !m_conn)
        return;
    m_cursor = std::make_unique<SearchCursor>(*m_conn, *table);
    Combo1->addItems(table->fieldCaptions());
    Combo1->setCurrentIndex(0);
    followField();
}

void frmFindRec::followField()
{
    const SearchFieldType before = nFieldType;
    MapField();
    // The operators are refilled only when the type class changes, so picking another field of the
    // same class keeps the chosen condition.
    if (nFieldType != before)
        FillOperators();
}

void frmFindRec::MapField()
{
    const SearchTable* table = SearchCatalogue::table(tTable);
    const SearchField* f = table ? table->field(Combo1->currentText()) : nullptr;
    if (!f)
        return; // a text that is no caption leaves the field as it was
    tField = f->column;
    nFieldType = f->type;
}

void frmFindRec::FillOperators()
{
    Combo2->clear();
    Combo2->addItems(SearchCatalogue::operators(nFieldType));
    Combo2->setCurrentIndex(0);
}

QString frmFindRec::BuildCondition()
{
    // MapField keeps tField and nFieldType current. The field is looked up again because the
    // builder takes the SearchField itself, which is null when the caption matches none.
    MapField();
    const SearchTable* table = SearchCatalogue::table(tTable);
    const SearchField* f = table ? table->field(Combo1->currentText()) : nullptr;
    return SearchCriteria::buildCondition(f, Combo2->currentText(), Text1->text());
}

QString frmFindRec::GetCriteria() const
{
    return txtSQL->toPlainText().trimmed();
}

void frmFindRec::cmdAddCon_Click()
{
    const QString condition = BuildCondition();
    if (condition.isEmpty())
        return;
    // When appendCondition gives back no text, the box keeps its old contents.
    if (const auto box = SearchCriteria::appendCondition(txtSQL->toPlainText(), condition))
        txtSQL->setPlainText(*box);
}

void frmFindRec::cmdClearCon_Click()
{
    txtSQL->clear();
}

SearchCursor& frmFindRec::requireCursor() const
{
    // The missing connection is reported first, with the saved open error when there is one; a
    // missing cursor is reported only after that.
    if (!m_conn)
        throw DbError(m_openError.isEmpty() ? QStringLiteral("The database could not be opened.")
                                            : m_openError);
    if (!m_cursor)
        throw DbError(QStringLiteral("There is no table to search. Choose Find in a table "
                                     "window first."));
    return *m_cursor;
}

void frmFindRec::fail(const QString& text)
{
    bFound = false;
    // Every failure clears bFound and is reported through the agent.
    AgentSay(text, QStringLiteral("Search Result"), QStringLiteral("Decline"), false, true, true,
             true);
}

void frmFindRec::moveTarget(const QVariant& key)
{
    // A hit counts only when three things hold: the searched window is still open, a RecordForm is
    // browsing, and RecMoveToKey succeeds; bFound is set only then.
    QWidget* target = FindTargetForm();
    if (!target) {
        fail(QStringLiteral("The window that was searched is closed. Choose Find in a table "
                            "window to search it again."));
        return;
    }
    // Windows that are not a RecordForm skip the state check.
    if (auto* form = qobject_cast<RecordForm*>(target);
        form && form->state() != RecordForm::State::Browsing) {
        fail(QStringLiteral("The record was found, but the window is adding or editing a "
                            "record. Update or Cancel it first, then search again."));
        return;
    }
    auto* commands = qobject_cast<RecordCommands*>(target);
    if (!commands || !commands->RecMoveToKey(key)) {
        fail(QStringLiteral("The record was found, but the window has not read it yet. Refresh "
                            "the window, then search again."));
        return;
    }
    bFound = true;
}

// step is a member-function pointer: Find passes find and Next passes next, and both share this
// outcome and error handling.
void frmFindRec::search(SearchCursor::Outcome (SearchCursor::*step)(const CompiledCriteria&))
{
    try {
        SearchCursor& cursor = requireCursor();
        // The criteria are compiled from the current text on every press, so edits made between
        // Find and Next take effect.
        const CompiledCriteria criteria = SearchCriteria::compile(cursor.table(), GetCriteria());
        switch ((cursor.*step)(criteria)) {
        case SearchCursor::Outcome::Nothing:
            // Nothing returns without a message and leaves bFound as it was.
            return;
        case SearchCursor::Outcome::NoMatch:
            fail(QStringLiteral("No such record exists in the database."));
            return;
        case SearchCursor::Outcome::Found:
            moveTarget(cursor.foundKey());
            return;
        }
    } catch (const DbError& e) {
        fail(e.text());
    } catch (const std::exception& e) {
        // Any other standard exception is shown with its what() text, read as local 8-bit.
        fail(QString::fromLocal8Bit(e.what()));
    }
}

void frmFindRec::cmdFind_Click()
{
    search(&SearchCursor::find);
}

void frmFindRec::cmdFNext_Click()
{
    search(&SearchCursor::next);
}

void frmFindRec::cmdNewList_Click()
{
    const SearchTable* table = SearchCatalogue::table(tTable);
    CompiledCriteria criteria;
    try {
        // A missing table is thrown as a DbError so that it is reported just like a criteria
        // refused by compile.
        if (!table)
            throw DbError(QStringLiteral("There is no table to list. Choose Find in a table "
                                         "window first."));
        criteria = SearchCriteria::compile(*table, GetCriteria());
    } catch (const DbError& e) {
        // The criteria is refused before any window opens.
        AgentSay(e.text(), QStringLiteral("Search Result"), QStringLiteral("Decline"), false, true,
                 true, true);
        return;
    }
    // Each List press opens a new results window, and frmNewFound points to the latest one.
    auto* window = new frmFindRes();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->tTableName = tTable;
    window->Criteria = criteria;
    frmNewFound = window;
    window->Load();
    ShowChildWindow(window);
}

void frmFindRec::cmdClose_Click()
{
    close();
}

void frmFindRec::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int strip = Twips(kStripHeight);
    // The button strip is pinned to the bottom. The criteria box takes the height from its top to
    // the strip, less 150 twips, and never less than 0.
    Picture1->setGeometry(0, height() - strip, width(), strip);
    const int sqlHeight = height() - strip - Twips(kSqlTop) - Twips(150);
    txtSQL->setGeometry(Twips(kBoxLeft), Twips(kSqlTop), Twips(kBoxWidth), std::max(0, sqlHeight));
}

void frmFindRec::keyPressEvent(QKeyEvent* event)
{
    // Close is the pane's default and cancel button. Keys typed into the criteria box stay
    // there.
    switch (event->key()) {
    case Qt::Key_Escape:
        cmdClose_Click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter closes the pane unless the focus is in the criteria text or on a button, where
        // that widget handles it.
        if (!qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()) &&
            !qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
            cmdClose_Click();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

bool frmFindRec::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Combo1 || watched == Combo2) && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Printable characters are swallowed, while keys with empty or non-printing text, such as
        // the arrows, still reach the list.
        if (!text.isEmpty() && text.at(0).isPrint())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmFindRec::Unload()
{
    // Unload runs at most once per pane.
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_cursor.reset();
    m_conn.reset();
    WindowRegistry::remove(this);
}

void frmFindRec::closeEvent(QCloseEvent* event)
{
    Unload();
    // The table windows stop re-targeting a pane that is not shown.
    HideFindRec();
    // Pops every override cursor still on the stack, however many were pushed.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    event->accept();
}
