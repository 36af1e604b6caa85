#pragma once

// Writes small ZIP archives byte by byte (stored entries), so tests can make exactly the
// archives they need: raw name bytes, the UTF-8 flag, Unix link entries, a wrong CRC. Archive
// bombs (deflated zeros) come from libarchive.

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lmtest {

struct ZipEntry {
    std::string name; // raw bytes as stored
    std::string data;
    bool utf8Flag = false;
    uint32_t unixMode = 0; // e.g. 0120777 for a link (data = link target); 0 = none
    bool badCrc = false;
};

inline uint32_t crc32(const std::string &data)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string zipBytes(const std::vector<ZipEntry> &entries)
{
    std::string out, central;
    auto put16 = [](std::string &s, uint32_t v) { s += char(v & 0xff), s += char((v >> 8) & 0xff); };
    auto put32 = [&](std::string &s, uint32_t v) { put16(s, v & 0xffff), put16(s, v >> 16); };
    for (const auto &e : entries) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32(e.data) ^ (e.badCrc ? 1u : 0u);
        const uint32_t flags = e.utf8Flag ? 0x800 : 0;
        const uint32_t size = static_cast<uint32_t>(e.data.size());
        put32(out, 0x04034b50);
        put16(out, 20), put16(out, flags), put16(out, 0), put16(out, 0), put16(out, 0x21);
        put32(out, crc), put32(out, size), put32(out, size);
        put16(out, static_cast<uint32_t>(e.name.size())), put16(out, 0);
        out += e.name + e.data;

        put32(central, 0x02014b50);
        put16(central, e.unixMode ? (3u << 8 | 20) : 20), put16(central, 20);
        put16(central, flags), put16(central, 0), put16(central, 0), put16(central, 0x21);
        put32(central, crc), put32(central, size), put32(central, size);
        put16(central, static_cast<uint32_t>(e.name.size())), put16(central, 0), put16(central, 0);
        put16(central, 0), put16(central, 0), put32(central, e.unixMode << 16), put32(central, offset);
        central += e.name;
    }
    const uint32_t cdOffset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size())), put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(central.size())), put32(out, cdOffset), put16(out, 0);
    return out;
}

// Writes a ZIP archive of deflated files full of zeros (name and size of each), through
// libarchive: gigabytes of contents take a few kilobytes per hundred MiB. False when it fails.
inline bool writeZeroBomb(const std::filesystem::path &p,
                          const std::vector<std::pair<std::string, uint64_t>> &files)
{
    std::filesystem::create_directories(p.parent_path());
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_zip_set_compression_deflate(a);
    bool ok = archive_write_open_filename(a, p.c_str()) == ARCHIVE_OK;
    const std::string zeros(1 << 20, '\0');
    for (const auto &[name, size] : files) {
        if (!ok)
            break;
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(size));
        ok = archive_write_header(a, e) == ARCHIVE_OK;
        for (uint64_t left = size; ok && left > 0;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
            ok = archive_write_data(a, zeros.data(), n) == static_cast<la_ssize_t>(n);
            left -= n;
        }
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

inline void writeFile(const std::filesystem::path &p, const std::string &bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace lmtest
