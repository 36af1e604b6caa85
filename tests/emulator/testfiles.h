#pragma once

// Small file helpers for the emulator tests: whole-file bytes in and out, and modification times.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testfiles {

inline void write(const std::filesystem::path &path, const std::string &bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string read(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Moves the file's modification time one hour back, so a later rewrite shows.
inline std::filesystem::file_time_type age(const std::filesystem::path &path)
{
    const auto old = std::filesystem::last_write_time(path) - std::chrono::hours(1);
    std::filesystem::last_write_time(path, old);
    return old;
}

} // namespace testfiles
