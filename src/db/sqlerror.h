#pragma once
// The error the storage layer raises inside lm_db. DbUtil catches it at the edge of every
// operation and turns it into a failure result and a log line; it never leaves the library.

#include <stdexcept>
#include <string>

namespace db::sql {

class SqlError : public std::runtime_error {
public:
    SqlError(int code, const std::string &message) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace db::sql
