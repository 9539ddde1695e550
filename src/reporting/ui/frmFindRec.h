#pragma once

#include "reporting/SearchCatalogue.h"
#include "reporting/SearchCursor.h"
#include "windows/DatabaseWindows.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class Connection;
class frmFindRes;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The search pane, docked in the main window's left pane. It works for one table window at
// a time (the find target): the user builds conditions from a field, an operator and a
// value; Find and Next move the target window to each matching row by its key, and List
// opens a results window with every match.
class frmFindRec : public QWidget, public DatabaseHolder
{
    Q_OBJECT
    Q_INTERFACES(DatabaseHolder)
public:
    explicit frmFindRec(QWidget* parent = nullptr);
    ~frmFindRec() override;

    // Makes the table windows' FindRec and activation reach the pane: the first FindRec
    // loads it, and every re-targeting sets its table and calls SetConn. Called once at
    // start-up.
    static void Install();
    // The loaded pane, or nullptr.
    static frmFindRec* instance();

    // The table searched; set by the table windows before SetConn.
    QString tTable;
    // True once Find or Next moved the target to a match.
    bool bFound = false;
    // The results window of the last List.
    QPointer<frmFindRes> frmNewFound;

    // Opens the connection and shows the main window's left pane.
    void Load();
    // Re-targets the pane to tTable: the field list gets that table's fields, and Find and
    // Next start again from the first row. The criteria box keeps its text.
    void SetConn();

    // While the database file is replaced: the pane lets its connection go, and takes it
    // up again afterwards with its table's fields from the first.
    void releaseDatabase() override;
    void reopenDatabase() override;

    QSize sizeHint() const override;

public Q_SLOTS:
    void cmdAddCon_Click();
    void cmdClearCon_Click();
    void cmdFind_Click();
    void cmdFNext_Click();
    void cmdNewList_Click();
    void cmdClose_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MapField();
    void FillOperators();
    // The chosen field mapped again; the operators follow when its type class changed.
    void followField();
    QString BuildCondition();
    QString GetCriteria() const;
    // Moves the target to the found row, or says why it cannot.
    void moveTarget(const QVariant& key);
    void fail(const QString& text);
    // The cursor of the target table; throws a DbError saying why there is none.
    SearchCursor& requireCursor() const;
    // Find or Next: one step of the cursor, then the target moves or the pane says why not.
    void search(SearchCursor::Outcome (SearchCursor::*step)(const CompiledCriteria&));
    void Unload();

    QLabel* Label1_0 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* Label1_1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label1_2 = nullptr;
    QComboBox* Combo2 = nullptr;
    QPushButton* cmdAddCon = nullptr;
    QPushButton* cmdClearCon = nullptr;
    QPlainTextEdit* txtSQL = nullptr;
    QWidget* Picture1 = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdFNext = nullptr;
    QPushButton* cmdNewList = nullptr;
    QPushButton* cmdClose = nullptr;

    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<SearchCursor> m_cursor;
    bool m_released = false;
    QString tField;
    SearchFieldType nFieldType = SearchFieldType::None;
    QString m_openError;
    bool m_unloaded = false;
};
