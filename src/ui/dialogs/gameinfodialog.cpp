/*
 * Fills the game dialog from a portal record and loads its pictures through DownloadItemMgr: the
 * icon goes straight to its label, and each screenshot goes to onScreenshot, which rounds it to
 * the tile size set by the first arrival and republishes the carousel's items. Callbacks hold
 * guarded pointers, so one arriving after the dialog is gone returns at once. A carousel click
 * opens PictureDialog with every picture re-read whole from its stored path, and the start button
 * hands the game, as a library row, to gameButtonRoad. PictureDialog sizes itself from its first
 * picture and starts its single-item carousel at the clicked index.
 */
#include "ui/dialogs/gameinfodialog.h"

#include "db/dbutil.h"
#include "portal/portalurls.h"
#include "ui/widgets/downloaditemmgr.h"
#include "ui/widgets/plaintext.h"
#include "ui/widgets/progressbutton.h"
#include "ui_gameinfodialog.h"
#include "ui_picturedialog.h"
#include "utils/apputil2.h"
#include "utils/lmutil.h"

#include <QGuiApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <spdlog/spdlog.h>

namespace {

constexpr int kCornerRadius = 8;
constexpr int kIndicatorStrip = 16; // the carousel's indicators sit below its items

std::string pictureAddress(const std::string &path)
{
    // Icon and screenshot paths in the record are relative to the portal's image host.
    return portalUrls().imageHost + path;
}

// A decimal text as a number; anything else (the portal sends decimals) as 0.
qint64 decimal(const std::string &text)
{
    bool ok = false;
    // Surrounding spaces are dropped first; "12" gives 12, while "" or "4.5" give 0.
    const qint64 value = QString::fromStdString(text).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

std::function<void(const db::Game &, ProgressButton *)> GameInfoDialog::gameButtonRoad;

QString translatePipeList(const dadezo::Game &game)
{
    const QString text = QString::fromStdString(game.language.value_or(std::string()));
    if (text.isEmpty())
        return {};
    // Each part is translated on its own and joined back, so "a|b" becomes the translations of a
    // and b with "|" between; a part without a translation keeps its text.
    QStringList parts = text.split(QLatin1Char('|'));
    for (QString &part : parts)
        part = QCoreApplication::translate("LM", part.toUtf8().constData());
    return parts.join(QLatin1Char('|'));
}

GameInfoDialog::GameInfoDialog(const dadezo::Game &game, QWidget *parent)
    : BaseDialog(parent), ui(new Ui::GameInfoDialog), m_game(game)
{
    ui->setupUi(this);
    setWindowTitle(tr("游戏信息"));
    initView();
    initTitleBar(ui->wigTitleBar);
    connect(ui->wigBanner, &QtCarousel::clicked, this, &GameInfoDialog::onCarouselClicked);
}

GameInfoDialog::~GameInfoDialog()
{
    delete ui;
}

QSize GameInfoDialog::tileSizeFor(QSize firstPicture)
{
    // A square picture counts as landscape: 100 x 100 gives 180 x 120.
    return firstPicture.width() < firstPicture.height() ? QSize(120, 180) : QSize(180, 120);
}

QList<BannerItem> GameInfoDialog::pictures() const
{
    // Returns a copy taken under the lock, so the caller can iterate while screenshots keep
    // arriving.
    QMutexLocker lock(&m_picturesMutex);
    return m_pictures;
}

void GameInfoDialog::initView()
{
    // The label is held by QPointer, so a download finishing after the dialog is gone finds it
    // null; an unreadable file leaves the label as it was.
    DownloadItemMgr::load(pictureAddress(m_game.icon))->into([label = QPointer<QLabel>(ui->lblIco)](const QString &path) {
        if (!label)
            return;
        const QPixmap picture(path);
        if (picture.isNull())
            return;
        label->setPixmap(
            AppUtil2::roundedPixmap(LmUtil::cropPixmap(label->size(), picture), label->size(), kCornerRadius));
    });

    const qint64 id = decimal(m_game.gameid);
    // A gameid that is not a decimal gives 0, which is then used both for the state lookup and as
    // the button's type id.
    ui->btnStart->setState(static_cast<QProgressButton::State>(AppUtil2::gameButtonState(static_cast<std::uint64_t>(id))));
    ui->btnStart->typeId = static_cast<uint32_t>(id);
    ui->btnStart->itemType = ITEM_GAME;

    // Portal texts of any length: each in one line cut to its place, so the dialog keeps its size.
    showFittedText(ui->lblGameName, QString::fromStdString(m_game.gamename));
    showFittedText(ui->lblOriginalName, QString::fromStdString(m_game.orgname.value_or(std::string())));
    // An M is appended to the size, so "350" shows as 350M.
    showFittedText(ui->lblSize, QString::fromStdString(m_game.size) + QLatin1Char('M'));
    showFittedText(ui->lblEmuType, QString::fromStdString(m_game.emulatorshortname));
    // The category is translated in the same "LM" context as the languages.
    showFittedText(ui->lblCategory, QCoreApplication::translate("LM", m_game.categoryshortname.c_str()));
    showFittedText(ui->lblLanguage, translatePipeList(m_game));
    ui->edtDesc->setPlainText(QString::fromStdString(m_game.description.value_or(std::string())));

    QtCarousel *banner = ui->wigBanner;
    // Up to three 180 x 120 items in a centred strip, arrows always shown and no autoplay; this
    // item size holds only until the first screenshot decides the real one.
    banner->arrangement = QtCarousel::Strip;
    banner->alignment = Qt::AlignCenter;
    banner->arrowMode = QtCarousel::ArrowsAlways;
    banner->arrowsInside = 0;
    banner->maxVisible = 3;
    banner->indicatorInside = 0;
    banner->autoplay = false;
    banner->itemSize = QSize(180, 120);
    // 120 for the items plus the indicator strip gives a height of 136.
    banner->setFixedHeight(120 + kIndicatorStrip);
    // The bars sit in their own strip on the dialog's background, not over a picture: drawn in
    // the theme's text colour, or white bars would vanish on the light background.
    banner->ensurePolished();
    banner->indicatorColor = banner->palette().color(QPalette::WindowText);

    // A missing rating counts as 0 stars, as does one that is not an integer.
    const int stars = static_cast<int>(decimal(m_game.rating.value_or("0")));
    // The rating widget is only relaid and repainted when the count changes.
    if (ui->rating->count != stars) {
        ui->rating->count = stars;
        ui->rating->updateGeometry();
        ui->rating->update();
    }

    ui->btnStart->setFocus();

    {
        // Cleared under the same lock that onScreenshot and pictures() take.
        QMutexLocker lock(&m_picturesMutex);
        m_pictures.clear();
    }
    // Without a screenshot list the carousel stays empty.
    if (!m_game.allscreens)
        return;
    // Each callback carries the total so onScreenshot can tell when the last one has arrived.
    const int count = static_cast<int>(m_game.allscreens->size());
    for (const std::string &screen : *m_game.allscreens) {
        DownloadItemMgr::load(pictureAddress(screen))
            ->into([banner = QPointer<QtCarousel>(ui->wigBanner), dialog = QPointer<GameInfoDialog>(this),
                    count](const QString &path) {
                // Both the carousel and the dialog must still exist.
                if (!banner || !dialog)
                    return;
                dialog->onScreenshot(path, count);
            });
    }
}

void GameInfoDialog::onScreenshot(const QString &filePath, int count)
{
    // The lock covers the whole arrival, so pictures() never sees a half-added item.
    QMutexLocker lock(&m_picturesMutex);
    const QPixmap picture(filePath);
    if (picture.isNull()) {
        SPDLOG_WARN("screenshot cannot be read: {}", filePath.toStdString());
        return;
    }
    QtCarousel *banner = ui->wigBanner;
    // m_tileSize starts as -1 x -1, which is invalid, so only the first readable screenshot sets
    // the tile size and the carousel's height: 1080 x 1920 gives 120 x 180 and a height of 196.
    if (!m_tileSize.isValid()) {
        m_tileSize = tileSizeFor(picture.size());
        banner->itemSize = m_tileSize;
        banner->setFixedHeight(m_tileSize.height() + kIndicatorStrip);
    }
    BannerItem item;
    item.pixmap = AppUtil2::roundedPixmap(LmUtil::cropPixmap(m_tileSize, picture), m_tileSize, kCornerRadius);
    // The path is kept so the viewer can load the full picture later.
    item.data = filePath;
    m_pictures.append(item);
    // Every arrival shows the pictures so far: a screenshot that never arrives (or cannot be
    // read) leaves the others visible. The first one becomes current at once.
    banner->items = m_pictures;
    // The 10 ms timer is started only while no item is current.
    if (banner->currentIndex < 0)
        banner->timer.start(10);
    banner->update();
    // Only logs; the carousel was already updated above.
    if (m_pictures.size() == count)
        SPDLOG_DEBUG("all {} screenshots of game {} arrived", count, m_game.gameid);
}

void GameInfoDialog::on_btnStart_clicked()
{
    db::Game row;
    // The portal record is converted to a library row before it is handed on.
    DbUtil::toDbGame(m_game, row);
    if (gameButtonRoad)
        gameButtonRoad(row, ui->btnStart);
    else
        SPDLOG_WARN("no game road registered: game {} not started", row.id);
}

void GameInfoDialog::onCarouselClicked(int index, const QVariant &)
{
    QList<BannerItem> whole;
    // Tile pixmaps are cropped and rounded, so each picture is reloaded whole from its saved path;
    // an unreadable file gives a null pixmap.
    for (const BannerItem &item : pictures()) {
        BannerItem full;
        full.pixmap = QPixmap(item.data.toString());
        whole.append(full);
    }
    // The viewer runs modally on this stack and is destroyed when exec returns.
    PictureDialog viewer(QString::fromStdString(m_game.gamename), whole, index, this);
    viewer.exec();
}

void GameInfoDialog::retranslateUi()
{
    ui->retranslateUi(this);
    setWindowTitle(QStringLiteral("GameInfoDialog"));
}

// --- PictureDialog ---------------------------------------------------------------------------

QSize PictureDialog::viewerSize(QSize firstPicture, int availableHeight)
{
    // A picture with no size gives the default 600 x 450.
    if (firstPicture.width() <= 0 || firstPicture.height() <= 0)
        return QSize(600, 450);
    int width = 600;
    // Height for a width of 600 at the picture's ratio: 800 x 600 gives 600 x 450, which fits a
    // 1080 height since 450 + 50 is below it.
    int height = firstPicture.height() * 600 / firstPicture.width();
    // When height plus 50 does not fit, height becomes available minus 50 and width follows the
    // ratio: 600 x 1200 with 850 available gives 400 x 800.
    if (availableHeight < height + 50) {
        height = availableHeight - 50;
        width = height * firstPicture.width() / firstPicture.height();
    }
    return QSize(width, height);
}

PictureDialog::PictureDialog(const QString &title, const QList<BannerItem> &pictures, int index, QWidget *parent)
    : BaseDialog(parent), ui(new Ui::PictureDialog)
{
    ui->setupUi(this);
    setWindowTitle(title);
    const QSize first = pictures.isEmpty() ? QSize() : pictures.first().pixmap.size();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen an available height of 1080 is assumed.
    const int available = screen ? screen->availableGeometry().height() : 1080;
    resize(viewerSize(first, available));

    QtCarousel *banner = ui->wigBanner;
    banner->loop = false;
    banner->indicatorInside = 1;
    banner->arrowMode = QtCarousel::ArrowsAlways;
    banner->arrangement = QtCarousel::Single;
    // One before the clicked index, since the first time-out steps forward: a click on index 2
    // starts at 1.
    banner->currentIndex = index - 1;
    banner->autoplay = false;
    banner->items = pictures;
    // The first time-out steps to the clicked picture; without autoplay nothing steps again.
    banner->timer.start(10);

    // Built after setWindowTitle, so the bar shows the game name.
    initTitleBar(ui->wigTitleBar);
    banner->setFocus();
}

PictureDialog::~PictureDialog()
{
    delete ui;
}

void PictureDialog::retranslateUi()
{
    setWindowTitle(QStringLiteral("PictureDialog"));
}
