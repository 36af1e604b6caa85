/*
 * Checks a file's Authenticode signature by running osslsigncode, first with its default trust and
 * then, if that fails and an extra CA file is known, again with -CAfile. runQuiet starts the tool
 * with posix_spawnp (PATH lookup, no shell), sends its output to /dev/null and waits for it. Only
 * the exit status decides the result. The extra CA file set by setTrustedCaFile lives in a
 * mutex-guarded global. trustedCaFile falls back to the environment and then to the build-time
 * default.
 */
#include "corekit/platform/codesign.h"

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

#ifndef LM_TRUSTED_CA_FILE_DEFAULT
// Without a build setting, the default is an empty path, which means no extra CA.
#define LM_TRUSTED_CA_FILE_DEFAULT ""
#endif

namespace corekit::platform {
namespace {

std::mutex g_mutex;
// Guarded by g_mutex; empty means not set.
std::filesystem::path g_caFile;

// Runs the verifier with its output discarded (it prints the whole certificate chain); its exit
// status is the verdict. Gives the status, or -1 when it could not run.
int runQuiet(const std::vector<std::string> &args)
{
    // argv points into the strings of args, so args must outlive the spawn. The const_cast is
    // needed only because the spawn call takes char pointers.
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    // A wait interrupted by a signal is repeated; any other failure counts as the tool not
    // running.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A tool ended by a signal gives -1 instead of a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void setTrustedCaFile(const std::filesystem::path &file)
{
    std::lock_guard lock(g_mutex);
    g_caFile = file;
}

std::filesystem::path trustedCaFile()
{
    std::lock_guard lock(g_mutex);
    if (!g_caFile.empty())
        return g_caFile;
    const char *env = std::getenv("LM_TRUSTED_CA_FILE");
    // An empty LM_TRUSTED_CA_FILE counts as unset.
    return std::filesystem::path(env && *env ? env : LM_TRUSTED_CA_FILE_DEFAULT);
}

bool verifyCodeSignature(const std::filesystem::path &file, std::string *error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (error)
            *error = "no such file: " + file.string();
        return false;
    }
    // First against the system's store (the verifier's default CA file), then the extra CA.
    std::vector<std::string> args = {"osslsigncode", "verify", "-in", file.string()};
    int rc = runQuiet(args);
    const auto ca = trustedCaFile();
    if (rc != 0 && !ca.empty()) {
        args.insert(args.end(), {"-CAfile", ca.string()});
        rc = runQuiet(args);
    }
    if (rc == 0)
        return true;
    if (error)
        *error = rc < 0 ? "osslsigncode could not run" : "no valid signature of a trusted publisher";
    return false;
}

} // namespace corekit::platform
