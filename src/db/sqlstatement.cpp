/*
 * Wraps one prepared SQLite statement tied to a Connection. Calls whose result code matters go
 * through the connection's check, so failures become SqlError with the connection's message. The
 * destructor finalizes the statement, which lets the connection close afterwards without being
 * busy.
 */
#include "db/sqlstatement.h"

#include "db/sqlconnection.h"

#include <sqlite3.h>

namespace db::sql {

Statement::Statement(Connection &connection, std::string_view sql) : m_connection(connection)
{
    // The explicit length lets the string_view work without a terminating zero.
    m_connection.check(
        sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, int64_t value)
{
    m_connection.check(sqlite3_bind_int64(m_stmt, index, value));
}

void Statement::bind(int index, const std::string &utf8Text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may be destroyed right after
    // binding.
    m_connection.check(
        sqlite3_bind_text64(m_stmt, index, utf8Text.data(), utf8Text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    m_connection.check(rc);
    // SQLITE_DONE gives false; error codes have already thrown in check.
    return rc == SQLITE_ROW;
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int64_t Statement::int64At(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string Statement::textAt(int column) const
{
    const auto *text = sqlite3_column_text(m_stmt, column);
    // A NULL column comes back as an empty string, the same as ''; use isNull to tell them apart.
    if (!text)
        return {};
    // The length comes from sqlite3_column_bytes, read after the text, so embedded zero bytes are
    // kept.
    return std::string(reinterpret_cast<const char *>(text),
                       static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
}

} // namespace db::sql
