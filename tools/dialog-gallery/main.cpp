// dialog-gallery OUTPUT_FOLDER
//     writes <name>-<lang>-<theme>.png (lang zh or en, theme light or dark) of every native dialog
//     and widget page, filled with sample data and with the demo portal's catalogue, and the
//     tool tip of the game information's long name (<name>-tooltip-<lang>-<theme>.png).
// dialog-gallery --check-fit
//     walks the same dialogs and pages in both languages and prints every label, button or combo
//     box whose text does not fit its width, every toast its window cuts, every window larger
//     than its designed size or wider than the screen, and every tool tip, shown, that is larger
//     than the screen or does not fit its own text; exit code 1 when there is one. The dialogs
//     that show portal text are walked once more with a long record (one word of 400 or 5,000
//     characters).
// Runs on any Qt platform (offscreen is enough). The demo portal answers on a free loopback port
// inside this process, so the catalogue pages and the pictures come as the program gets them.
#include "democontent.h"
#include "demoportal.h"
#include "portalfixture.h"
#include "textfit.h"

#include "db/dbutil.h"
#include "download/moduleutil.h"
#include "portal/lmhttp.h"
#include "portal/records.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/contactusdialog.h"
#include "ui/dialogs/feedbackdialog.h"
#include "ui/dialogs/gameinfodialog.h"
#include "ui/dialogs/gamepadtestdialog.h"
#include "ui/dialogs/inputdialog.h"
#include "ui/dialogs/messagebox2.h"
#include "ui/dialogs/qrdialog.h"
#include "ui/dialogs/sourcedialog.h"
#include "ui/dialogs/tipdialog.h"
#include "ui/dialogs/updatedialog.h"
#include "ui/dialogs/userinfowidget.h"
#include "ui/mainwindow/leftnavwidget.h"
#include "ui/pages/abstractitem.h"
#include "ui/pages/classifywidget.h"
#include "ui/pages/downloadmgrwidget.h"
#include "ui/pages/downloadwidget.h"
#include "ui/pages/featuredwidget.h"
#include "ui/pages/mygamewidget.h"
#include "ui/settings/settingdialog.h"
#include "ui/widgets/qprogressbutton.h"
#include "ui/widgets/qttoast.h"
#include "ui_downloadmgrwidget.h"
#include "ui_downloadwidget.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/handler.h"
#include "utils/lmutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSequentialAnimationGroup>
#include <QTemporaryDir>
#include <QThread>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// What is done with each screen once it is shown: a picture, or the fit check.
using Visit = std::function<void(QWidget &window, const QString &name)>;

// Lets the event loop run for the given time (layouts, queued answers, pictures), then for a few
// more rounds: on a busy machine one round may take the whole time, and what a round posts (a
// layout after a text was cut to fit) is handled in the next.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    } while (clock.elapsed() < ms);
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
}

// Runs the event loop until done() or the time is up.
void settleUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        settle(20);
}

// The tool tip shown now, if any: Qt's tip is a label of this name.
QLabel *shownToolTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            return qobject_cast<QLabel *>(widget);
    return nullptr;
}

// Shows the tool tip of each widget of the window that has one, as hovering it would, and hands
// the shown tip to `each` with the widget's name; a tip that does not show is named in `missing`.
// `each` returns false to stop.
void visitToolTips(QWidget &window, const std::function<bool(QLabel &tip, const QString &owner)> &each,
                   QStringList *missing = nullptr)
{
    // Held guarded: a widget may go while the event loop runs (a toast at its end, a page's cards).
    QList<QPointer<QWidget>> widgets{&window};
    for (QWidget *widget : window.findChildren<QWidget *>())
        widgets << widget;
    for (const QPointer<QWidget> &widget : widgets) {
        if (!widget || !widget->isVisible() || widget->toolTip().isEmpty())
            continue;
        const QString text = widget->toolTip();
        const QString owner = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                             : widget->objectName();
        // The tip shows at once; the events of a window just shown may hide it again.
        QLabel *tip = nullptr;
        const auto showTip = [&] {
            if (!widget)
                return true;
            QToolTip::showText(widget->mapToGlobal(widget->rect().center()), text, widget);
            tip = shownToolTip();
            if (tip && tip->text() != text)
                tip = nullptr;
            return tip != nullptr;
        };
        if (!showTip())
            settleUntil(showTip, 5000);
        if (!widget)
            continue;
        if (!tip) {
            if (missing)
                *missing << QStringLiteral("the tool tip of %1 does not show").arg(owner);
            continue;
        }
        if (!each(*tip, owner))
            break;
    }
    QToolTip::hideText();
}

