#pragma once

#include "windows/FieldBinder.h"
#include "windows/RecordCommands.h"
#include "windows/WindowWait.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class Connection;
class Recordset;
class RecordsetModel;
class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

// The table window: a child of the main window over one table, showing one row at a time
// in its boxes, with related rows in grids, the button bar (Add, Edit, Update, Cancel,
// Delete, Refresh, Close), the navigation bar with its status line, the main toolbar's
// record buttons and the docked search pane. Each window states only what differs: its
// definition, its boxes (bound through the field binder or split), its grids and lookup
// lists, and the hooks below.
//
// Controls keep their names; a control of an array joins its name and index with an
// underscore ("Text1_11" for Text1(11)).
class RecordForm : public QWidget, public RecordCommands
{
    Q_OBJECT
    Q_INTERFACES(RecordCommands)
public:
    enum class State
    {
        Browsing,
        Adding,
        Editing
    };

    struct Definition
    {
        QString name;    // the window's object name, e.g. "frmMember"
        QString caption; // also what the print dispatcher reads
        QString table;   // also the search pane's table
        QString keyColumn;
        QString select;          // a fixed list of columns ordered as the search pane orders
        QList<int> printEntries; // entries of the Print drop-down; the first resets the rest
        QSize minimumTwips;
        int gridMarginTwips = 240;   // one child grid: width = inner width - margin
        QList<int> buttonLeftsTwips; // Add/Update, Edit/Cancel, Delete, Refresh, Close
        bool usesToolbar = true;     // false: never touches the main toolbar or Print menu
        bool closeIsDefault = true;  // Enter in a box presses Close
    };

    ~RecordForm() override;

    // The toolbar's commands; each reports its own failure and never throws.
    void AddRec() override;
    void FindRec() override;
    void EditRec() override;
    void UpdateRec() override;
    void DeleteRec() override;
    void RefreshRec() override;
    void CloseRec() override;
    bool RecMoveToKey(const QVariant& key) override;
    QString RecTable() const override;
    // The search pane's move by position (from 1) in the table's order. Refused with a beep
    // while a row is being added or edited, so a pending row is never left or saved by it.
    Q_INVOKABLE bool RecMoveTo(int recNo);

    State state() const { return m_state; }
    const Definition& definition() const { return m_def; }
    // adoPrimaryRS; nullptr when the database could not be opened.
    Recordset* primaryRecordset() const { return m_rs.get(); }
    Connection* connection() const { return m_conn.get(); }
    // A row is current (the new row counts while adding).
    bool hasCurrentRow() const;
    // The current row's key; invalid while adding or without a current row.
    QVariant currentKey() const;
    // A column of the current row (the new row's while adding); empty without a row.
    QVariant current(const QString& column) const;
    // How a card reaches the person: the phone when there is one, else the e-mail address.
    QVariant currentContact(const QString& phoneColumn, const QString& emailColumn) const;
    QString statusText() const;

    // Activation as the main window's area reports it; public for the tracker and tests.
    void Activate();
    void Deactivate();

Q_SIGNALS:
    // The add or edit of a row ended (saved, cancelled or the window closed); what served
    // that one edit (the top-up strip) goes with it.
    void changeEnded();

public Q_SLOTS:
    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdUpdate_Click();
    void cmdCancel_Click();
    void cmdDelete_Click();
    void cmdRefresh_Click();
    void cmdClose_Click();
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();

protected:
    RecordForm(Definition definition, QWidget* parent = nullptr);

    // Called at the end of the window's constructor, once its controls exist: opens the
    // connection and rows, binds, sets the buttons, toolbar and Print menu.
    void Load();

