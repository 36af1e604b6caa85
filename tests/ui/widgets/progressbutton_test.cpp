/*
 * Tests ProgressButton and its base QProgressButton against a DownloadMgr that has no scheduler,
 * so each task stays in the status the test gives it. The fixture gives every test a fresh
 * temporary database, config file and Games folder. report() emits the manager's taskStatusChanged
 * signal and then drains the event queue, so the buttons have reacted before the test checks them.
 * Table cases pin how each download status maps to a button state, a progress value and a bound
 * task id. Further tests cover binding in start(), clicks that pause, resume or remove the bound
 * task, the game-folder prompt on resume, and painting at two sizes.
 */
#include "ui/widgets/progressbutton.h"

#include "app/dialogseams.h"
#include "app/gamefolder.h"
#include "db/dbutil.h"
#include "dialogtest.h"
#include "download/downloadmgr.h"
#include "logcapture.h"
#include "paint.h"
#include "tempenv.h"
#include "utils/appconfig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>

#include <climits>
#include <memory>

namespace {

using State = QProgressButton::State;

class ProgressButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own directory, so the database, the config and the Games folder never
        // carry over from one test to the next.
        const std::filesystem::path root = lmtest::makeTempDir("db");
        DbUtil::setDbPath((root / "lumora.db").string());
        // A failed assertion here stops the test before any widget touches a database that could
        // not be opened.
        ASSERT_TRUE(DbUtil::init());
        settings = std::make_unique<AppConfig>((root / "lumora.cfg").string());
        // appConfig points into the object that settings owns, and TearDown clears it, so the
        // pointer never outlives that object.
        appConfig = settings.get();
        // The Games folder inside the temp directory is the folder that the resume test treats as
        // usable.
        appConfig->update([&](AppSettings &s) { s.RomPath = (root / "Games").string(); });
        mgr = std::make_unique<DownloadMgr>(); // no scheduler: tasks stay where the test puts them
    }
    void TearDown() override
    {
        // Drains queued work, such as deleteLater calls, while the manager and config still exist.
        // It then clears the settings-dialog hook a test may have set, so the hook cannot reach
        // the next test.
        QCoreApplication::processEvents();
        dialogSeams().openSettings = {};
        appConfig = nullptr;
    }

    // A report of the manager, delivered the way the program delivers it.
    void report(int32_t itemType, int32_t typeId, int32_t status, int64_t taskId = 31, int64_t cache = 0,
                int64_t done = 0, int64_t total = 0)
    {
        // Only the fields a button reads are filled. taskId defaults to 31, the task that the
        // status table expects to stay bound after non-terminal reports.
        DownloadInfo info;
        info.id = taskId;
        info.itemType = itemType;
        info.typeId = typeId;
        info.status = status;
        info.cacheSize = cache;
        info.downloadSize = done;
        info.totalSize = total;
        // Every live button receives the signal. processEvents lets any queued handling finish
        // before the caller checks state.
        emit mgr->taskStatusChanged(info);
        QCoreApplication::processEvents();
    }

    static DownloadTaskPtr gameTask(int64_t taskId, int64_t gameId)
    {
        // The game is not stored in the database. It only supplies the item that start() binds the
        // button to.
        db::Game game;
        game.id = gameId;
        game.emu_type = 125;
        game.name = "game";
        auto task = std::make_shared<DownloadTask>();
        task->id = taskId;
        // The name "game <id>" and the task id appear in the log line that the start test matches
        // for an empty task.
        task->name = "game " + std::to_string(gameId);
        task->status = PAUSE;
        task->items.push_back(DownloadMgr::makeGameItem(game));
        return task;
    }

    // Returns -1 when the manager holds no task with that id, for example after a removal or after
    // a refused start.
    int32_t statusOf(int64_t taskId)
    {
        std::vector<DownloadInfo> all;
        mgr->getTasks(all);
        for (const auto &info : all)
            if (info.id == taskId)
                return info.status;
        return -1;
    }

    std::unique_ptr<AppConfig> settings;
    std::unique_ptr<DownloadMgr> mgr;
};

