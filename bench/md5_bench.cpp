// MD5 of a 1 GiB file through corekit::Md5 against the system's md5sum on the same file.
// Prints both speeds and their ratio (md5sum time / Md5 time; the goal is at least 0.95).
// The file is made in a fresh temporary folder and removed at the end.
#include "corekit/fileutil.h"
#include "corekit/md5.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The environment handed to md5sum, so that it runs with this process's environment.
extern char **environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// 1 GiB written and read in 1 MiB chunks, which makes 1,024 chunks.
constexpr std::size_t kFileSize = std::size_t(1) << 30;
constexpr std::size_t kChunk = std::size_t(1) << 20;

bool makeFile(const fs::path &path)
{
    std::ofstream out(path, std::ios::binary);
    // A fixed seed writes the same content on every run.
    std::mt19937_64 gen(42);
    std::vector<std::uint64_t> chunk(kChunk / sizeof(std::uint64_t));
    for (std::size_t done = 0; out && done < kFileSize; done += kChunk) {
        for (auto &w : chunk)
            w = gen();
        out.write(reinterpret_cast<const char *>(chunk.data()), static_cast<std::streamsize>(kChunk));
    }
    // A failed write leaves the stream false; the flush result reports it to main.
    return static_cast<bool>(out.flush());
}

std::string ourDigest(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(kChunk);
    corekit::Md5 md5;
    // The last read may fail with fewer than kChunk bytes; gcount still lets those bytes be
    // hashed. When the size is an exact multiple, the final read gets 0 bytes and the loop stops.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        md5.update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    md5.finalize();
    return md5.hexDigest();
}

// Runs md5sum on the file (no shell) and gives the digest it prints.
std::string md5sumDigest(const fs::path &path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string file = path.string();
    char tool[] = "md5sum";
    char *argv[] = {tool, file.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "md5sum", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The write end must be closed here, or read() would never see end of file after md5sum exits.
    close(fds[1]);
    std::string output;
    char buf[256];
    for (ssize_t n; rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0;)
        output.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    // Any failure gives an empty digest, which main reports as a mismatch.
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    // md5sum prints the 32 hex digits first, then the file name.
    return output.substr(0, 32);
}

template <typename F> double bestSeconds(F &&run, std::string &digest)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        // The digest is kept from the last round; only the time is the best of three.
        digest = run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main()
{
    std::string folder = corekit::getTempPath() + "/md5bench-XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "md5 bench: cannot make a temporary folder\n");
        return 1;
    }
    const fs::path file = fs::path(folder) / "data.bin";
    int result = 1;
    if (!makeFile(file)) {
        std::fprintf(stderr, "md5 bench: cannot write %s\n", file.c_str());
    } else {
        std::string ours, theirs;
        // Warms the page cache so that neither side pays for the first read from disk.
        ourDigest(file); // bring the file into the page cache for both
        const double ourTime = bestSeconds([&] { return ourDigest(file); }, ours);
        const double theirTime = bestSeconds([&] { return md5sumDigest(file); }, theirs);
        const double mib = double(kFileSize) / (1 << 20);
        if (ours.empty() || ours != theirs) {
            std::fprintf(stderr, "md5 bench: digests differ: Md5 %s, md5sum %s\n", ours.c_str(), theirs.c_str());
        } else {
            std::printf("md5 of 1 GiB: Md5 %.0f MiB/s, md5sum %.0f MiB/s\n", mib / ourTime, mib / theirTime);
            // A ratio above 1 means Md5 was faster than md5sum.
            std::printf("ratio (md5sum time / Md5 time): %.2f (goal >= 0.95)\n", theirTime / ourTime);
            result = 0;
        }
    }
    corekit::removePath(folder);
    return result;
}
