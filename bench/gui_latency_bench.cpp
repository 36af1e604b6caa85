// The GUI thread's responsiveness while the program downloads and extracts a 1 GiB game at full
// loopback speed with its page open. Not a test.
//
// This is the program itself (its own main, compiled in below under another name) with two
// additions on its GUI thread: a probe timer of 10 ms that records how late each tick fires, and
// a driver that, once the window and the page are up, asks for the game as the page does
// (requestDownload, then confirmDownload on the source answer) and ends the program when the
// task is finished. The portal is the demo portal's catalogue, in this process, with the first
// disc game's archive replaced by one of 1 GiB (half random, half zeros, deflated). HOME is a
// temporary folder.
//
// Run it on a display (xvfb-run -a build/bench/gui_latency_bench); it needs about 5 GiB of memory
// for the portal's copies of the archive and 2 GiB of disk for the download and its extraction.
//
// Prints the lateness of the ticks (median, 99th percentile, worst) while the page is idle and
// while the game downloads and extracts; goal while downloading: p99 <= 16 ms, worst <= 100 ms.

#include "democontent.h"
#include "demoportal.h"
#include "portalfixture.h"

#include "corekit/md5.h"
#include "download/downloadmgr.h"
#include "download/downloadtypes.h"
#include "web/appbridge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

int lumoraMain(int argc, char *argv[]);

namespace {

constexpr std::int64_t kGameBytes = std::int64_t(1) << 30;
constexpr int kTickMs = 10;
constexpr int kIdleSeconds = 10;

std::string bigRom()
{
    std::string bytes(static_cast<size_t>(kGameBytes), '\0');
    std::mt19937_64 rng(11);
    for (size_t block = 0; block < bytes.size(); block += 64 * 1024)
        for (size_t i = block; i < block + 32 * 1024; i += 8) {
            const std::uint64_t v = rng();
            std::memcpy(&bytes[i], &v, 8);
        }
    return bytes;
}

struct Lateness
{
    std::vector<double> ms;