TEST_F(ProgressButtons, ReportsOfTheBoundItemSetStateProgressAndTask)
{
    // Game 7 is stored as installed, so a REMOVED report for it returns the button to Launch. Game
    // 8 is not in the database and falls back to Get.
    db::Game installed;
    installed.id = 7;
    installed.installed = true;
    ASSERT_TRUE(DbUtil::replace(installed));

    // The cases fit progress = (cache + done) / total as a percentage. 10 + 27 of 100 gives 37, 1
    // + 1 of 4 gives 50, 150 + 50 of 100 gives 200 with no cap at 100, and a zero total gives 0.
    // FAILED, FINISHED and REMOVED unbind the task (id 0); every other status keeps task 31.
    // READY_OK and the unknown status 42 leave the starting Launch state as it was.
    const struct {
        const char *name;
        int32_t itemType, typeId, status;
        int64_t cache, done, total;
        State state;
        int progress;
        int64_t taskId; // after the report; the report's task is 31
    } cases[] = {
        {"idle", 1, 8, IDLE, 0, 0, 0, State::Get, 55, 31},
        {"ready", 1, 8, READY, 0, 0, 0, State::Ready, 55, 31},
        {"ready ok changes nothing", 1, 8, READY_OK, 0, 0, 0, State::Launch, 55, 31},
        {"downloading", 1, 8, DOWNLOADING, 10, 27, 100, State::Downloading, 37, 31},
        {"downloading, size unknown", 1, 8, DOWNLOADING, 10, 27, 0, State::Downloading, 0, 31},
        {"downloading past the size", 1, 8, DOWNLOADING, 150, 50, 100, State::Downloading, 200, 31},
        {"paused", 1, 8, PAUSE, 0, 0, 0, State::Paused, 55, 31},
        {"extracting", 4, 8, UNZIPING, 0, 0, 0, State::Extracting, 55, 31},
        {"installing", 4, 8, INSTALLING, 1, 1, 4, State::Extracting, 50, 31},
        {"failed", 2, 8, FAILED, 0, 0, 0, State::Retry, 55, 0},
        {"finished", 2, 8, FINISHED, 0, 0, 0, State::Launch, 55, 0},
        {"removed, installed game", 1, 7, REMOVED, 0, 0, 0, State::Launch, 55, 0},
        {"removed, game not in library", 1, 8, REMOVED, 0, 0, 0, State::Get, 55, 0},
        {"removed emulator with a game's id", 2, 7, REMOVED, 0, 0, 0, State::Get, 55, 0},
        {"removed component with a game's id", 4, 7, REMOVED, 0, 0, 0, State::Get, 55, 0},
        {"removed, no type id", 1, 0, REMOVED, 0, 0, 0, State::Get, 55, 0},
        {"unknown status", 1, 8, 42, 0, 0, 0, State::Launch, 55, 31},
    };
    for (const auto &c : cases) {
        // A fresh button per case. Its itemType and typeId match the report, because a button
        // ignores reports for other items.
        ProgressButton button;
        button.itemType = c.itemType;
        button.typeId = static_cast<uint32_t>(c.typeId);
        button.setState(State::Launch);
        // State Launch and progress 55 are set first, so an expected 55 or Launch shows that the
        // report left that value untouched.
        button.setProgress(55);
        report(c.itemType, c.typeId, c.status, 31, c.cache, c.done, c.total);
        EXPECT_EQ(button.state(), c.state) << c.name;
        EXPECT_EQ(button.progress, c.progress) << c.name;
        EXPECT_EQ(button.taskId, c.taskId) << c.name;
    }
}

TEST_F(ProgressButtons, EachButtonFollowsOnlyItsOwnItem)
{
    // game and otherGame keep the default item type, which the ITEM_GAME report below matches.
    // Only a button whose type and id both match the report reacts; the others keep taskId and
    // progress at 0.
    ProgressButton game, emulator, otherGame;
    game.typeId = 7;
    emulator.itemType = ITEM_EMULATOR;
    emulator.typeId = 7;
    otherGame.typeId = 8;
    for (ProgressButton *b : {&game, &emulator, &otherGame})
        b->setState(State::Get);

    // The emulator and the game share id 7, so this report tells the two apart only by item type.
    report(ITEM_EMULATOR, 7, DOWNLOADING, 40, 0, 1, 2);
    EXPECT_EQ(emulator.state(), State::Downloading);
    EXPECT_EQ(emulator.taskId, 40);
    for (ProgressButton *b : {&game, &otherGame}) {
        EXPECT_EQ(b->state(), State::Get);
        EXPECT_EQ(b->taskId, 0);
        EXPECT_EQ(b->progress, 0);
    }
    report(ITEM_GAME, 7, PAUSE, 41);
    EXPECT_EQ(game.state(), State::Paused);
    EXPECT_EQ(game.taskId, 41);
    EXPECT_EQ(emulator.state(), State::Downloading);
    EXPECT_EQ(emulator.taskId, 40);
    EXPECT_EQ(otherGame.taskId, 0);
}

