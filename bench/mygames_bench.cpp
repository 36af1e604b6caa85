// The native my-games page with a library of 100 and of 10,000 games, and the import and the
// folder scan of 1,000 and 10,000 ROM files. Not a test.
//
//   xvfb-run -a build/bench/mygames_bench [ROUNDS]        all of it (3 rounds): prints the ratios
//   build/bench/mygames_bench page|import|scan N          one measurement: prints key=value
//
// Each measurement runs in a process of its own (so that memory is its own), with a temporary
// data folder, the theme's style sheet and a page of 1280 x 800 in a window on the display:
//   page N    a library of N imported games (five platforms): the first visit (initIfNeed until
//             the page's first paint, and until the whole library is listed), a platform filter
//             and clearing it (the median of five of each, until painted),
//             scrolling a screen per frame from the top to the end (each frame: the scroll, all
//             the events it brings, the cards a screen away included, and a paint; 120 s at
//             most; it goes round again until 800 frames), the process's resident memory after
//             that, and the second visit (the page hidden and shown again, until painted). The
//             longest pass of the GUI thread (one turn of its event loop and a paint) from the
//             first visit, a filter or its clearing until the list is whole is taken as well;
//   import N  one import of N files of a disc platform (one game of N files): time per file;
//   scan N    a game folder of N numbered local game folders, half of them with their row in the
//             library: the folder scan (which imports the others), time per file.
// Prints the medians of the rounds and the ratios of the large to the small size with the goals:
// page times and frames at most 1.5x, the longest GUI-thread pass at most 50 ms at the large size,
// memory at most 50 MiB more, time per file at most 1.5x.

#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "db/gameutil.h"
#include "ui/pages/mygamewidget.h"
#include "ui_mygamewidget.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/handler.h"
#include "utils/lmutil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Platform
{
    int id;
    const char *name;
    const char *ext;
};
constexpr Platform kPlatforms[] = {{120, "GBA", "gba"}, {121, "SFC", "sfc"}, {122, "MD", "md"}, {124, "GBC", "gbc"},
                                   {125, "FC", "nes"}};

// Frames measured at least (about one pass through 10,000 games): a small library goes round
// again, so that the worst frame of either size is the worst of as many.
constexpr size_t kFrames = 800;

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

double residentMib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void touch(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Lets every queued event run (and the deletions the event loop would carry out), then paints
// the window at once.
void settleAndPaint(QWidget &window)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    window.repaint();
}

// The page in a window of 1280 x 800 on the display, shown and settled.
struct PageWindow
{
    QWidget window;
    MyGameWidget *page = new MyGameWidget;

    PageWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        window.resize(1280, 800);
        window.show();
        for (int i = 0; i < 20; ++i)
            settleAndPaint(window);
    }
};

db::Game importedGame(int id, const fs::path &romPath)
{
    const Platform &p = kPlatforms[size_t(id) % std::size(kPlatforms)];
    char folder[16];
    std::snprintf(folder, sizeof folder, "%07d", id);
    db::Game g;
    g.id = id;
    g.name = "Game " + std::to_string(id);
    g.size = "0.01";
    g.icon = ":/icon/lumora.png";
    g.save_menu = (romPath / "LocalGame" / p.name / folder).string();
    g.filenames = {g.name + "." + p.ext};
    g.emu_type = p.id;
    g.type = 2;
    g.update_time = 1700000000 + id;
    g.installed = true;
    g.lang = id % 3;
    return g;
}

