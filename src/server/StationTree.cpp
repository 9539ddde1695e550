/*
 * Keeps a list of station nodes that mirrors the Computer table, one per row in ComNo order, and
 * tells a listener which nodes changed. build replaces the whole list; refresh reads every row
 * again and, while the set of station numbers is the same, updates only the nodes that differ;
 * changeStateColor updates one node from its stored status. The three share m_building: a change
 * that arrives while build or refresh runs goes into m_pending and is replayed by applyPending
 * after that pass has notified.
 */
#include "server/StationTree.h"

#include "data/Connection.h"
#include "data/Statement.h"
#include "server/StationStatus.h"

#include <algorithm>

QString StationLabel(int comNo, const QVariant& remark)
{
    const QString text = remark.isNull() ? QString() : remark.toString();
    // The length is taken before trimming, so a remark of blanks gives an empty label.
    if (!text.isEmpty() && text.size() < 11)
        return text.trimmed();
    // For example, comNo 7 gives "PC0000000007".
    return QStringLiteral("PC") + QString::number(comNo).rightJustified(10, QLatin1Char('0'));
}

// Case matters, and any other text, the empty one included, gets kIconOther.
int StatusIcon(const QString& status)
{
    if (status == kStatusDisconnect)
        return kIconDisconnect;
    if (status == kStatusOccupied)
        return kIconOccupied;
    if (status == kStatusProblem)
        return kIconProblem;
    if (status == kStatusFree)
        return kIconFree;
    return kIconOther;
}

const StationNode* StationTreeState::node(int comNo) const
{
    for (const StationNode& n : m_nodes)
        if (n.comNo == comNo)
            return &n;
    return nullptr;
}

// ORDER BY ComNo gives the order that sameStations compares index by index; a null address or
// status becomes an empty string, while Remark stays a QVariant so that StationLabel can tell
// null.
QList<StationTreeState::Row> StationTreeState::readRows(Connection& db)
{
    Statement& st = db.cached(
        QStringLiteral("SELECT ComNo,IPAddr,ComStatus,Remark FROM Computer ORDER BY ComNo"));
    QList<Row> rows;
    while (st.step()) {
        Row r;
        r.comNo = st.value(0).toInt();
        r.ip = st.value(1).toString();
        r.status = st.value(2).toString();
        r.remark = st.value(3);
        rows.append(r);
    }
    st.reset();
    return rows;
}

bool StationTreeState::sameStations(const QList<Row>& rows) const
{
    // Rows are sorted by number, so equal counts and equal numbers at each index mean the same
    // stations: nodes 1,2,3 against rows 1,3,4 differ at index 1.
    if (rows.size() != m_nodes.size())
        return false;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].comNo != m_nodes[i].comNo)
            return false;
    return true;
}

QList<StationNode> StationTreeState::nodesFor(const QList<Row>& rows)
{
    QList<StationNode> nodes;
    for (const Row& r : rows) {
        StationNode n;
        n.comNo = r.comNo;
        n.ip = r.ip;
        n.label = StationLabel(r.comNo, r.remark);
        n.status = r.status;
        // An empty address, or no connected test at all, counts as disconnected without asking.
        const bool connected = !r.ip.isEmpty() && m_connected && m_connected(r.ip);
        n.icon = connected ? StatusIcon(r.status) : kIconDisconnect;
        // m_ownLabel is never cleared, so it keeps an earlier label when no row matches the local
        // address.
        if (!m_localIP.isEmpty() && r.ip == m_localIP)
            m_ownLabel = n.label;
        nodes.append(n);
    }
    return nodes;
}

void StationTreeState::build(Connection& db)
{
    if (m_building)
        return;
    m_building = true;
    // m_building is reset before the error goes on, or every later build, refresh and change would
    // be ignored.
    try {
        const QList<Row> rows = readRows(db);
        m_nodes = nodesFor(rows);
    } catch (...) {
        m_building = false;
        throw;
    }
    m_building = false;
    // The listener hears of the whole tree first; each pending change then notifies its own node.
    notify({});
    applyPending(db);
}

void StationTreeState::refresh(Connection& db)
{
    if (m_building)
        return;
    m_building = true;
    QList<int> changed;
    bool rebuilt = false;
    try {
        const QList<Row> rows = readRows(db);
        const QList<StationNode> fresh = nodesFor(rows);
        if (!sameStations(rows)) {
            m_nodes = fresh;
            rebuilt = true;
        } else {
            for (int i = 0; i < fresh.size(); ++i) {
                StationNode& n = m_nodes[i];
                // The icon can differ while the row does not, because the connected test answered
                // otherwise this time.
                if (n.label != fresh[i].label || n.icon != fresh[i].icon ||
                    n.status != fresh[i].status || n.ip != fresh[i].ip) {
                    n = fresh[i];
                    changed << n.comNo;
                }
            }
        }
    } catch (...) {
        m_building = false;
        throw;
    }
    m_building = false;
    if (rebuilt)
        notify({});
    else if (!changed.isEmpty())
        notify(changed);
    applyPending(db);
}

void StationTreeState::changeStateColor(Connection& db, const QString& ip)
{
    if (m_building) {
        // The pass under way may already have read this row: the change is applied after it.
        if (!m_pending.contains(ip))
            m_pending << ip;
        return;
    }
    // Station numbers are never reused, so a row added or deleted since the last build
    // changes the count or the highest number: then the whole tree is built again.
    Statement& stations = db.cached(QStringLiteral("SELECT COUNT(*),MAX(ComNo) FROM Computer"));
    // With no row, both stay 0, which matches an empty list of nodes.
    int count = 0, highest = 0;
    if (stations.step()) {
        count = stations.value(0).toInt();
        highest = stations.value(1).toInt();
    }
    stations.reset();
    int builtHighest = 0;
    for (const StationNode& n : m_nodes)
        builtHighest = std::max(builtHighest, n.comNo);
    // Nodes 1,2,5 with row 5 deleted and row 6 added keep the count at 3, but the highest number
    // becomes 6, not 5, so the tree is built again.
    if (count != m_nodes.size() || highest != builtHighest) {
        build(db);
        return;
    }
    // Two rows with one address: the lower number is the station.
    Statement& st = db.cached(QStringLiteral(
        "SELECT ComNo,ComStatus FROM Computer WHERE IPAddr=? ORDER BY ComNo LIMIT 1"));
    st.bind(1, ip);
    if (!st.step()) {
        st.reset();
        return; // an address no row holds changes nothing
    }
    const int comNo = st.value(0).toInt();
    const QString status = st.value(1).toString();
    st.reset();
    StationNode* n = nullptr;
    for (StationNode& node : m_nodes)
        if (node.comNo == comNo)
            n = &node;
    // The row exists but has no node yet, so the list is out of date.
    if (!n) {
        build(db);
        return;
    }
    // The connected test is not consulted here, so a node that build showed as disconnected takes
    // its stored status's icon.
    const int icon = StatusIcon(status);
    if (n->icon == icon && n->status == status)
        return;
    n->status = status;
    n->icon = icon;
    notify({comNo});
}

void StationTreeState::applyPending(Connection& db)
{
    while (!m_pending.isEmpty()) {
        // Taken off before the call, as changeStateColor may rebuild, and build itself drains the
        // list.
        const QString ip = m_pending.takeFirst();
        changeStateColor(db, ip);
    }
}

void StationTreeState::notify(const QList<int>& changed)
{
    if (onChanged)
        onChanged(changed);
}
