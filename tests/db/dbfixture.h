#pragma once
// Test fixture of the database tests: a fresh database file in a private folder, the log
// captured in memory, and plain-SQL access to the file beside DbUtil.

#include "db/dbutil.h"
#include "tempenv.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <string>
#include <vector>

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = (lmtest::makeTempDir("db") / "lumora.db").string();
        DbUtil::setDbPath(path);
        sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
        sink->set_pattern("%l %v");
        auto logger = std::make_shared<spdlog::logger>("test", sink);
        logger->set_level(spdlog::level::debug);
        spdlog::set_default_logger(logger);
    }

    // The captured log lines, each "<level> <text>".
    std::vector<std::string> logLines() const
    {
        auto lines = sink->last_formatted();
        for (auto &line : lines)
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
        return lines;
    }

    // Runs plain SQL on the file; fails the test on an error.
    void sql(const std::string &text) const
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char *error = nullptr;
        const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message << " in " << text;
    }

    // The result of a query: rows joined by ";", columns by "|", NULL as "NULL".
    std::string query(const std::string &text) const
    {
        sqlite3 *db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt *st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK)
            out = std::string("error: ") + sqlite3_errmsg(db);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            if (!out.empty())
                out += ';';
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto *v = sqlite3_column_text(st, i);
                out += (i ? "|" : "") + std::string(v ? reinterpret_cast<const char *>(v) : "NULL");
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    std::string path;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};
