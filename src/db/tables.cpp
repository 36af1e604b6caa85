// The three table definitions of the library database, in declaration (column) order.
#include "db/table.h"

#include "db/rows.h"

namespace db::sql {

// The entry order is the statement order: replaceSql's columns, bindRow's parameters 1..n,
// selectSql's columns and readRow's result columns 0..n-1 all follow it. Moving an entry therefore
// moves it in every statement at once, but also changes the order that spec() reports to the
// schema comparison.
template <> const Table<Game> &tableOf<Game>()
{
    // Built on the first call as a function-local static, which the language initialises once even
    // with concurrent callers. It lives for the rest of the program, so the returned reference
    // never dangles. Only id is the primary key, and installed is the only column with a default,
    // "1", which spec() reports as that column's default expression.
    static const Table<Game> table{"Game",
                                   {
                                       {"id", &Game::id, "", true},
                                       {"name", &Game::name},
                                       {"size", &Game::size},
                                       {"icon", &Game::icon},
                                       {"save_menu", &Game::save_menu},
                                       {"filenames", &Game::filenames},
                                       {"emu_type", &Game::emu_type},
                                       {"type", &Game::type},
                                       {"update_time", &Game::update_time},
                                       {"installed", &Game::installed, "1"},
                                       {"lang", &Game::lang},
                                   }};
    return table;
}

template <> const Table<Emulator> &tableOf<Emulator>()
{
    // "desc" is an SQL keyword; it works as a column name because quoted() double-quotes every
    // identifier in the generated texts. No column here has a default, so spec() reports an empty
    // default for each.
    static const Table<Emulator> table{"Emulator",
                                       {
                                           {"id", &Emulator::id, "", true},
                                           {"name", &Emulator::name},
                                           {"version", &Emulator::version},
                                           {"download_url", &Emulator::download_url},
                                           {"update_time", &Emulator::update_time},
                                           {"desc", &Emulator::desc},
                                           {"installed", &Emulator::installed},
                                           {"emu_type", &Emulator::emu_type},
                                           {"bit", &Emulator::bit},
                                           {"executes", &Emulator::executes},
                                           {"execute_param", &Emulator::execute_param},
                                           {"config_type", &Emulator::config_type},
                                           {"key_configs", &Emulator::key_configs},
                                           {"set_configs", &Emulator::set_configs},
                                           {"dependencies", &Emulator::dependencies},
                                       }};
    return table;
}

template <> const Table<DownloadTask> &tableOf<DownloadTask>()
{
    // Apart from status_text, every column has an empty default. Each column's declared type comes
    // from the member pointer's alternative in Member, mapped through spec()'s type table.
    static const Table<DownloadTask> table{"DownloadTask",
                                           {
                                               {"id", &DownloadTask::id, "", true},
                                               {"name", &DownloadTask::name},
                                               {"downloaded_size", &DownloadTask::downloaded_size},
                                               {"total_size", &DownloadTask::total_size},
                                               {"status", &DownloadTask::status},
                                               {"ico", &DownloadTask::ico},
                                               {"item_type", &DownloadTask::item_type},
                                               {"tid", &DownloadTask::tid},
                                               // Added later: its default lets the start add
                                               // it to an older file's table, rows and all.
                                               {"status_text", &DownloadTask::status_text, "''"},
                                           }};
    // Every call returns the same object, so callers may keep the reference.
    return table;
}

} // namespace db::sql
