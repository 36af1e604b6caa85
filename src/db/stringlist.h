#pragma once
// List columns ("filenames", "executes", "dependencies"): a list of UTF-8 texts stored as a
// compact JSON array of strings ("[]" when empty), non-ASCII characters as raw UTF-8.

#include <string>
#include <vector>

namespace db::sql {

class Statement;

// The JSON text of a list. Raises nlohmann::json's type error 316 for a text that is not UTF-8.
std::string encodeStringList(const std::vector<std::string> &list);

// The list of a JSON text. Raises nlohmann::json's parse error for text that is not JSON and
// type error 302 for a value that is not an array or an element that is not a string.
std::vector<std::string> decodeStringList(const std::string &json);

// Binds the list's JSON text as a text parameter (copied by SQLite).
void bindStringList(const std::vector<std::string> &list, Statement &statement, int index);

// The list held by a result cell; a NULL cell is an empty list.
std::vector<std::string> extractStringList(const Statement &statement, int column);

} // namespace db::sql
