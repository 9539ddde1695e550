#pragma once

#include <QString>

class Connection;
struct sqlite3_backup;

// The engine's online backup of one connection's database into another's, in steps the
// caller orders: the destination's write lock first (lock), then the pages (copyAllButLast),
// then the last page and the commit (commit). Until the commit the destination is as it was
// to every other reader and writer, and a PageCopy dropped before it leaves it so; from
// lock() to the commit no other writer commits into the destination. Its making and each
// step throw DbError with `failure` around the failing side's own words; the copy is then
// dropped.
class PageCopy
{
public:
    PageCopy(Connection& from, Connection& to, const QString& failure);
    ~PageCopy();
    PageCopy(const PageCopy&) = delete;
    PageCopy& operator=(const PageCopy&) = delete;

    void lock();
    void copyAllButLast();
    void commit();

private:
    void step(int pages);

    Connection& m_from;
    Connection& m_to;
    QString m_failure;
    sqlite3_backup* m_backup = nullptr;
};