int measurePage(int n, const fs::path &romPath)
{
    std::vector<db::Game> rows;
    for (int id = 1; id <= n; ++id)
        rows.push_back(importedGame(id, romPath));
    if (!DbUtil::replaceAllGames(rows))
        return 1;

    PageWindow shown;
    QWidget &window = shown.window;
    MyGameWidget *page = shown.page;
    QListWidget *list = page->form()->lstMyGame;

    // From the action to its first picture: what the event loop does after that paint (the cards
    // of the rows a screen away) is not waited for, but it is done before the next action.
    QElapsedTimer clock;
    const auto untilPainted = [&](const std::function<void()> &action) {
        clock.restart();
        action();
        window.repaint();
        const double ms = msSince(clock);
        for (int i = 0; i < 5; ++i)
            settleAndPaint(window);
        return ms;
    };
    // From the action until the page has listed every game and settled (the cards a screen away
    // included): the time to its first picture, the whole time, and the longest single pass of
    // the GUI thread in it (the action and its paint, then each turn of the event loop and its
    // paint).
    struct Pass
    {
        double painted = 0;
        double ms = 0;
        double longest = 0;
    };
    const auto untilListed = [&](const std::function<void()> &action) {
        QElapsedTimer whole;
        whole.start();
        clock.restart();
        action();
        window.repaint();
        Pass pass;
        pass.painted = pass.longest = pass.ms = msSince(clock);
        for (int quiet = 0; quiet < 20 && whole.elapsed() < 120000;) {
            clock.restart();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            window.repaint();
            pass.longest = std::max(pass.longest, msSince(clock));
            quiet = page->isListing() ? 0 : quiet + 1;
            if (quiet == 1)
                pass.ms = msSince(whole);
        }
        return pass;
    };
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };

    const Pass visit = untilListed([&] { page->initIfNeed(); });
    const double first = visit.painted;
    const int gba = page->form()->cbEmulator->findText("GBA");
    std::vector<double> filters, clears;
    double filterLongest = 0, clearLongest = 0;
    for (int i = 0; i < 5; ++i) {
        const Pass f = untilListed([&] { page->form()->cbEmulator->setCurrentIndex(gba); });
        const Pass c = untilListed([&] { page->form()->cbEmulator->setCurrentIndex(0); });
        filters.push_back(f.painted);
        clears.push_back(c.painted);
        filterLongest = std::max(filterLongest, f.longest);
        clearLongest = std::max(clearLongest, c.longest);
    }
    const double filter = median(filters);
    const double clear = median(clears);

    QScrollBar *bar = list->verticalScrollBar();
    std::vector<double> frames;
    bool reached = false;
    QElapsedTimer limit;
    limit.start();
    bar->setValue(0);
    settleAndPaint(window);
    while (limit.elapsed() < 120000) {
        if (bar->value() >= bar->maximum()) {
            reached = true;
            if (frames.size() >= kFrames)
                break;
            bar->setValue(0);
            settleAndPaint(window);
            continue;
        }
        clock.restart();
        bar->setValue(bar->value() + bar->pageStep());
        settleAndPaint(window);
        frames.push_back(msSince(clock));
    }
    std::sort(frames.begin(), frames.end());
    const double worst = frames.empty() ? 0 : frames.back();
    const double p95 = frames.empty() ? 0 : frames[std::min(frames.size() - 1, size_t(double(frames.size()) * 0.95))];
    for (int i = 0; i < 10; ++i)
        settleAndPaint(window);
    const double rss = residentMib();

    page->hide();
    settleAndPaint(window);
    const double second = untilPainted([&] {
        page->show();
        page->initIfNeed();
    });

    std::printf("first=%.2f whole=%.2f wholeLongest=%.2f filter=%.2f filterLongest=%.2f clear=%.2f clearLongest=%.2f "
                "worst=%.2f p95=%.2f frames=%zu reached=%d rss=%.1f second=%.2f cards=%d\n",
                first, visit.ms, visit.longest, filter, filterLongest, clear, clearLongest, worst, p95, frames.size(),
                reached ? 1 : 0, rss, second, list->count());
    return 0;
}

int measureImport(int n, const fs::path &root)
{
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        const fs::path file = root / "roms" / ("track " + std::to_string(i) + ".bin");
        touch(file, "track " + std::to_string(i));
        files.push_back(file.string());
    }
    QElapsedTimer clock;
    clock.start();
    const bool ok = GameUtil::importGame(files, 119, 0);
    const double ms = msSince(clock);
    std::printf("ok=%d perFile=%.4f\n", ok ? 1 : 0, ms / n);
    return ok ? 0 : 1;
}

