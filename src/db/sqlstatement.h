#pragma once
// RAII handle of one prepared statement. Values are always bound as parameters; the statement
// text names only fixed tables and columns. Owned by the operation that prepared it; finalized
// before its connection closes.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace db::sql {

class Connection;

class Statement {
public:
    // Prepares the text; raises SqlError on failure.
    Statement(Connection &connection, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameter indexes start at 1, as in SQLite.
    void bind(int index, int64_t value);
    void bind(int index, int32_t value) { bind(index, static_cast<int64_t>(value)); }
    void bind(int index, const std::string &utf8Text); // copied by SQLite (transient)

    // Advances; true while a result row is ready, false at the end. Raises SqlError on failure.
    bool step();

    // Result columns start at 0.
    bool isNull(int column) const;
    int64_t int64At(int column) const;
    std::string textAt(int column) const;

private:
    Connection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace db::sql