TEST_F(ProgressButtons, SetStateAnnouncesOnlyChangesAndProgressIsClamped)
{
    QProgressButton button;
    // Setting the same state twice announces it once, so three setState calls give two signals.
    QSignalSpy spy(&button, &QProgressButton::stateChanged);
    button.setState(State::Get);
    button.setState(State::Get);
    button.setState(State::Ready);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].value<State>(), State::Get);
    EXPECT_EQ(spy[1][0].value<State>(), State::Ready);

    const struct {
        float value;
        int progress;
    } cases[] = {{37.9f, 37}, {-5.0f, 0}, {250.0f, 250}, {1e20f, INT_MAX}};
    for (const auto &c : cases) {
        button.setProgress(c.value);
        EXPECT_EQ(button.progress, c.progress) << c.value;
    }
    EXPECT_EQ(spy.size(), 2);
}

TEST_F(ProgressButtons, StartBindsANewTaskOnceAndRefusesAnItemAlreadyQueued)
{
    LogCapture log;
    ProgressButton button, second;
    button.setState(State::Launch);
    second.setState(State::Launch);

    // start() refuses a null task, and it refuses a task with no items after logging the task's
    // name and id. In both cases the button stays unbound.
    EXPECT_FALSE(button.start(nullptr));
    auto empty = gameTask(4, 9);
    empty->items.clear();
    EXPECT_FALSE(button.start(empty));
    EXPECT_EQ(log.matching("task game 9 items is empty. id 4").size(), 1u);
    EXPECT_EQ(button.taskId, 0);

    // On success the button takes the task id and the first item's type and id. The manager holds
    // the task as IDLE until its report reaches the button.
    EXPECT_TRUE(button.start(gameTask(5, 9)));
    EXPECT_EQ(button.taskId, 5);
    EXPECT_EQ(button.typeId, 9u);
    EXPECT_EQ(button.itemType, ITEM_GAME);
    EXPECT_EQ(statusOf(5), IDLE); // handed over with status 0
    QCoreApplication::processEvents();
    EXPECT_EQ(button.state(), State::Get); // the manager's first report

    // A second start on the bound button, and a start for the same game from another button.
    EXPECT_FALSE(button.start(gameTask(6, 10)));
    EXPECT_EQ(log.matching("the task id neq 0 at start").size(), 1u);
    EXPECT_FALSE(second.start(gameTask(7, 9)));
    EXPECT_EQ(log.matching("skip start: item type=1 tid=9 already active").size(), 1u);
    // Drains events, so any report the refused starts could have caused would already have reached
    // the second button.
    QCoreApplication::processEvents();
    EXPECT_EQ(second.taskId, 0);
    EXPECT_EQ(second.typeId, 0u);
    EXPECT_EQ(statusOf(6), -1);
    EXPECT_EQ(statusOf(7), -1);
    EXPECT_EQ(button.taskId, 5);
}

TEST_F(ProgressButtons, ClicksPauseResumeOrRemoveTheBoundTask)
{
    ProgressButton button;
    button.start(gameTask(5, 9));
    QCoreApplication::processEvents();

    // Puts the button in Downloading on task 5, so the first click pauses it.
    report(ITEM_GAME, 9, DOWNLOADING, 5, 0, 1, 2);
    button.click();
    QCoreApplication::processEvents();
    EXPECT_EQ(statusOf(5), PAUSE);
    EXPECT_EQ(button.state(), State::Paused);

    // A click in Paused resumes the task, which goes back to IDLE, and the report returns the
    // button to Get.
    button.click();
    QCoreApplication::processEvents();
    EXPECT_EQ(statusOf(5), IDLE);
    EXPECT_EQ(button.state(), State::Get); // a resumed task waits for the scheduler

    button.click(); // state 1 is the owner's to handle
    QCoreApplication::processEvents();
    EXPECT_EQ(statusOf(5), IDLE);

    // READY puts the button in the state whose click removes the task and unbinds the button.
    report(ITEM_GAME, 9, READY, 5);
    button.click();
    QCoreApplication::processEvents();
    EXPECT_EQ(statusOf(5), -1); // removed
    EXPECT_EQ(button.taskId, 0);
    EXPECT_EQ(button.state(), State::Get);

    // Without a task a click does nothing, and removeTask only resets the state.
    button.setState(State::Ready);
    button.click();
    EXPECT_EQ(button.state(), State::Ready);
    button.removeTask();
    EXPECT_EQ(button.state(), State::Get);
}

