// A stand-in for the program, made of the same frame steps, for the single-instance and restart
// tests. It works in the folder named by LM_CHILD_DIR: it writes "started-<pid>" once it owns the
// guard, "woken-<pid>" when it receives a wake request, and ends with the code written into
// "exit-code" (the file is removed first). 773 restarts it like the program. It ends with 0 when
// the folder is gone. Each copy keeps "held-<pid>" open without close-on-exec, as a library's
// socket or file may be, and lists in "inherited-<pid>" the files of the folder it found open at
// its start (a restarted copy must find none of its predecessor's).

#include "corekit/platform/instanceguard.h"
#include "utils/instancewake.h"
#include "utils/lmutil.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char *argv[])
{
    corekit::platform::InstanceGuard guard("Lumora");
    if (LmUtil::anotherCopyRuns(guard))
        return 0;
    QCoreApplication app(argc, argv);
    const char *env = std::getenv("LM_CHILD_DIR");
    if (!env)
        return 2;
    const fs::path dir = env;
    const std::string pid = std::to_string(getpid());
    {
        std::ofstream inherited(dir / ("inherited-" + pid));
        for (const auto &fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const fs::path target = fs::read_symlink(fd.path(), ec);
            if (!ec && target.parent_path() == dir && target.filename().string().rfind("held-", 0) == 0)
                inherited << target.filename().string() << "\n";
        }
    }
    const int held = ::open((dir / ("held-" + pid)).c_str(), O_CREAT | O_WRONLY, 0600); // no O_CLOEXEC
    auto wake = std::make_unique<InstanceWake>(guard);
    InstanceWake::setWakeHandler([&] { std::ofstream(dir / ("woken-" + pid)) << "1"; });
    std::ofstream(dir / ("started-" + pid)) << pid;

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!fs::exists(dir)) // the test is over (and failed): do not outlive it
            QCoreApplication::exit(0);
        std::ifstream in(dir / "exit-code");
        int code = 0;
        if (in >> code) {
            fs::remove(dir / "exit-code");
            QCoreApplication::exit(code);
        }
    });
    poll.start(20);
    int code = QCoreApplication::exec();
    wake.reset();
    (void)held; // stays open through the restart
    if (code == LmUtil::kRestartCode) {
        LmUtil::restart(guard);
        code = 0;
    }
    return code;
}
