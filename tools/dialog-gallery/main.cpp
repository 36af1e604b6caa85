// dialog-gallery OUTPUT_FOLDER: writes <name>-light.png and <name>-dark.png for each dialog.
// Runs on any Qt platform (offscreen is enough); pictures from the network are left out.
#include "portal/records.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/contactusdialog.h"
#include "ui/dialogs/feedbackdialog.h"
#include "ui/dialogs/gameinfodialog.h"
#include "ui/dialogs/gamepadtestdialog.h"
#include "ui/dialogs/qrdialog.h"
#include "ui/dialogs/updatedialog.h"
#include "ui/dialogs/userinfowidget.h"
#include "ui_downloadmgrwidget.h"
#include "ui_downloadwidget.h"
#include "ui/pages/downloadmgrwidget.h"
#include "ui/pages/downloadwidget.h"
#include "ui/widgets/downloaditemmgr.h"
#include "db/dbutil.h"
#include "utils/appconfig.h"
#include "utils/lmutil.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QString outFolder;

void shoot(QWidget &w, const QString &name, const QString &theme)
{
    w.show();
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    const QString file = QDir(outFolder).filePath(name + "-" + theme + ".png");
    w.grab().save(file);
    std::printf("%s\n", file.toUtf8().constData());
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog-gallery OUTPUT_FOLDER\n");
        return 2;
    }
    outFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outFolder);
    const QString tmp = QDir(outFolder).filePath("cfg");
    QDir().mkpath(tmp);
    appConfig = new AppConfig((tmp + "/lumora.cfg").toStdString());
    LmUtil::initGlide();
    DbUtil::setDbPath((tmp + "/lumora.db").toStdString());
    DbUtil::init();
    DownloadWidget::now = [] { return qint64(1000); };
    for (int theme : {1, 2}) {
        appConfig->Theme = theme;
        if (!LmUtil::applyTheme()) {
            std::fprintf(stderr, "dialog-gallery: no theme resource in %s\n", LmUtil::themeFolder().toUtf8().constData());
            return 1;
        }
        const QString name = theme == 2 ? "dark" : "light";
        { AboutDialog d; shoot(d, "about", name); }
        {
            dadezo::ContactInfo info{"support@lumora.example", "10000", "20000", "https://lumora.example"};
            ContactUsDialog d(info);
            shoot(d, "contact", name);
        }
        { QrDialog d; shoot(d, "qr", name); }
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
            shoot(d, "gameinfo", name);
            QList<BannerItem> whole;
            BannerItem item;
            item.pixmap = sample(1280, 720, QColor(0x1c, 0x84, 0xe0));
            whole << item << item;
            PictureDialog viewer("Crystal Tale", whole, 0);
            shoot(viewer, "picture", name);
        }
        {
            dadezo::UpdateInfo info;
            info.version = "1.2.0";
            info.description = "1.2.0\n- Faster downloads\n- New gamepad page";
            info.downloadurl = "http://127.0.0.1:1/files/update/Lumora-setup.exe";
            UpdateDialog d(info);
            shoot(d, "update", name);
        }
        { FeedbackDialog d; shoot(d, "feedback", name); }
        {
            GamepadTestDialog::setLastPadState({});
            GamepadTestDialog d;
            shoot(d, "gamepad", name);
            corekit::platform::PadState pressed;
            pressed.buttons = corekit::platform::kPadA | corekit::platform::kPadDpadUp | corekit::platform::kPadLeftShoulder;
            pressed.rightTrigger = 255;
            pressed.thumbLX = -32768;
            pressed.thumbRY = 32767;
            GamepadTestDialog::setLastPadState(pressed);
            d.onButtonPressed();
            shoot(d, "gamepad-pressed", name);
            GamepadTestDialog::setLastPadState({});
        }
        {
            QWidget host;
            host.resize(300, 380);
            UserInfoWidget popup(&host);
            popup.showPopup();
            shoot(popup, "userpopup", name);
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
            for (const auto &sample : samples) {
                DownloadInfo info;
                info.id = ++id;
                info.title = info.name = sample.name;
                info.status = sample.status;
                info.itemType = sample.itemType;
                info.totalSize = 300 << 20;
                info.cacheSize = 40 << 20;
                info.downloadSize = 60 << 20;
                info.startTime = 1000 - 187;
                info.statusText = "网络错误，请重试";
                page->addItem(info);
            }
            for (DownloadWidget *row : page->rows())
                row->form()->lblIco->setPixmap(sample(90, 90, QColor(0x1c, 0x84, 0xe0)));
            page->form()->pagination->total = 25;
            page->form()->pagination->updateButtons();
            shoot(host, "downloads", name);
        }
    }
    return 0;
}
