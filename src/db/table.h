#pragma once
// Column descriptors of the storage layer: one descriptor per stored field of a row record,
// naming the column, the member it maps to and its constraints. From them come the CREATE TABLE
// text, the fixed statement texts and the binders that move a row to and from a statement.
// Every column is NOT NULL; the declared type follows the member's type.

#include "db/sqlstatement.h"
#include "db/stringlist.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace db::sql {

// What the schema synchronisation compares: the file's or the definition's view of a column.
struct ColumnSpec {
    std::string name;
    std::string type; // INTEGER, TEXT or BLOB
    bool notNull = true;
    std::string dflt; // default expression; empty when the column has none
    bool primaryKey = false;
};

struct TableSpec {
    std::string name;
    std::vector<ColumnSpec> columns; // declaration order
};

template <class Row>
using Member = std::variant<int64_t Row::*, int32_t Row::*, bool Row::*, std::string Row::*,
                            std::vector<std::string> Row::*>;

template <class Row> struct Column {
    const char *name;
    Member<Row> member;
    const char *dflt = ""; // default expression, e.g. "1"
    bool primaryKey = false;
};

template <class Row> struct Table {
    const char *name;
    std::vector<Column<Row>> columns;

    TableSpec spec() const
    {
        TableSpec t{name, {}};
        for (const auto &c : columns) {
            static const char *const types[] = {"INTEGER", "INTEGER", "INTEGER", "TEXT", "BLOB"};
            t.columns.push_back({c.name, types[c.member.index()], true, c.dflt, c.primaryKey});
        }
        return t;
    }
};

// The definition of a row type's table; defined in tables.cpp for the three rows.
template <class Row> const Table<Row> &tableOf();

// Identifiers are always double-quoted ("desc" is a keyword); a quote inside is doubled, so a
// column name read from a foreign file cannot change the statement.
inline std::string quoted(const std::string &identifier)
{
    std::string out = "\"";
    for (char ch : identifier)
        out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + '"';
}

template <class Row> std::string columnList(const Table<Row> &table)
{
    std::string list;
    for (const auto &c : table.columns)
        list += (list.empty() ? "" : ",") + quoted(c.name);
    return list;
}

// SELECT of every column in declaration order; the caller appends fixed WHERE/ORDER/LIMIT text.
template <class Row> std::string selectSql(const Table<Row> &table)
{
    return "SELECT " + columnList(table) + " FROM " + quoted(table.name);
}

template <class Row> std::string replaceSql(const Table<Row> &table)
{
    std::string marks;
    for (size_t i = 0; i < table.columns.size(); ++i)
        marks += i ? ",?" : "?";
    return "REPLACE INTO " + quoted(table.name) + " (" + columnList(table) + ") VALUES (" + marks + ")";
}

// Binds every column of the row to parameters 1..n in declaration order.
template <class Row> void bindRow(const Table<Row> &table, const Row &row, Statement &statement)
{
    int index = 1;
    for (const auto &c : table.columns) {
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(row.*member)>;
                if constexpr (std::is_same_v<T, std::vector<std::string>>)
                    bindStringList(row.*member, statement, index);
                else if constexpr (std::is_same_v<T, bool>)
                    statement.bind(index, static_cast<int64_t>(row.*member ? 1 : 0));
                else
                    statement.bind(index, row.*member);
            },
            c.member);
        ++index;
    }
}

// Reads result columns 0..n-1 (a SELECT made by selectSql) into a fresh row.
template <class Row> Row readRow(const Table<Row> &table, const Statement &statement)
{
    Row row;
    int column = 0;
    for (const auto &c : table.columns) {
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(row.*member)>;
                if constexpr (std::is_same_v<T, std::vector<std::string>>)
                    row.*member = extractStringList(statement, column);
                else if constexpr (std::is_same_v<T, std::string>)
                    row.*member = statement.textAt(column);
                else if constexpr (std::is_same_v<T, bool>)
                    row.*member = statement.int64At(column) != 0;
                else
                    row.*member = static_cast<T>(statement.int64At(column));
            },
            c.member);
        ++column;
    }
    return row;
}

} // namespace db::sql

namespace db {
struct Game;
struct Emulator;
struct DownloadTask;
namespace sql {
template <> const Table<Game> &tableOf<Game>();
template <> const Table<Emulator> &tableOf<Emulator>();
template <> const Table<DownloadTask> &tableOf<DownloadTask>();
} // namespace sql
} // namespace db
