#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class Connection;

// The station tree without its widgets: one node per Computer row in ComNo order, each
// keyed by its ComNo, so that rows added or deleted since the last build never move a
// status onto another station's node.

// The images of the tree, in the order of its image list.
enum StationIcon
{
    kIconDisconnect = 1,
    kIconOccupied = 2,
    kIconProblem = 3,
    kIconFree = 4,
    // A status text a station reported that is none of the four (shown as plain text).
    kIconOther = 5
};

// The node text: a Remark shorter than 11 characters (trimmed), else "PC" and the number
// padded to ten digits.
QString StationLabel(int comNo, const QVariant& remark);
// The image of a status text, compared exactly.
int StatusIcon(const QString& status);

struct StationNode
{
    int comNo = 0;
    QString ip;
    QString label;
    QString status;
    int icon = kIconDisconnect;
};

class StationTreeState
{
public:
    // Whether a station is connected from an address (the running server's answer).
    using ConnectedTest = std::function<bool(const QString& ip)>;

    explicit StationTreeState(ConnectedTest connected) : m_connected(std::move(connected)) {}

    const QList<StationNode>& nodes() const { return m_nodes; }
    // The node of a station number, nullptr when it has none.
    const StationNode* node(int comNo) const;
    // The label of the counter PC's own row, "" until one is met.
    QString ownStationLabel() const { return m_ownLabel; }
    void setLocalIP(const QString& ip) { m_localIP = ip; }

    // Reads every row and asks the server which stations are connected: a station that is
    // not connected shows "Disconnect" whatever its status says. Throws DbError.
    void build(Connection& db);
    // The same, keeping the nodes when the stations are still the same ones; rows added or
    // deleted meanwhile rebuild the tree. Throws DbError.
    void refresh(Connection& db);
    // A station's status was written: its node takes the icon of the stored status (the
    // server is not asked). A change of the stations themselves rebuilds. A change that
    // arrives while a build runs is applied after it. The comNos whose node changed, or
    // all when rebuilt. Throws DbError.
    void changeStateColor(Connection& db, const QString& ip);

    // Called after every change of the nodes, with the numbers of the nodes that changed
    // (empty: the whole tree).
    std::function<void(const QList<int>& changed)> onChanged;

private:
    struct Row
    {
        int comNo = 0;
        QString ip;
        QVariant remark;
        QString status;
    };
    static QList<Row> readRows(Connection& db);
    QList<StationNode> nodesFor(const QList<Row>& rows);
    bool sameStations(const QList<Row>& rows) const;
    void applyPending(Connection& db);
    void notify(const QList<int>& changed);

    ConnectedTest m_connected;
    QList<StationNode> m_nodes;
    QString m_ownLabel;
    QString m_localIP;
    bool m_building = false;
    QStringList m_pending;
};