    // What the window declares before Load.
    FieldBinder& binder() { return m_binder; }
    // A box shown in parts (identity card, phone, date parts): emptied without a row,
    // locked with the fields; the window fills it in MoveComplete and joins it in BeforeSave.
    void addSplitBox(QWidget* box);
    // Buttons that only make sense while a row is changed ("+" buttons).
    void addChangeButton(QAbstractButton* button);
    // Labels that show the currency symbol.
    void addCurrencyLabel(QLabel* label);
    // A grid of the rows related to the current row: select has one parameter, the current
    // row's parentColumn. Captions in column order. With keyColumn (an integer key among the
    // selected columns) only the keys are held and rows are read a page at a time as shown,
    // so a row with thousands of related rows moves as fast as one with a few.
    void addChildGrid(QTableView* view, const QString& select, const QString& parentColumn,
                      const QStringList& captions, const QString& keyColumn = {});
    // A pick-only list over a lookup table (names from the window's code, never typed). Its
    // entries are read as the list is scrolled. With unknownText (a message with %1 for the
    // number) the list also takes a typed number, which Update refuses with that message
    // unless the table holds it.
    void addLookupList(QComboBox* box, const QString& table, const QString& column,
                       const QString& unknownText = {});
    // The list's table holds the text as an entry (read by the list yet or not).
    bool lookupHolds(QComboBox* box, const QString& text) const;
    // The grid-only window: a grid over the primary rows themselves, marking the current row;
    // a click on a row moves there while browsing. Captions in column order.
    void setPrimaryGrid(QTableView* view, const QStringList& captions);
    RecordsetModel* primaryGridModel() const { return m_primaryModel.get(); }

    // The window's own steps.
    virtual void MoveComplete(bool hasRow) { Q_UNUSED(hasRow) }
    virtual void AddDefaults() {}
    // Guards and rights before Edit; a UserError refuses the edit.
    virtual void BeginEdit() {}
    // The status line while editing.
    virtual QString EditStatusText() const { return QStringLiteral("Edit Record"); }
    // Validation and joining of split boxes, the operator stamp; a UserError stops the save.
    virtual void BeforeSave() {}
    // Rights before Delete; a UserError refuses the delete.
    virtual void BeforeDelete() {}
    virtual void AfterSave() {}
    virtual void AfterRefresh() {}
    // The window's extra locking rules; the base locks every bound box, split box and list.
    virtual void LockFields(bool locked);
    // Activated while adding or editing (the shared top-up strip is re-targeted here).
    virtual void ActivatedWhileChanging() {}
    // Places the grids in the window (inner size in pixels); the default places one child
    // grid under the fields.
    virtual void LayoutGrids(const QSize& inner);

    void SetButtons(bool browse);
    // Edit switched on or off; the focus never moves on from a disabled Edit to Delete.
    void setEditEnabled(bool enabled);
    void ShowRecordStatus();
    void BindGrids();
    void UnbindGrids();
    // Runs a command, reporting a failure with ShowErrorResult; true when it ran through.
    bool runCommand(const std::function<void()>& command);
    // Slow work of the window's own (a password's hash) waits here: while it runs, the
    // window's commands and its close are refused.
    WindowWait& slowWork() { return m_slowWork; }
    Recordset& requireRecordset() const;
    // The main toolbar, only while this is the active table window.
    void toolbarButtons(int first, int last, bool enabled);
    void printMenu(bool on);
    QList<int> printableEntries() const;
    bool isActiveForm() const;

    QSize sizeHint() const override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;
    QLabel* lblStatus = nullptr;
    QWidget* picButtons = nullptr;
    QWidget* picStatBox = nullptr;

private:
    struct ChildGrid;
    struct LookupList;
    void buildBars();
    void moveComplete();
    bool handleKey(QKeyEvent* event);
    void navigate(const std::function<void(Recordset&)>& move);
    void Unload();
    void fillLookup(LookupList& list);
    void syncPrimaryGrid();
    // The rows were counted: the status line shows the position, or Refresh moves on to the
    // position it kept.
    void rowsCounted();

    Definition m_def;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Recordset> m_rs;
    QString m_openError;
    State m_state = State::Browsing;
    QVariant m_savedBookmark;
    FieldBinder m_binder;
    QList<QPointer<QWidget>> m_splitBoxes;
    QList<QPointer<QAbstractButton>> m_changeButtons;
    QList<QPointer<QLabel>> m_currencyLabels;
    std::vector<std::unique_ptr<ChildGrid>> m_grids;
    std::vector<std::unique_ptr<LookupList>> m_lookups;
    QPointer<QTableView> m_primaryGrid;
    QStringList m_primaryCaptions;
    std::unique_ptr<RecordsetModel> m_primaryModel;
    bool m_syncingGrid = false;
    // The position Refresh stands on once the rows are counted (0: none).
    int m_refreshPosition = 0;
    WindowWait m_slowWork;
    bool m_loaded = false;
    bool m_unloaded = false;
};