    double at(double q) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, static_cast<size_t>(q * static_cast<double>(s.size())))];
    }
    void print(const char *what) const
    {
        std::printf("%-12s %6zu ticks  median %6.2f ms  p99 %6.2f ms  worst %7.2f ms\n", what, ms.size(), at(0.5),
                    at(0.99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
    }
};

enum class Phase { Starting, Idle, Downloading, Done };

struct Bench
{
    Phase phase = Phase::Starting;
    Lateness idle, downloading;
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 phaseStart = 0;
    std::int64_t gameId = 0;
    double downloadSeconds = 0;
    int finalStatus = -1;
};

Bench bench;

void tick()
{
    const qint64 now = bench.clock.nsecsElapsed();
    if (bench.lastTick >= 0) {
        const double late = std::max(0.0, double(now - bench.lastTick) / 1e6 - kTickMs);
        if (bench.phase == Phase::Idle)
            bench.idle.ms.push_back(late);
        else if (bench.phase == Phase::Downloading)
            bench.downloading.ms.push_back(late);
    }
    bench.lastTick = now;
}

void startDownload()
{
    std::printf("downloading game %lld (%lld MiB archive)\n", static_cast<long long>(bench.gameId),
                static_cast<long long>(kGameBytes >> 20));
    bench.phase = Phase::Downloading;
    bench.phaseStart = bench.clock.elapsed();
    QObject::connect(appBridge, &AppBridge::downloadSourceReady, appBridge, [] { appBridge->confirmDownload(); });
    QObject::connect(DownloadMgr::instance(), &DownloadMgr::taskStatusChanged, appBridge, [](const DownloadInfo &info) {
        if (bench.phase != Phase::Downloading || (info.status != FINISHED && info.status != FAILED))
            return;
        bench.finalStatus = info.status;
        bench.downloadSeconds = double(bench.clock.elapsed() - bench.phaseStart) / 1000;
        bench.phase = Phase::Done;
        QCoreApplication::exit(0);
    });
    appBridge->requestDownload(static_cast<int>(bench.gameId));
    QTimer::singleShot(std::chrono::minutes(15), qApp, [] {
        if (bench.phase == Phase::Downloading)
            QCoreApplication::exit(1);
    });
}

// Runs when the program makes its application object: the probe and the driver start there.
void installProbe()
{
    bench.clock.start();
    auto *probe = new QTimer(qApp);
    probe->setTimerType(Qt::PreciseTimer);
    probe->setInterval(kTickMs);
    QObject::connect(probe, &QTimer::timeout, tick);
    probe->start();
    // The driver: wait for the bridge and a shown window, let the page settle, measure idle, go.
    auto *driver = new QTimer(qApp);
    driver->setInterval(200);
    QObject::connect(driver, &QTimer::timeout, [driver] {
        const qint64 now = bench.clock.elapsed();
        if (bench.phase == Phase::Starting) {
            const auto tops = QApplication::topLevelWidgets();
            const bool shown = std::any_of(tops.begin(), tops.end(), [](QWidget *w) { return w->isVisible() && w->width() > 400; });
            if (!appBridge || !shown)
                return;
            if (bench.phaseStart == 0)
                bench.phaseStart = now;
            if (now - bench.phaseStart < 8000) // the start-up task and the page's first requests
                return;
            bench.phase = Phase::Idle;
            bench.phaseStart = now;
        } else if (bench.phase == Phase::Idle && now - bench.phaseStart >= kIdleSeconds * 1000) {
            driver->stop();
            startDownload();
        }
    });
    driver->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const std::string root = home.path().toStdString();
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/.cache").c_str(), 1);

    std::printf("making the 1 GiB game...\n");
    std::fflush(stdout);
    lmtest::PortalFixture http(lmtest::PortalFixture::Scheme::Http);
    lmtest::PortalFixture https(lmtest::PortalFixture::Scheme::Https);
    if (!http.running() || !https.running())
        return 1;
    http.setRecording(false);
    https.setRecording(false);
    demo::DemoContent content = demo::makeDemoContent(LM_DEMO_EMULATOR);
    {
        // A disc game (PS): its platform's archives are extracted after the download, so the
        // run covers both the transfer and the extraction.
        auto disc = std::find_if(content.games.begin(), content.games.end(), [](const demo::DemoGame &g) { return g.platform == 119; });
        if (disc == content.games.end())
            return 1;
        demo::DemoGame &game = *disc;
        game.archive = demo::makeZip({{"bigtale.bin", bigRom()}, {"bigtale.cue", "FILE \"bigtale.bin\" BINARY\n"}});
        game.archiveMd5 = corekit::Md5(game.archive).hexDigest();
        content.files["/files/games/" + game.archiveName] = {game.archive, "application/zip"};
        game.archive.clear();
        game.archive.shrink_to_fit();
        bench.gameId = game.id;
    }
    demo::DemoPortal portal(http, &https, std::move(content), http.baseUrl());
    setenv("LM_PORTAL_CLIENT_API", http.baseUrl().c_str(), 1);
    setenv("LM_PORTAL_GENERAL_API", http.baseUrl().c_str(), 1);
    setenv("LM_PORTAL_IMAGE_HOST", http.baseUrl().c_str(), 1);
    setenv("LM_PORTAL_UPDATE_API", https.baseUrl().c_str(), 1);
    setenv("LM_PORTAL_CA_FILE", https.caFile().c_str(), 1);

    const int code = lumoraMain(argc, argv);
    if (bench.phase != Phase::Done) {
        std::printf("the download did not finish (program ended with %d)\n", code);
        return 1;
    }
    std::printf("task %s after %.1f s (%.0f MiB/s)\n", statusName(bench.finalStatus), bench.downloadSeconds,
                double(kGameBytes >> 20) / bench.downloadSeconds);
    bench.idle.print("page idle");
    bench.downloading.print("downloading");
    const double p99 = bench.downloading.at(0.99);
    const double worst = bench.downloading.ms.empty() ? 0 : *std::max_element(bench.downloading.ms.begin(), bench.downloading.ms.end());
    std::printf("p99 %.2f ms against 16 ms: %.2f; worst %.2f ms against 100 ms: %.2f (at most 1.0 meets the goal)\n", p99,
                p99 / 16, worst, worst / 100);
    return bench.finalStatus == FINISHED ? 0 : 1;
}
