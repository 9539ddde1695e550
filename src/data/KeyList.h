#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class Connection;
class QTimer;
class Statement;

// The integer keys of a query's rows in the query's order, read without holding the
// program up: start() reads the first keys, the rest are read a slice at a time while
// the program is idle, from a read snapshot of their own (a second connection to the
// file), so the keys are those of the moment start() ran. A wish for keys not read yet
// (readTo, readAll, positionOf) reads on until there.
class KeyList : public QObject
{
    Q_OBJECT
public:
    explicit KeyList(QObject* parent = nullptr);
    ~KeyList() override;

    // keySql selects the key alone; params are bound to it. Throws when it cannot start.
    void start(Connection& connection, const QString& keySql, const QVariantList& params);
    // Forgets every key and stops reading.
    void clear();

    // The keys told so far (appended): those read while idle are told now and then, so that
    // grids over the list are not redrawn for every slice.
    int size() const { return m_shown; }
    bool isEmpty() const { return m_shown == 0; }
    qint64 at(int i) const { return m_keys[i]; }
    QVector<qint64> mid(int first, int count) const { return m_keys.mid(first, count); }
    bool complete() const { return !m_statement && m_shown == m_keys.size(); }
    // Reads until there are at least count keys or none are left.
    void readTo(int count);
    // Reads every key left; throws the reason when reading failed.
    void readAll();
    // 1-based position of the key, 0 when it is not among the keys (reading on as needed).
    int positionOf(qint64 key);

    // The list's own changes after a write: a new row's key at the end (every key must have
    // been read), a deleted row's key out.
    void append(qint64 key);
    void removeAt(int i);

    // Keys read at start() and by each idle slice; 0 (the default) reads by time. For tests
    // that need more rows than one read takes.
    static void setKeysPerRead(int keys);

Q_SIGNALS:
    // Keys joined the end (not those of start() or append()).
    void appended(int first, int last);

private:
    void read(int count, bool slice);
    // Tells the keys read but not told yet.
    void tell();
    void stop();
    int search(qint64 key, int from) const;

    QVector<qint64> m_keys;
    int m_shown = 0;
    QElapsedTimer m_told;
    bool m_ascending = true;
    // Kept between starts: a list started again (a window moving to another row) reads
    // through the same second connection.
    std::unique_ptr<Connection> m_reader;
    std::unique_ptr<Statement> m_statement;
    QString m_error;
    QTimer* m_timer = nullptr;
};
