#include "utils/spdlogutil.h"

#include "corekit/fileutil.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <sys/stat.h>
#include <vector>

std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> logFileSink;

namespace {
constexpr std::size_t kMaxFileSize = 1048576;
constexpr std::size_t kRotatedFiles = 2;
} // namespace

bool logInit(const std::string &filePath)
{
    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
    bool fileOpen = false;
    // The log is for the user alone: the file is made private whenever the sink opens it (also
    // after a rotation), and rotated files of an earlier run lose their group and other rights.
    spdlog::file_event_handlers events;
    events.after_open = [](const spdlog::filename_t &, std::FILE *file) { ::fchmod(fileno(file), 0600); };
    for (std::size_t index = 1; index <= kRotatedFiles; ++index)
        corekit::restrictToOwner(spdlog::sinks::rotating_file_sink_mt::calc_filename(filePath, index));
    try {
        logFileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(filePath, kMaxFileSize,
                                                                             kRotatedFiles, false, events);
        sinks.push_back(logFileSink);
        fileOpen = true;
    } catch (const spdlog::spdlog_ex &e) {
        // The run goes on with the console only; the reason is logged once the logger exists.
        logFileSink.reset();
        std::fprintf(stderr, "log file not opened: %s\n", e.what());
    }

    auto logger = std::make_shared<spdlog::logger>("multi_sink", sinks.begin(), sinks.end());
    spdlog::drop("multi_sink");
    spdlog::register_logger(logger);
    spdlog::set_default_logger(logger);
    // Lines end with CR LF, as the log files are read on other systems too.
    spdlog::set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%m-%d %T.%e %L | %v", spdlog::pattern_time_type::local, std::string("\r\n")));
    spdlog::set_level(spdlog::level::info);
    spdlog::flush_on(spdlog::level::info);
    SPDLOG_INFO("----------------------------------");
    if (!fileOpen)
        SPDLOG_ERROR("log file cannot be opened: {}", filePath);
    return fileOpen;
}

void outputMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    const std::string msg = text.toStdString();
    switch (type) {
    case QtDebugMsg:
        SPDLOG_DEBUG("[QD] {}", msg);
        break;
    case QtInfoMsg:
        SPDLOG_INFO("[QD] {}", msg);
        break;
    case QtWarningMsg:
        SPDLOG_WARN("[QD] {}", msg);
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        SPDLOG_ERROR("[QD] {}", msg);
        break;
    }
}
