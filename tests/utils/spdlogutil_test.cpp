/*
 * Checks the logging setup against the bytes written to disk. logInit opens a file log that starts
 * each run with a line of 34 hyphens, rotates at 1 MiB and appends on a later run; outputMessage,
 * installed as Qt's message handler, routes Qt messages into the same log with a "[QD] " prefix.
 * When the file cannot be opened, logInit returns false, logFileSink stays null and the default
 * logger keeps one sink. Each test calls logInit on a fresh temp folder and reads the file back
 * raw so the CRLF line ends show.
 */
#include "utils/spdlogutil.h"

#include "filebytes.h"
#include "tempenv.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

TEST(Logging, LinesHavePatternCrlfAndQtMessages)
{
    const fs::path file = lmtest::makeTempDir() / "logs" / "lumora.log";
    ASSERT_TRUE(logInit(file.string()));
    qInstallMessageHandler(outputMessage);
    SPDLOG_INFO("hello {}", 42);
    // Debug lines, both from spdlog and from Qt, fall below the level written, so neither reaches
    // the file.
    SPDLOG_DEBUG("dropped");
    qWarning("x");
    qDebug("qt debug dropped");
    qCritical("bad");
    qInstallMessageHandler(nullptr);

    const std::string text = readBytes(file);
    // Each line holds a month-day time stamp with milliseconds, one level letter, a bar and the
    // text, and ends in \r because getline strips only the \n.
    const std::regex line(R"(\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d ([IWE]) \| (.*)\r)");
    std::vector<std::pair<std::string, std::string>> got;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        got.emplace_back(m[1], m[2]);
    }
    const std::vector<std::pair<std::string, std::string>> want = {
        {"I", std::string(34, '-')}, {"I", "hello 42"}, {"W", "[QD] x"}, {"E", "[QD] bad"}};
    EXPECT_EQ(got, want);
}

TEST(Logging, RotatesAtOneMebibyteAndAppendsOnNextRun)
{
    const fs::path dir = lmtest::makeTempDir();
    const fs::path file = dir / "lumora.log";
    ASSERT_TRUE(logInit(file.string()));
    const std::string chunk(1000, 'a');
    // 1600 lines of 1000 characters make over 1.5 MB: one rotation at 1 MiB (1048576 bytes) but
    // not two, so lumora.1.log exists and lumora.2.log does not.
    for (int i = 0; i < 1600; ++i)
        SPDLOG_INFO("{}", chunk);
    EXPECT_TRUE(fs::exists(dir / "lumora.log"));
    EXPECT_TRUE(fs::exists(dir / "lumora.1.log"));
    EXPECT_FALSE(fs::exists(dir / "lumora.2.log"));
    EXPECT_LE(fs::file_size(dir / "lumora.1.log"), 1048576u);

    const auto before = fs::file_size(file);
    // The second logInit appends rather than truncating, so the file only grows.
    ASSERT_TRUE(logInit(file.string())); // a second run appends after its hyphen line
    SPDLOG_INFO("second run");
    const std::string text = readBytes(file);
    EXPECT_GT(fs::file_size(file), before);
    EXPECT_NE(text.find(std::string(34, '-') + "\r\n"), std::string::npos);
    EXPECT_NE(text.rfind("second run\r\n"), std::string::npos);
}

TEST(Logging, UnopenableFileFallsBackToConsole)
{
    const fs::path dir = lmtest::makeTempDir();
    std::ofstream(dir / "plain") << "x";
    // The parent "plain" is a regular file, so no log file can be created beneath it.
    EXPECT_FALSE(logInit((dir / "plain" / "lumora.log").string()));
    EXPECT_EQ(logFileSink, nullptr);
    SPDLOG_INFO("still logging");
    ASSERT_NE(spdlog::default_logger(), nullptr);
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), 1u);
}

} // namespace
