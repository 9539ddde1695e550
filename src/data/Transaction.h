#pragma once

class Connection;

// Commits only when asked to; rolls back when dropped before that. Inside a transaction
// that is already open on the connection it is a savepoint of its own: its commit keeps its
// writes for the outer commit, and dropping it undoes only them.
class Transaction
{
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
    bool m_nested = false;
};
