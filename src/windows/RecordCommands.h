#pragma once

#include <QtPlugin>

// The record commands of every table window. The main toolbar and the search pane reach
// the active window through this interface (found with qobject_cast), never by name.
class RecordCommands
{
public:
    virtual ~RecordCommands() = default;
    virtual void AddRec() = 0;
    virtual void FindRec() = 0;
    virtual void EditRec() = 0;
    virtual void UpdateRec() = 0;
    virtual void DeleteRec() = 0;
    virtual void RefreshRec() = 0;
    virtual void CloseRec() = 0;
    // Moves the window to the row with this key (the table's key, or rowid for a table
    // without one). False when the window is adding or editing, or the row is not in its
    // rows.
    virtual bool RecMoveToKey(const QVariant& key) = 0;
    // The table the window shows, for the search pane.
    virtual QString RecTable() const = 0;
};

#define RecordCommands_iid "kov.RecordCommands"
Q_DECLARE_INTERFACE(RecordCommands, RecordCommands_iid)