// A game's paused task is resumed only while the game folder can be used; otherwise the click
// asks for one, once, and the task stays paused. The settings dialog runs a nested event loop:
// the card with its button may be deleted before the ask returns. Other tasks never ask.
TEST_F(ProgressButtons, ResumingAGameTaskAsksForAGameFolderThatCannotBeUsed)
{
    // The temp Games folder counts as usable. "/" is the folder that gets refused, and the toast
    // check below expects the Protected problem text for it.
    const std::string usable = appConfig->snapshot().RomPath;
    const struct {
        const char *name;
        int32_t itemType;
        bool folderUsable;
        bool deletedWhileAsking;
        int32_t status; // after the click
        int asked;
    } cases[] = {
        {"game, folder refused", ITEM_GAME, false, false, PAUSE, 1},
        {"game, folder refused, card deleted while asking", ITEM_GAME, false, true, PAUSE, 1},
        {"game, folder usable", ITEM_GAME, true, false, IDLE, 0},
        {"emulator, folder refused", ITEM_EMULATOR, false, false, IDLE, 0},
    };
    // Each case uses a new task id and a matching item id, because the manager outlives the loop
    // and would otherwise see duplicates.
    int64_t taskId = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++taskId;
        appConfig->update([&](AppSettings &s) { s.RomPath = c.folderUsable ? usable : "/"; });
        // The QPointers let each case see whether the card, and the button it owns, were deleted
        // while the dialog hook ran.
        const QPointer<QWidget> card = new QWidget;
        const QPointer<ProgressButton> button = new ProgressButton(card);
        DownloadTaskPtr task = gameTask(taskId, 100 + taskId);
        if (c.itemType == ITEM_EMULATOR) {
            db::Emulator emulator;
            emulator.id = 100 + taskId;
            emulator.emu_type = 300;
            emulator.name = "emulator";
            task->items = {DownloadMgr::makeEmulatorItem(emulator)};
        }
        ASSERT_TRUE(button->start(task));
        // Pausing through the manager sends the report that puts the button in Paused, the state
        // whose click tries to resume.
        mgr->pause(static_cast<int32_t>(taskId));
        QCoreApplication::processEvents();
        ASSERT_EQ(button->state(), State::Paused);
        // The owner's click handler, connected after the button's own.
        int ownerClicks = 0;
        // This handler is connected after the button's own. It counts whether the click reached
        // later receivers, which must not happen once the button has been deleted.
        QObject::connect(button, &QPushButton::clicked, card, [&ownerClicks] { ++ownerClicks; });
        int asked = 0;
        // Replaces the settings dialog. In the deletion case it queues the card's deleteLater and
        // spins events until the button is gone, as a nested dialog loop would.
        dialogSeams().openSettings = [&] {
            ++asked;
            if (!c.deletedWhileAsking)
                return;
            // As a list being rebuilt by a report the dialog's loop delivers.
            QMetaObject::invokeMethod(card, [&card] { card->deleteLater(); }, Qt::QueuedConnection);
            EXPECT_TRUE(lmtest::waitUntil([&] { return !button; }));
        };
        // A refused folder must show exactly one toast, paired with 3 and the Protected problem
        // text; the other cases show none.
        lmtest::ToastRecorder toasts;

        button->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(statusOf(taskId), c.status);
        EXPECT_EQ(asked, c.asked);
        if (c.asked) {
            ASSERT_EQ(toasts.toasts.size(), 1u);
            const QString refusal = GameFolder::problemText(GameFolder::Verdict::Protected);
            EXPECT_EQ(toasts.toasts.back(), std::make_pair(3, refusal));
        } else {
            EXPECT_TRUE(toasts.toasts.empty());
        }
        // The task stays bound and paused when the folder is refused. It is resumed only for a
        // usable folder or for a task that is not a game.
        EXPECT_EQ(bool(button), !c.deletedWhileAsking);
        EXPECT_EQ(ownerClicks, c.deletedWhileAsking ? 0 : 1);
        if (button) {
            EXPECT_EQ(button->state(), c.status == PAUSE ? State::Paused : State::Get);
            EXPECT_EQ(button->taskId, taskId);
        }
        // Deleting the null pointer left by a deleted card does nothing, so this line also serves
        // the deletion case.
        delete card.data();
    }
}

