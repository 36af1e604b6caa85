#pragma once
// Brings one table of an open database file in line with its definition while keeping its rows.
// Called by DbUtil::init under the database lock.

#include "db/table.h"

namespace db::sql {

class Connection;

// The columns of a table as the file declares them; empty when the table does not exist.
std::vector<ColumnSpec> fileColumns(Connection &connection, const std::string &table);

// CREATE TABLE text of the definition under the given name.
std::string createTableSql(const TableSpec &definition, const std::string &name);

// Compares the file's columns with the definition by name (NOT NULL, has-default and primary-key
// flags; the declared type is not compared):
// - a missing table is created;
// - extra columns are dropped and missing columns that have a default are added;
// - any other difference (a flag, a missing column without a default, or extra and missing
//   columns together) rebuilds the table through a backup table inside one transaction: the
//   values of the shared columns are copied (a NULL becomes the column's zero value), missing
//   columns get their default or their zero value (0, "" or "[]").
// Raises SqlError on failure; a failed rebuild is rolled back and leaves the table as it was.
void syncTable(Connection &connection, const TableSpec &definition);

} // namespace db::sql
