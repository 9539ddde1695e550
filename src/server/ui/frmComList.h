#pragma once

#include "server/StationTree.h"
#include "windows/DatabaseWindows.h"

#include <QWidget>
#include <memory>

class Connection;
class QAction;
class QIcon;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The live tree of the café's stations with their status icons, above a legend. Its
// pop-up menu frees, restarts and shuts down one station or all of them through the
// running station server, refreshes the tree and opens a station's properties. There is
// one for the run: loaded when first shown, afterwards only hidden and shown; the server
// keeps it current through the status signal, also while it is hidden.
class frmComList : public QWidget, public DatabaseHolder
{
    Q_OBJECT
    Q_INTERFACES(DatabaseHolder)
public:
    explicit frmComList(QWidget* parent = nullptr);
    ~frmComList() override;

    // Opens the window's connection and builds the tree (done by the first show).
    void Load();
    bool isLoaded() const { return m_db != nullptr; }

    // Redraws the station with this address, or rebuilds the tree when the stations
    // themselves changed.
    void ChangeStateColor(const QString& ip);
    void BuildTree();
    void RefreshTree();

    // A press on a node: sets the menu items for it and, for the right button, pops the
    // menu up at the pointer.
    void NodeClicked(QTreeWidgetItem* item, bool rightButton);
    // The pop-up menu's items, by name (for the main window's tests as well).
    QAction* menuItem(const QString& name) const;
    QMenu* popupMenu() const { return m_menu; }

    // The node of a station number, nullptr when it has none.
    QTreeWidgetItem* nodeOf(int comNo) const;
    const StationTreeState& state() const { return m_tree; }

    // While the database file is replaced: the tree stays as it was drawn, without a
    // connection, and is built again afterwards.
    void releaseDatabase() override;
    void reopenDatabase() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void showNodes(const QList<int>& changed);
    void paintNode(QTreeWidgetItem* item, const StationNode& node);
    // The window widens, never narrows, so that a node's label is shown whole.
    void fitLabel(const QIcon& icon, const QString& label);
    // The selected node's station number, 0 when none.
    int selectedComNo() const;
    void commandToSelected(const QString& action);
    void commandToAll(const QString& action);
    void ShowProperties();

    QTreeWidget* TreeView1 = nullptr;
    QWidget* Picture1 = nullptr;
    QMenu* m_menu = nullptr;
    std::unique_ptr<Connection> m_db;
    bool m_released = false;
    StationTreeState m_tree;
    bool m_rightClicked = false;
};
