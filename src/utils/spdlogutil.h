#pragma once
// The program's one log: spdlog's default logger "multi_sink" with a colour console sink and a
// rotating file sink. Every other file logs through SPDLOG_DEBUG/INFO/WARN/ERROR.
//
// Threads: logInit runs once on the GUI thread during start-up, before any other thread exists;
// log calls and outputMessage may come from any thread (each sink has its own lock).

#include <QString>
#include <QtGlobal>
#include <memory>
#include <string>

#include <spdlog/sinks/rotating_file_sink.h>

// The rotating file sink, kept so that the feedback bundle can ask it for the current file name
// (lock the sink's mutex first). Null when the log file could not be opened.
extern std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> logFileSink;

// Sets up the default logger over the file at filePath (UTF-8; the folder is created) and logs
// the run's first line. When the file cannot be opened the program logs to the console only and
// the result is false.
bool logInit(const std::string &filePath);

// Qt's message handler: Qt's own diagnostics go into the log as "[QD] text".
void outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &text);
