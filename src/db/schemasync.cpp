#include "db/schemasync.h"

#include "corekit/stringutil.h"
#include "db/sqlconnection.h"

#include <algorithm>

namespace db::sql {

namespace {

// SQLite matches column names without regard to ASCII case: "Name" in a file is the column "name".
const ColumnSpec *findColumn(const std::vector<ColumnSpec> &columns, const std::string &name)
{
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const ColumnSpec &c) { return corekit::equalsIgnoreCase(c.name, name); });
    return it == columns.end() ? nullptr : &*it;
}

std::string columnDefinition(const ColumnSpec &c)
{
    std::string sql = quoted(c.name) + ' ' + c.type;
    if (c.primaryKey)
        sql += " PRIMARY KEY";
    if (c.notNull)
        sql += " NOT NULL";
    // The default is wrapped in parentheses so that any expression is accepted as a default.
    if (!c.dflt.empty())
        sql += " DEFAULT (" + c.dflt + ')';
    return sql;
}

// The value a NOT NULL column takes when a rebuilt table has nothing for it.
std::string zeroValue(const ColumnSpec &c)
{
    if (c.type == "TEXT")
        return "''";
    // BLOB columns get an empty JSON array text instead of 0.
    if (c.type == "BLOB")
        return "'[]'";
    return "0";
}

bool tableExists(Connection &connection, const std::string &name)
{
    // The table name is bound as a parameter rather than pasted into the text.
    Statement st(connection, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bind(1, name);
    return st.step();
}

void rebuildTable(Connection &connection, const TableSpec &definition, const std::vector<ColumnSpec> &file)
{
    std::string backup = definition.name + "_backup";
    // Example: if "Game_backup" exists, "Game_backup1", then "Game_backup2" and so on are tried
    // until a name is free.
    for (int n = 1; tableExists(connection, backup); ++n)
        backup = definition.name + "_backup" + std::to_string(n);

    std::string targets;
    std::string values;
    for (const auto &c : definition.columns) {
        std::string value;
        // Shared columns are copied with NULL turned into the zero value. A missing column with a
        // default is left out of the INSERT so SQLite fills in its default; one without a default
        // gets the literal zero value.
        if (findColumn(file, c.name))
            value = "COALESCE(" + quoted(c.name) + ',' + zeroValue(c) + ')';
        else if (c.dflt.empty())
            value = zeroValue(c);
        else
            continue; // the column's default fills it
        targets += (targets.empty() ? "" : ",") + quoted(c.name);
        values += (values.empty() ? "" : ",") + value;
    }

    // The create, copy, drop and rename steps commit together. On any exception the work is rolled
    // back and the error rethrown to the caller.
    connection.exec("BEGIN");
    try {
        connection.exec(createTableSql(definition, backup));
        connection.exec("INSERT INTO " + quoted(backup) + " (" + targets + ") SELECT " + values + " FROM " +
                        quoted(definition.name));
        connection.exec("DROP TABLE " + quoted(definition.name));
        connection.exec("ALTER TABLE " + quoted(backup) + " RENAME TO " + quoted(definition.name));
        connection.exec("COMMIT");
    } catch (...) {
        connection.exec("ROLLBACK");
        throw;
    }
}

} // namespace

std::vector<ColumnSpec> fileColumns(Connection &connection, const std::string &table)
{
    Statement st(connection, "SELECT name, type, \"notnull\", dflt_value, pk, hidden "
                             "FROM pragma_table_xinfo(?)");
    st.bind(1, table);
    std::vector<ColumnSpec> columns;
    while (st.step()) {
        if (st.int64At(5) != 0)
            continue; // hidden columns of virtual tables are not part of the row
        // A NULL dflt_value becomes an empty string, which is how "no default" is expressed
        // throughout. A nonzero pk means the column is part of the primary key.
        columns.push_back({st.textAt(0), st.textAt(1), st.int64At(2) != 0,
                           st.isNull(3) ? std::string() : st.textAt(3), st.int64At(4) != 0});
    }
    return columns;
}

std::string createTableSql(const TableSpec &definition, const std::string &name)
{
    std::string sql = "CREATE TABLE " + quoted(name) + " (";
    for (size_t i = 0; i < definition.columns.size(); ++i)
        sql += (i ? ", " : "") + columnDefinition(definition.columns[i]);
    return sql + ')';
}

void syncTable(Connection &connection, const TableSpec &definition)
{
    const std::vector<ColumnSpec> file = fileColumns(connection, definition.name);
    // An empty column list means the table does not exist, so it is created directly with nothing
    // to copy.
    if (file.empty()) {
        connection.exec(createTableSql(definition, definition.name));
        return;
    }

    bool flagsDiffer = false;
    std::vector<std::string> extra;
    for (const auto &f : file) {
        const ColumnSpec *d = findColumn(definition.columns, f.name);
        if (!d)
            extra.push_back(f.name);
        else if (f.notNull != d->notNull || f.dflt.empty() != d->dflt.empty() ||
                 f.primaryKey != d->primaryKey)
            flagsDiffer = true;
    }
    std::vector<const ColumnSpec *> missing;
    bool missingWithoutDefault = false;
    for (const auto &d : definition.columns) {
        if (!findColumn(file, d.name)) {
            missing.push_back(&d);
            missingWithoutDefault = missingWithoutDefault || d.dflt.empty();
        }
    }

    // Example: file columns {a, old} against definition {a, new} rebuild the table even if "new"
    // has a default, because extra and missing columns appear together.
    if (flagsDiffer || missingWithoutDefault || (!missing.empty() && !extra.empty())) {
        rebuildTable(connection, definition, file);
        return;
    }
    // Extra columns are dropped before missing ones are added.
    for (const auto &name : extra)
        connection.exec("ALTER TABLE " + quoted(definition.name) + " DROP COLUMN " + quoted(name));
    for (const ColumnSpec *d : missing)
        connection.exec("ALTER TABLE " + quoted(definition.name) + " ADD COLUMN " + columnDefinition(*d));
}

} // namespace db::sql
