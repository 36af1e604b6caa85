#pragma once

// Collects the log lines written through spdlog's default logger while it lives, so tests can
// check which lines a step wrote. Restores the previous default logger when it goes.

#include <memory>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <string>
#include <vector>

class LogCapture
{
public:
    LogCapture()
        : m_sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000)),
          m_previous(spdlog::default_logger())
    {
        m_sink->set_pattern("%l %v");
        auto logger = std::make_shared<spdlog::logger>("capture", m_sink);
        logger->set_level(spdlog::level::debug);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every line so far as "<level> <text>", e.g. "warning cue FILE missing ...".
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out = m_sink->last_formatted();
        for (std::string &line : out) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
        }
        return out;
    }

    // The lines that contain the text.
    std::vector<std::string> matching(const std::string &text) const
    {
        std::vector<std::string> out;
        for (const std::string &line : lines()) {
            if (line.find(text) != std::string::npos)
                out.push_back(line);
        }
        return out;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
    std::shared_ptr<spdlog::logger> m_previous;
};