int measureScan(int n, const fs::path &romPath)
{
    std::vector<db::Game> rows;
    for (int id = 1; id <= n; ++id) {
        db::Game g = importedGame(id, romPath);
        touch(fs::path(g.save_menu) / g.filenames.front(), "rom " + std::to_string(id));
        if (id % 2 == 0)
            rows.push_back(g);
    }
    if (!DbUtil::replaceAllGames(rows))
        return 1;
    PageWindow shown;
    QElapsedTimer clock;
    clock.start();
    shown.page->on_btnScan_clicked();
    settleAndPaint(shown.window);
    const double ms = msSince(clock);
    std::vector<db::Game> after;
    DbUtil::getAll(after);
    std::printf("rows=%zu perFile=%.4f\n", after.size(), ms / n);
    return int(after.size()) == n ? 0 : 1;
}

// Runs one measurement in a process of its own; its key=value pairs.
std::map<std::string, double> run(const QString &self, const QString &mode, int n)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {mode, QString::number(n)});
    child.waitForFinished(-1);
    std::map<std::string, double> out;
    const QString text = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    for (const QString &pair : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const qsizetype at = pair.indexOf('=');
        if (at > 0)
            out[pair.left(at).toStdString()] = pair.mid(at + 1).toDouble();
    }
    out["exit"] = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // An answer without its figures failed too.
    const QStringList wanted = mode == "page" ? QStringList{"first", "whole", "wholeLongest", "filter", "filterLongest",
                                                            "clear", "clearLongest", "worst", "p95", "reached",
                                                            "rss", "second"}
                                              : QStringList{"perFile"};
    for (const QString &key : wanted)
        if (!out.count(key.toStdString()))
            out["exit"] = -1;
    std::printf("%s %6d: %s\n", mode.toUtf8().constData(), n, text.toUtf8().constData());
    std::fflush(stdout);
    return out;
}

int missed = 0;

void ratio(const char *what, double small, double large, double goal = 1.5)
{
    const double q = small > 0 ? large / small : 0;
    const bool ok = small > 0 && q <= goal;
    if (!ok)
        ++missed;
    std::printf("%-40s %9.2f -> %9.2f   ratio %.2f (goal <= %.1f)%s\n", what, small, large, q, goal, ok ? "" : "  MISSED");
}

// A pass of the GUI thread at the large size: at most `goal` ms.
void longestPass(const char *what, double small, double large, double goal = 50)
{
    const bool ok = large <= goal;
    if (!ok)
        ++missed;
    std::printf("%-40s %9.2f -> %9.2f   (goal <= %.0f at the large size)%s\n", what, small, large, goal,
                ok ? "" : "  MISSED");
}

using Figures = std::map<std::string, double>;

// The median of each figure over the rounds (a failed round fails them all).
Figures medians(const std::vector<Figures> &rounds)
{
    Figures out;
    for (const auto &[key, value] : rounds.front()) {
        std::vector<double> values;
        for (const Figures &r : rounds)
            values.push_back(r.count(key) ? r.at(key) : 0);
        std::sort(values.begin(), values.end());
        out[key] = key == "exit" ? (values.front() != 0 ? values.front() : values.back()) : values[values.size() / 2];
    }
    return out;
}

