/*
 * Converts between string lists and the JSON text of list columns, and moves that text through a
 * statement parameter or result cell. nlohmann::json does the encoding and decoding, and its
 * exceptions pass to the caller unchanged.
 */
#include "db/stringlist.h"

#include "db/sqlstatement.h"

#include <nlohmann/json.hpp>

namespace db::sql {

std::string encodeStringList(const std::vector<std::string> &list)
{
    // Compact form, no ASCII escaping, strict UTF-8 check.
    return nlohmann::json(list).dump();
}

std::vector<std::string> decodeStringList(const std::string &json)
{
    return nlohmann::json::parse(json).get<std::vector<std::string>>();
}

void bindStringList(const std::vector<std::string> &list, Statement &statement, int index)
{
    statement.bind(index, encodeStringList(list));
}

std::vector<std::string> extractStringList(const Statement &statement, int column)
{
    // Only a NULL cell maps to the empty list here; any TEXT cell, including an empty one, goes to
    // the parser.
    if (statement.isNull(column))
        return {};
    return decodeStringList(statement.textAt(column));
}

} // namespace db::sql