void show(QWidget &w, const QString &name, const Visit &visit)
{
    w.show();
    settle(120);
    visit(w, name);
    w.hide();
}

QPixmap sample(int width, int height, QColor colour)
{
    QPixmap p(width, height);
    p.fill(colour);
    QPainter painter(&p);
    painter.setPen(Qt::white);
    painter.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("%1×%2").arg(width).arg(height));
    return p;
}

QString translated(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

// The sample library, emulators and components that the pages and the settings dialog show.
void fillSampleData(const demo::DemoPortal &portal)
{
    const struct {
        int64_t id;
        const char *name;
        int64_t emuType;
        bool installed;
        const char *desc;
    } emulators[] = {{1, "PPSSPP", 129, true, "PSP 模拟器，支持高清渲染与存档"},
                     {2, "ePSXe", 119, false, "PS 模拟器"},
                     {3, "FCEUX", 125, false, "FC 模拟器，支持金手指"}};
    for (const auto &e : emulators) {
        db::Emulator row;
        row.id = e.id;
        row.name = e.name;
        row.version = "1.17.1";
        row.emu_type = e.emuType;
        row.installed = e.installed;
        row.desc = e.desc;
        row.executes = {"emulator"};
        DbUtil::replace(row);
    }
    dadezo::ModuleInfo runtime;
    runtime.id = 1;
    runtime.name = "VS2015-2022 运行库";
    runtime.desc = "微软 Visual C++ 运行库";
    runtime.status = 1;
    dadezo::ModuleInfo directx;
    directx.id = 2;
    directx.name = "DirectX 9.0c";
    directx.desc = "DirectX 运行库";
    directx.status = 0;
    moduleList = {runtime, directx};

    // The library: four of the portal's games as downloaded, one imported.
    int added = 0;
    for (const demo::DemoGame &game : portal.content().games) {
        if (added == 4)
            break;
        dadezo::Game record;
        if (LMHttp::getGameInfo(record, game.id) != 1)
            continue;
        db::Game row;
        DbUtil::toDbGame(record, row);
        row.installed = true;
        row.filenames = {"game.bin"};
        row.update_time = 1700000000 + added;
        DbUtil::replace(row);
        ++added;
    }
    db::Game imported;
    imported.id = 1;
    imported.name = "My Homebrew";
    imported.icon = ":/icon/lumora.png";
    imported.emu_type = 125;
    imported.type = 2;
    imported.installed = true;
    imported.filenames = {"homebrew.nes"};
    DbUtil::replace(imported);
}

// A portal record whose texts are one long word: Latin letters, or Chinese mixed with Latin.
// Every dialog, card and row must cut it with "…" or wrap it inside its own size.
struct LongText {
    const char *suffix;
    QString text;
};

// The screen with ordinary texts that a long-text screen is a twin of; the screen itself otherwise.
QString ordinaryTwin(const QString &screen)
{
    return screen.section(QStringLiteral("-long"), 0, 0);
}

std::vector<LongText> longTexts()
{
    return {{"-long400", QStringLiteral("CrystalTaleOfTheLongRoadHome").repeated(15).left(400)},
            {"-long5000", QStringLiteral("水晶传说之漫漫归途CrystalTale").repeated(250).left(5000)}};
}

// The dialogs and rows that show portal text, each with the long record.
void visitLongTexts(const Visit &visit)
{
    for (const LongText &longText : longTexts()) {
        const std::string text = longText.text.toStdString();
        const auto named = [&longText](const char *name) { return QString::fromLatin1(name) + longText.suffix; };
        {
            dadezo::Game g;
            g.gameid = "1000001";
            g.gamename = g.size = g.emulatorshortname = g.categoryshortname = text;
            g.orgname = g.language = g.description = text;
            g.rating = "4";
            GameInfoDialog d(g);
            d.findChild<QLabel *>("lblIco")->setPixmap(sample(100, 100, QColor(0x7a, 0x5c, 0xff)));
            show(d, named("gameinfo"), visit);
            QList<BannerItem> whole;
            BannerItem item;
            item.pixmap = sample(1280, 720, QColor(0x1c, 0x84, 0xe0));
            whole << item;
            PictureDialog viewer(longText.text, whole, 0); // titled with the game's name
            show(viewer, named("picture"), visit);
        }
        {
            dadezo::DownloadUrl urls;
            urls.source_data.share_name = urls.source_data.address = text;
            db::Game game;
            game.name = game.size = text;
            SourceDialog d(urls, game);
            d.findChild<QLabel *>("lblIco")->setPixmap(sample(100, 100, QColor(0x7a, 0x5c, 0xff)));
            show(d, named("source"), visit);
        }
        {
            ContactUsDialog d(dadezo::ContactInfo{text, text, text, "https://lumora.example/" + text});
            show(d, named("contact"), visit);
        }
        {
            const std::string uid = appConfig->Uid;
            appConfig->Uid = text;
            QWidget host;
            host.resize(300, 380);
            UserInfoWidget popup(&host);
            popup.showPopup();
            show(popup, named("userpopup"), visit);
            appConfig->Uid = uid;
        }
        {
            MessageBox2 d;
            d.setUp(translated("AbstractItem", "提示"), translated("AbstractItem", "确认删除【%1】？").arg(longText.text),
                    QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
            show(d, named("messagebox"), visit);
        }
        {
            // One emulator and one component of the sample data under the long name.
            db::Emulator emulator;
            DbUtil::getById(2, emulator);
            const db::Emulator saved = emulator;
            emulator.name = emulator.version = emulator.desc = text;
            DbUtil::replace(emulator);
            const std::vector<dadezo::ModuleInfo> modules = moduleList;
            moduleList[1].name = moduleList[1].desc = text;
            SettingDialog d;
            d.findChild<QPushButton *>("btnEmu")->click();
            show(d, named("settings-emulators"), visit);
            d.findChild<QPushButton *>("btnModule")->click();
            show(d, named("settings-components"), visit);
            DbUtil::replace(saved);
            moduleList = modules;
        }
        {
            QMainWindow host;
            auto *page = new DownloadMgrWidget;
            host.setCentralWidget(page);
            host.resize(760, 560);
            for (int status : {DOWNLOADING, FAILED}) {
                DownloadInfo info;
                info.id = status;
                info.title = info.name = info.statusText = text;
                info.status = status;
                info.itemType = 1;
                info.totalSize = 300 << 20;
                info.downloadSize = 60 << 20;
                info.startTime = 1000 - 187;
                page->addItem(info);
            }
            show(host, named("downloads"), visit);
        }
    }
}

// The width each dialog is designed for: a window may be narrower, never wider. Screens sized to
// their content (message box, tip, input) and the pages have none (0).
int designedWidth(const QString &screen)
{
    static const struct {
        const char *name;
        int width;
    } widths[] = {{"gameinfo", 729}, {"source", 352}, {"contact", 323},  {"update", 450},   {"qr", 332},
                  {"feedback", 457}, {"gamepad", 507}, {"userpopup", 256}, {"settings", 821},
                  {"picture", 600}};
    const QString base = ordinaryTwin(screen);
    for (const auto &entry : widths) {
        const QString name = QString::fromLatin1(entry.name);
        if (base == name || base.startsWith(name + QLatin1Char('-')))
            return entry.width;
    }
    return 0;
}

// Every native dialog and widget page with sample data, each shown and visited in turn.
void visitScreens(const QString &folder, const Visit &visit)
{
    { AboutDialog d; show(d, "about", visit); }
    {
        dadezo::ContactInfo info{"support@lumora.example", "10000", "20000", "https://lumora.example"};
        ContactUsDialog d(info);
        show(d, "contact", visit);
    }
    { QrDialog d; show(d, "qr", visit); }
    {
        dadezo::Game g;
        g.gameid = "1000001";
        g.gamename = "Crystal Tale";
        g.orgname = "Crystal Tale Original";
        g.size = "125";
        g.emulatorshortname = "PS";
        g.categoryshortname = "RPG";
        g.language = "中文|英文";
        g.rating = "4";
        g.description = "A tale of crystals, knights and a long road home.";
        GameInfoDialog d(g);
        d.findChild<QLabel *>("lblIco")->setPixmap(sample(100, 100, QColor(0x7a, 0x5c, 0xff)));
        QtCarousel *banner = d.findChild<QtCarousel *>("wigBanner");
        for (QColor c : {QColor(0x1c, 0x84, 0xe0), QColor(0xe0, 0x60, 0x40), QColor(0x40, 0xa0, 0x60)}) {
            BannerItem item;
            item.pixmap = sample(180, 120, c);
            banner->items << item;
        }
        banner->currentIndex = 0;
        show(d, "gameinfo", visit);
        QList<BannerItem> whole;
        BannerItem item;
        item.pixmap = sample(1280, 720, QColor(0x1c, 0x84, 0xe0));
        whole << item << item;
        PictureDialog viewer("Crystal Tale", whole, 0);
        show(viewer, "picture", visit);
    }
    {
        dadezo::UpdateInfo info;
        info.version = "1.2.0";
        info.description = "1.2.0\n- Faster downloads\n- New gamepad page";
        info.downloadurl = "http://127.0.0.1:1/files/update/Lumora-setup.exe";
        UpdateDialog d(info);
        show(d, "update", visit);
        // Rich notes: drawn from their own markup; the picture they name takes no room.
        info.description = "<h3>1.2.0</h3><p>This release brings <b>faster downloads</b> and a new gamepad page.</p>"
                           "<ul><li>Downloads resume after a restart</li><li>The library opens at once</li>"
                           "<li>Fixed: <i>Remind me later</i> came back</li></ul>"
                           "<p><img src=\"file:///usr/share/pixmaps/debian-logo.png\">More at "
                           "<a href=\"https://lumora.example/notes\">lumora.example</a></p>";
        UpdateDialog rich(info);
        show(rich, "update-rich", visit);
    }
    { FeedbackDialog d; show(d, "feedback", visit); }
    {
        GamepadTestDialog::setLastPadState({});
        GamepadTestDialog d;
        show(d, "gamepad", visit);
        corekit::platform::PadState pressed;
        pressed.buttons = corekit::platform::kPadA | corekit::platform::kPadDpadUp | corekit::platform::kPadLeftShoulder;
        pressed.rightTrigger = 255;
        pressed.thumbLX = -32768;
        pressed.thumbRY = 32767;
        GamepadTestDialog::setLastPadState(pressed);
        d.onButtonPressed();
        show(d, "gamepad-pressed", visit);
        GamepadTestDialog::setLastPadState({});
    }
    {
        QWidget host;
        host.resize(300, 380);
        UserInfoWidget popup(&host);
        popup.showPopup();
        show(popup, "userpopup", visit);
    }
    {
        MessageBox2 d;
        d.setUp(translated("EmuItemWidget", "提示"), translated("EmuItemWidget", "确认删除模拟器【%1】?").arg("PPSSPP"),
                QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        show(d, "messagebox", visit);
    }
    {
        InputDialog d(translated("AbstractItem", "提示"));
        d.setText(translated("AbstractItem", "请输入新游戏名称"), QStringLiteral("Crystal Tale"));
        show(d, "input", visit);
    }
    {
        InputDialog d(translated("MyGameWidget", "提示"));
        d.setItems(translated("MyGameWidget", "请选择模拟器类型"), {"PS", "FC", "SFC", "GBA", "PSP", "NDS", "MAMEPlus"});
        d.resize(285, 420);
        show(d, "input-list", visit);
    }
    {
        TipDialog d;
        d.setUp(translated("TipDialog", "提示"),
                translated("MainWindow", "启动游戏后，若游戏提示缺少XXX.dll，请在【设置】->【必备组件】中下载。"));
        d.setNoMoreTips(true); // the ticked box's look
        show(d, "tip", visit);
    }
    {
        dadezo::DownloadUrl urls;
        urls.source_data.share_name = "lumora";
        urls.source_data.address = "Lumora";
        db::Game game;
        game.name = "Crystal Tale";
        game.size = "125";
        SourceDialog d(urls, game);
        d.findChild<QLabel *>("lblIco")->setPixmap(sample(100, 100, QColor(0x7a, 0x5c, 0xff)));
        show(d, "source", visit);
    }
    {
        SettingDialog d;
        show(d, "settings-general", visit);
        d.findChild<QPushButton *>("btnEmu")->click();
        show(d, "settings-emulators", visit);
        d.findChild<QPushButton *>("btnModule")->click();
        show(d, "settings-components", visit);
        d.findChild<QPushButton *>("btnLicense")->click();
        show(d, "settings-licences", visit);
    }
    {
        // Opened over a game folder it refuses (inside the data folder): a toast says why.
        const std::string romPath = appConfig->RomPath;
        appConfig->RomPath = dataFolderPath;
        SettingDialog d;
        d.show();
        QtToast *toast = nullptr;
        const auto toastShown = [&d, &toast] {
            // A toast has no meta-object of its own: findChildren<QtToast *> would find every widget.
            for (QWidget *child : d.findChildren<QWidget *>())
                if ((toast = dynamic_cast<QtToast *>(child)))
                    return true;
            return false;
        };
        settleUntil(toastShown, 5000);
        if (!toast) {
            std::fprintf(stderr, "dialog-gallery: the settings dialog shows no toast for a refused folder\n");
            std::exit(1);
        }
        // Held where it has slid in, so a busy machine still sees it.
        for (QSequentialAnimationGroup *run : toast->findChildren<QSequentialAnimationGroup *>()) {
            run->pause();
            run->setCurrentTime(QtToast::kSlideMs);
        }
        show(d, "settings-refused", visit);
        appConfig->RomPath = romPath;
    }
    {
        // The toolkit's own chooser, as the settings dialog's "更改" opens it on this system.
        QFileDialog d(nullptr, QString(), folder);
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.resize(720, 480);
        show(d, "folder-chooser", visit);
    }
    {
        // In its window, as the program shows it: the page has no background of its own.
        QMainWindow host;
        auto *page = new DownloadMgrWidget;
        host.setCentralWidget(page);
        host.resize(760, 560);
        const struct {
            int status;
            int itemType;
            const char *name;
        } samples[] = {{DOWNLOADING, 1, "Crystal Tale"}, {PAUSE, 1, "Iron Knight"}, {FINISHED, 1, "Desk Explorer"},
                       {FAILED, 2, "PPSSPP"}, {UNZIPING, 1, "Star Racer"}};
        int id = 0;
        for (const auto &s : samples) {
            DownloadInfo info;
            info.id = ++id;
            info.title = info.name = s.name;
            info.status = s.status;
            info.itemType = s.itemType;
            info.totalSize = 300 << 20;
            info.cacheSize = 40 << 20;
            info.downloadSize = 60 << 20;
            info.startTime = 1000 - 187;
            info.statusText = QCoreApplication::translate("DownloadMgr", "网络错误").toStdString() + " (connection refused)";
            page->addItem(info);
        }
        for (DownloadWidget *row : page->rows())
            row->form()->lblIco->setPixmap(sample(90, 90, QColor(0x1c, 0x84, 0xe0)));
        page->form()->pagination->total = 25;
        page->form()->pagination->updateButtons();
        show(host, "downloads", visit);
    }
    const auto cardsShown = [](QWidget *page) {
        return [page] { return !page->findChildren<AbstractItem *>().isEmpty(); };
    };
    {
        QMainWindow host;
        auto *page = new ClassifyWidget;
        host.setCentralWidget(page);
        host.resize(1000, 700);
        page->initData(std::make_shared<std::string>());
        page->on_btnReset_clicked();
        page->search(1);
        host.show();
        settleUntil(cardsShown(page), 5000);
        settle(600); // the cards' pictures
        show(host, "classify", visit);
    }
    {
        QMainWindow host;
        auto *page = new FeaturedWidget;
        host.setCentralWidget(page);
        host.resize(1000, 700);
        page->load();
        host.show();
        settleUntil(cardsShown(page), 5000);
        settle(600);
        show(host, "featured", visit);
        // Its lower half: the new games and the charts' lists.
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("scrollFeatured"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        show(host, "featured-lower", visit);
    }
    {
        QMainWindow host;
        auto *page = new MyGameWidget;
        host.setCentralWidget(page);
        host.resize(1000, 700);
        host.show();
        page->initIfNeed();
        settleUntil(cardsShown(page), 5000);
        settle(600);
        show(host, "mygames", visit);
    }
    {
        LeftNavWidget nav;
        nav.resize(255, 640);
        show(nav, "leftnav", visit);
    }
    visitLongTexts(visit);
}

// The fit check must see a text it knows to be cut, or it checks nothing.
bool fitCheckSeesACutText()
{
    QWidget window;
    auto *button = new QProgressButton(&window);
    button->getText = QStringLiteral("A text far wider than its button");
    button->setGeometry(0, 0, 60, 28);
    auto *label = new QLabel(QStringLiteral("A label that is cut"), &window);
    label->setGeometry(0, 40, 30, 20);
    window.show();
    settle(50);
    return cutTexts(&window).size() == 2;
}

// On the offscreen platform the windows are laid out on one screen of a small laptop (1366 x 768),
// not on the platform's default of 800 x 600, which no user has. Returns the config file's folder.
std::unique_ptr<QTemporaryDir> useLaptopScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>();
    QFile config(folder->filePath("screen.json"));
    if (!folder->isValid() || !config.open(QIODevice::WriteOnly))
        return nullptr;
    config.write(R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    return folder;
}

} // namespace

int main(int argc, char **argv)
{
    const std::unique_ptr<QTemporaryDir> screenConfig = useLaptopScreen();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog-gallery OUTPUT_FOLDER | dialog-gallery --check-fit\n");
        return 2;
    }
    const bool checkFit = std::strcmp(argv[1], "--check-fit") == 0;
    QTemporaryDir scratch;
    const QString outFolder = checkFit ? scratch.path() : QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outFolder);
    const QString work = QDir(outFolder).filePath("cfg");
    QDir().mkpath(work);
    // The picture cache lives in the work folder, not in the user's.
    qputenv("XDG_CACHE_HOME", QDir(work).filePath("cache").toLocal8Bit());

    using Serving = lmtest::PortalFixture::Serving;
    lmtest::PortalFixture http(lmtest::PortalFixture::Scheme::Http, "127.0.0.1", 0, Serving::Later);
    if (!http.running()) {
        std::fprintf(stderr, "dialog-gallery: cannot listen on a loopback port for the demo portal\n");
        return 1;
    }
    http.setRecording(false);
    demo::DemoPortal portal(http, nullptr,
                            demo::makeDemoContent((QCoreApplication::applicationDirPath() + "/demo-emulator").toStdString()),
                            http.baseUrl());
    // Some of the front page's pictures come from a content-delivery host, another loopback address.
    lmtest::PortalFixture contentHost(lmtest::PortalFixture::Scheme::Http, "127.0.0.2");
    contentHost.setRecording(false);
    if (contentHost.running())
        portal.servePicturesOn(contentHost);
    http.serve();
    for (const char *name : {"LM_PORTAL_CLIENT_API", "LM_PORTAL_GENERAL_API", "LM_PORTAL_IMAGE_HOST"})
        qputenv(name, QByteArray::fromStdString(http.baseUrl()));

    setDataFolderPaths(work.toStdString()); // the portal's answer cache too
    appConfig = new AppConfig((work + "/lumora.cfg").toStdString());
    LmUtil::initGlide();
    DbUtil::setDbPath((work + "/lumora.db").toStdString());
    DbUtil::init();
    handlerInstance = new Handler; // toasts show as the program shows them
    registerToastPresenter();
    DownloadWidget::now = [] { return qint64(1000); };
    fillSampleData(portal);

    if (checkFit && !fitCheckSeesACutText()) {
        std::fprintf(stderr, "dialog-gallery: the fit check does not see a text it knows to be cut\n");
        return 2;
    }
    int cut = 0;
    int pictures = 0;
    // The fit check needs one theme: both style sheets give the same sizes.
    const std::vector<int> themes = checkFit ? std::vector<int>{1} : std::vector<int>{1, 2};
    for (int theme : themes) {
        appConfig->Theme = theme;
        if (!LmUtil::applyTheme()) {
            std::fprintf(stderr, "dialog-gallery: no theme resource in %s\n", LmUtil::themeFolder().toUtf8().constData());
            return 1;
        }
        for (int lang : {1, 2}) {
            LmUtil::loadTranslator(lang);
            const QString look = QStringLiteral("%1-%2").arg(lang == 2 ? "en" : "zh", theme == 2 ? "dark" : "light");
            QHash<QString, QSize> ordinarySizes;
            visitScreens(work, [&](QWidget &window, const QString &name) {
                if (checkFit) {
                    // A dialog of a designed size keeps it whatever the portal sends.
                    const QString twin = ordinaryTwin(name);
                    if (twin == name)
                        ordinarySizes.insert(name, window.size());
                    // The designed widths hold for the designed texts; a translation may widen a
                    // window (the settings dialog's navigation in English), portal text never.
                    const int designed = lang == 2 ? 0 : designedWidth(name);
                    const QSize ordinary =
                        twin != name && designedWidth(name) > 0 ? ordinarySizes.value(twin) : QSize();
                    QStringList lines = outgrown(&window, designed, ordinary) + cutTexts(&window);
                    // Each tool tip as it shows: within the screen, its lines within the tip.
                    visitToolTips(
                        window,
                        [&lines](QLabel &tip, const QString &owner) {
                            for (const QString &line : outgrown(&tip, 0, QSize()) + cutTexts(&tip))
                                lines << QStringLiteral("tool tip of %1: %2").arg(owner, line);
                            return true;
                        },
                        &lines);
                    for (const QString &line : lines) {
                        std::printf("%s (%s): %s\n", name.toUtf8().constData(), look.toUtf8().constData(),
                                    line.toUtf8().constData());
                        ++cut;
                    }
                    return;
                }
                const QString file = QDir(outFolder).filePath(name + "-" + look + ".png");
                if (!window.grab().save(file)) {
                    std::fprintf(stderr, "dialog-gallery: cannot write %s\n", file.toUtf8().constData());
                    std::exit(1);
                }
                std::printf("%s\n", file.toUtf8().constData());
                ++pictures;
                if (!name.startsWith(QLatin1String("gameinfo-long")))
                    return;
                // The whole long name, as its tool tip shows it.
                visitToolTips(window, [&](QLabel &tip, const QString &owner) {
                    if (owner != QLatin1String("lblGameName"))
                        return true;
                    const QString tipFile = QDir(outFolder).filePath(name + "-tooltip-" + look + ".png");
                    if (!tip.grab().save(tipFile)) {
                        std::fprintf(stderr, "dialog-gallery: cannot write %s\n", tipFile.toUtf8().constData());
                        std::exit(1);
                    }
                    std::printf("%s\n", tipFile.toUtf8().constData());
                    ++pictures;
                    return false;
                });
            });
        }
    }
    if (checkFit) {
        std::printf("%d cut text(s)\n", cut);
        return cut == 0 ? 0 : 1;
    }
    std::printf("%d pictures\n", pictures);
    return 0;
}