// The pixel at (x, y) is opaque and within a little of the colour (room for the gradient's steps).
bool near(const QImage &image, int x, int y, const QColor &colour)
{
    // A 1×1 rectangle counts 1 only when that single pixel matches the colour within a tolerance
    // of 12.
    return lmtest::countNear(image, QRect(x, y, 1, 1), colour, 12) == 1;
}

TEST_F(ProgressButtons, PaintsEachStateInTheNormalAndTheMiniSize)
{
    // Green base means unfilled; a blue gradient from start to end means filled. Downloading,
    // Paused and Retry fill up to progress percent, so 50 gives blue then green, and 150 fills the
    // whole width. Extracting and Launch are fully blue whatever the progress; Get and Ready stay
    // green.
    const QColor base("#01C27F"), start("#1C84E0"), end("#1CA4FF");
    const struct {
        State state;
        int progress;
        QColor left, right; // at the left and right edge, away from the text and the corners
    } cases[] = {
        {State::Get, 50, base, base},
        {State::Downloading, 50, start, base},
        {State::Downloading, 0, base, base},
        {State::Downloading, 150, start, end},
        {State::Paused, 50, start, base},
        {State::Extracting, 0, start, end},
        {State::Launch, 0, start, end},
        {State::Retry, 50, start, base},
        {State::Ready, 50, base, base},
    };
    // 80×30 is the normal size and 52×24 the mini size. x = 3 and w − 4 at mid-height keep clear
    // of the cut corners and the text.
    for (const QSize size : {QSize(80, 30), QSize(52, 24)}) {
        const int w = size.width(), y = size.height() / 2;
        for (const auto &c : cases) {
            QProgressButton button;
            button.setText("form text"); // never painted
            button.resize(size);
            button.setState(c.state);
            // Assigned directly, so setProgress's clamping is skipped.
            button.progress = c.progress;
            const QImage image = lmtest::paintOf(button);
            EXPECT_TRUE(near(image, 3, y, c.left)) << int(c.state) << " at " << w;
            EXPECT_TRUE(near(image, w - 4, y, c.right)) << int(c.state) << " at " << w;
            // At 50% the blue ends in the middle: blue just left of it, green just right of it.
            if (c.progress == 50 && c.left != c.right) {
                // At 50% of an 80-wide button the fill ends at 40, so x 38 reads blue and x 41
                // reads green. Row 2 stays above the text.
                EXPECT_GT(QColor(image.pixel(w / 2 - 2, 2)).blue(), 200) << int(c.state);
                EXPECT_TRUE(near(image, w / 2 + 1, 2, base)) << int(c.state);
            }
            EXPECT_TRUE(lmtest::isTransparent(image, 0, 0)) << "corner is cut";
        }

        QProgressButton button;
        button.setText("form text");
        button.resize(size);
        const QImage none = lmtest::paintOf(button);
        // With no state set, nothing is painted. Black with tolerance 255 would match any opaque
        // pixel.
        EXPECT_EQ(lmtest::countNear(none, none.rect(), Qt::black, 255), 0) << "state 0 paints nothing";
        button.setState(State::Get);
        button.setDown(true);
        // Pressed paints at 0.7 opacity: 0.7 × 255 = 178.5, so the test allows 178 with a little
        // room for rounding.
        EXPECT_NEAR(qAlpha(lmtest::paintOf(button).pixel(3, y)), 178, 3) << "pressed: 0.7 opacity";
    }
}

} // namespace
