#pragma once

// Whole-file byte access for the corekit tests, independent of the helpers under test.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lmtest {

inline void putBytes(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string getBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace lmtest