int driveAll(const QString &self, int rounds)
{
    // The sizes alternate, so that a busy moment of the machine does not fall on one of them.
    std::map<std::pair<QString, int>, std::vector<Figures>> runs;
    const std::pair<const char *, int> order[] = {{"page", 100}, {"page", 10000}, {"import", 1000},
                                                  {"import", 10000}, {"scan", 1000}, {"scan", 10000}};
    for (int round = 0; round < rounds; ++round)
        for (const auto &[mode, n] : order)
            runs[{mode, n}].push_back(run(self, mode, n));
    const Figures small = medians(runs[{"page", 100}]), large = medians(runs[{"page", 10000}]);
    const Figures import1 = medians(runs[{"import", 1000}]), import10 = medians(runs[{"import", 10000}]);
    const Figures scan1 = medians(runs[{"scan", 1000}]), scan10 = medians(runs[{"scan", 10000}]);
    for (const Figures *r : {&small, &large, &import1, &import10, &scan1, &scan10})
        if (r->at("exit") != 0) {
            std::printf("a measurement failed  MISSED\n");
            return 1;
        }
    std::printf("\nmedians of %d rounds\n", rounds);
    std::printf("\nnative my-games page, 100 -> 10000 games:\n");
    ratio("first visit, first paint (ms)", small.at("first"), large.at("first"));
    std::printf("%-40s %9.2f -> %9.2f   (read on a worker: for information)\n", "first visit, whole library listed (ms)",
                small.at("whole"), large.at("whole"));
    ratio("applying a filter (ms)", small.at("filter"), large.at("filter"));
    ratio("clearing the filter (ms)", small.at("clear"), large.at("clear"));
    longestPass("longest GUI pass, first visit (ms)", small.at("wholeLongest"), large.at("wholeLongest"));
    longestPass("longest GUI pass, filter (ms)", small.at("filterLongest"), large.at("filterLongest"));
    longestPass("longest GUI pass, clearing it (ms)", small.at("clearLongest"), large.at("clearLongest"));
    ratio("second visit (ms)", small.at("second"), large.at("second"));
    ratio("scrolling, worst frame (ms)", small.at("worst"), large.at("worst"));
    ratio("scrolling, 95th-percentile frame (ms)", small.at("p95"), large.at("p95"));
    const bool reached = large.at("reached") != 0;
    std::printf("%-40s %s\n", "scrolling reaches the end", reached ? "yes" : "NO  MISSED");
    missed += reached ? 0 : 1;
    const double extra = large.at("rss") - small.at("rss");
    std::printf("%-40s %9.0f -> %9.0f   %+.0f MiB (goal <= +50)%s\n", "memory (MiB)", small.at("rss"), large.at("rss"),
                extra, extra <= 50 ? "" : "  MISSED");
    missed += extra <= 50 ? 0 : 1;
    std::printf("\nimport and folder scan, time per file, 1000 -> 10000 files:\n");
    ratio("import of one game's files (ms/file)", import1.at("perFile"), import10.at("perFile"));
    ratio("folder scan (ms/file)", scan1.at("perFile"), scan10.at("perFile"));
    return missed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        const int rounds = argc == 2 ? std::atoi(argv[1]) : 3;
        return driveAll(QCoreApplication::applicationFilePath(), rounds > 0 ? rounds : 3);
    }
    const std::string mode = argv[1];
    const int n = std::atoi(argv[2]);

    spdlog::set_level(spdlog::level::err); // the measurements' lines are the output
    QTemporaryDir tmp;
    const fs::path root = tmp.path().toStdString();
    appConfig = new AppConfig((root / "lumora.cfg").string());
    appConfig->RomPath = (root / "Games").string();
    appConfig->Lang = 1;
    LmUtil::initGlide();
    DbUtil::setDbPath((root / "lumora.db").string());
    if (!DbUtil::init() || !LmUtil::applyTheme()) {
        std::fprintf(stderr, "mygames_bench: no database or no theme beside the program\n");
        return 1;
    }
    handlerInstance = new Handler;
    AppUtil2::setToastPresenter([](int, QObject *, const QString &, int) {});
    SignalMgr hub;

    if (mode == "page")
        return measurePage(n, appConfig->RomPath);
    if (mode == "import")
        return measureImport(n, root);
    if (mode == "scan")
        return measureScan(n, appConfig->RomPath);
    std::fprintf(stderr, "usage: mygames_bench [ROUNDS | page|import|scan N]\n");
    return 2;
}
