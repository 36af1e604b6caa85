#pragma once
// RAII handle of one open SQLite database file. Opened at the start of a database operation and
// closed at its end: no connection outlives the operation. Used by one thread at a time (the
// caller holds the database lock).

#include <string>

struct sqlite3;

namespace db::sql {

enum class OpenMode { ReadWrite, ReadOnly };

class Connection {
public:
    // Opens the file: ReadWrite creates it when missing, ReadOnly never creates or changes it.
    // Raises SqlError on failure.
    explicit Connection(const std::string &path, OpenMode mode = OpenMode::ReadWrite);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }

    // Runs fixed statement text (schema statements only: never built from row values).
    void exec(const std::string &sql);

    // Raises SqlError with the connection's current message when rc is not SQLITE_OK.
    void check(int rc) const;

private:
    sqlite3 *m_db = nullptr;
};

} // namespace db::sql
