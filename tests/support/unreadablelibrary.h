#pragma once
// The library database file (DbUtil::dbPath) made unreadable while an UnreadableLibrary lives:
// another connection holds it locked (an exclusive transaction, which no other connection reads
// through), or the file's bytes are not a database (as a damaged file, and unreadable also for a
// test run by root, whom file modes do not stop). The file is as it was afterwards.

#include "db/dbutil.h"
#include "db/sqlconnection.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace lmtest {

enum class Unreadable { LockedByAnotherConnection, NotADatabase };
inline constexpr Unreadable kUnreadableWays[] = {Unreadable::LockedByAnotherConnection,
                                                 Unreadable::NotADatabase};

inline const char *unreadableName(Unreadable how)
{
    return how == Unreadable::LockedByAnotherConnection ? "locked by another connection" : "not a database";
}

class UnreadableLibrary {
public:
    explicit UnreadableLibrary(Unreadable how) : m_path(DbUtil::dbPath())
    {
        if (how == Unreadable::LockedByAnotherConnection) {
            m_holder = std::make_unique<db::sql::Connection>(m_path);
            m_holder->exec("BEGIN EXCLUSIVE");
            return;
        }
        m_saved = m_path + ".saved";
        std::filesystem::copy_file(m_path, m_saved, std::filesystem::copy_options::overwrite_existing);
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    }
    ~UnreadableLibrary()
    {
        m_holder.reset(); // closing the connection ends its transaction
        if (!m_saved.empty())
            std::filesystem::rename(m_saved, m_path);
    }
    UnreadableLibrary(const UnreadableLibrary &) = delete;
    UnreadableLibrary &operator=(const UnreadableLibrary &) = delete;

private:
    std::string m_path;
    std::string m_saved;
    std::unique_ptr<db::sql::Connection> m_holder;
};

} // namespace lmtest
