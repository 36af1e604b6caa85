/*
 * Fills the catalogue's front page from two portal records, the featured page and the banner list.
 * load fetches both on a worker thread and hands them back on the GUI thread, where a load
 * sequence number drops the answers of superseded loads. setData stores the records, and
 * httpSuccessful triggers onHttpSuccessful, which refills the five game lists and starts one
 * picture fetch per banner. A round number and a settle counter gather those fetches so that the
 * carousel gets its items once, after the last fetch ends. Each banner carries its record as JSON,
 * which a click parses back to open a game or a web address.
 */
#include "ui/pages/featuredwidget.h"

#include "app/dialogseams.h"
#include "app/weburl.h"
#include "db/dbutil.h"
#include "portal/lmhttp.h"
#include "ui/pages/gamecards.h"
#include "ui/widgets/downloaditemmgr.h"
#include "ui/widgets/qtfclabel.h"
#include "ui_featuredwidget.h"
#include "utils/appconfig.h"
#include "utils/lmutil.h"
#include "utils/apputil2.h"

#include <QEvent>
#include <QListWidgetItem>
#include <QPointer>
#include <QThreadPool>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <memory>

namespace {

// Banner pictures are rounded to this size, which is also the carousel's item size.
constexpr QSize kBannerSize(560, 200);

// Ratings arrive as text and only the whole part is used: "4.7" gives 4. A missing, unreadable,
// zero or negative value gives 0.
int wholeRating(const std::optional<std::string> &rating)
{
    if (!rating)
        return 0;
    bool ok = false;
    const double value = QString::fromStdString(*rating).toDouble(&ok);
    return ok && value > 0 ? int(value) : 0;
}

} // namespace

FeaturedWidget::FeaturedWidget(QWidget *parent) : QWidget(parent), ui(new Ui::FeaturedWidget)
{
    ui->setupUi(this);
    init();
}

FeaturedWidget::~FeaturedWidget()
{
    delete ui;
}

void FeaturedWidget::init()
{
    // Without this attribute, the style sheet does not paint these plain panels' backgrounds.
    for (QWidget *panel : {ui->widget, ui->widget_2, ui->widget_3, ui->widget_4})
        panel->setAttribute(Qt::WA_StyledBackground);
    const QPixmap hot(QStringLiteral(":/icon/ic_hot.svg"));
    ui->lblWeekHotIco->setPixmap(hot);
    ui->lblMonthIco->setPixmap(hot);
    ui->lblRecommendIco->setPixmap(QPixmap(QStringLiteral(":/icon/ic_recommended.svg")));
    ui->lblNewIco->setPixmap(QPixmap(QStringLiteral(":/icon/ic_listing.svg")));

    QtCarousel *carousel = ui->wigBanner;
    carousel->arrangement = QtCarousel::Strip;
    carousel->itemSize = kBannerSize;
    carousel->indicatorInside = 0;
    carousel->setFixedHeight(216);
    carousel->radius = 8;
    carousel->shade = 0.3f;
    // Theme 1 gets its own indicator colour; a missing config falls back to the other colour.
    carousel->indicatorColor = QColor(appConfig && appConfig->Theme == 1 ? "#1C84E0" : "#ffffff");

    for (QAbstractButton *tab :
         {ui->btnTotalRank, ui->btnGrappleRank, ui->btnShootRank, ui->btnRaceCarRank, ui->btnMovementRank})
        connect(tab, &QAbstractButton::clicked, this, &FeaturedWidget::onHotClicked);
    // Emitted by load's GUI-thread callback, or by a caller after setData.
    connect(this, &FeaturedWidget::httpSuccessful, this, &FeaturedWidget::onHttpSuccessful);
    connect(carousel, &QtCarousel::clicked, this, &FeaturedWidget::onBannerItemClicked);
}

void FeaturedWidget::setData(const dadezo::FeaturedPage &featured, const dadezo::BannerList &banners)
{
    m_featured = featured;
    m_banners = banners;
}

void FeaturedWidget::load()
{
    struct Answer {
        dadezo::FeaturedPage featured;
        dadezo::BannerList banners;
        int featuredResult = 0;
        int bannerResult = 0;
    };
    // The number is taken before the worker starts, and only an answer whose number is still
    // current is applied.
    const quint64 seq = ++m_loadSeq;
    const QPointer<FeaturedWidget> self(this);
    QThreadPool *pool = programThreadPool ? programThreadPool : QThreadPool::globalInstance();
    // Both requests run one after the other on one worker. Their results travel in a shared Answer
    // that the GUI callback keeps alive.
    pool->start([self, seq] {
        auto answer = std::make_shared<Answer>();
        answer->featuredResult = LMHttp::featured(answer->featured);
        answer->bannerResult = LMHttp::carousel(answer->banners);
        // Posted to the application object, so the lambda runs on the GUI thread, where self and
        // m_loadSeq are read.
        QMetaObject::invokeMethod(
            qApp,
            [self, seq, answer] {
                if (!self || seq != self->m_loadSeq)
                    return; // gone, or a newer load began
                if (answer->featuredResult != 1)
                    SPDLOG_WARN("featured page not loaded: {}", answer->featuredResult);
                if (answer->bannerResult != 1)
                    SPDLOG_WARN("carousel not loaded: {}", answer->bannerResult);
                // The page is refreshed if at least one record arrived; a failed record is stored
                // as the request left it.
                if (answer->featuredResult != 1 && answer->bannerResult != 1)
                    return;
                self->setData(answer->featured, answer->banners);
                emit self->httpSuccessful();
            },
            Qt::QueuedConnection);
    });
}

QString FeaturedWidget::bannerData(const dadezo::Banner &banner)
{
    nlohmann::ordered_json j;
    // Absent optionals become JSON null, and ordered_json keeps the keys in this order, e.g.
    // {"game_id":12,"img_url":…,"turn_type":1,"turn_url":null}.
    j["game_id"] = banner.game_id ? nlohmann::ordered_json(*banner.game_id) : nlohmann::ordered_json(nullptr);
    j["img_url"] = banner.img_url;
    j["turn_type"] = banner.turn_type;
    j["turn_url"] = banner.turn_url ? nlohmann::ordered_json(*banner.turn_url) : nlohmann::ordered_json(nullptr);
    return QString::fromStdString(j.dump());
}

void FeaturedWidget::onHttpSuccessful()
{
    // The clear, the new round number and the zeroed count come before any fetch, so callbacks of
    // an earlier round fail the round check and cannot add to these items.
    ui->wigBanner->clear();
    m_pending.clear();
    m_settled = 0;
    const quint64 round = ++m_round;
    const int total = int(m_banners.data.size());
    const QPointer<FeaturedWidget> self(this);
    // Every banner's fetch ends in one of these, on the GUI thread.
    const auto settle = [self, round, total](const BannerItem *item) {
        if (!self || round != self->m_round)
            return;
        if (item)
            self->m_pending.append(*item);
        // With three banners of which one picture fails, the third settle brings m_settled to 3
        // with two items, set in arrival order. With no banners, or none loaded, the carousel
        // stays empty after the clear.
        if (++self->m_settled == total && !self->m_pending.isEmpty())
            self->ui->wigBanner->setItems(self->m_pending);
    };
    for (const dadezo::Banner &banner : m_banners.data) {
        const QString data = bannerData(banner);
        // An exception while starting a fetch counts as a failed banner, so the count can still
        // reach the total.
        try {
            DownloadItemMgr::load(AbstractItem::coverAddress(banner.img_url))
                ->into(
                    [settle, data](const QString &path) {
                        const QPixmap picture(path);
                        if (picture.isNull()) {
                            settle(nullptr);
                            return;
                        }
                        // The JSON text rides with the item, so the click handler can rebuild the
                        // banner from it.
                        const BannerItem item{AppUtil2::roundedPixmap(picture, kBannerSize, 8), QString(), data, {}};
                        settle(&item);
                    },
                    [settle] { settle(nullptr); });
        } catch (const std::exception &e) {
            SPDLOG_WARN("banner picture not loaded: {}", e.what());
            settle(nullptr);
        }
    }
    createItem(ui->lstWeek, m_featured.game_list_hot);
    createItem(ui->lstMonth, m_featured.game_list_totalhot);
    // setChecked does not emit clicked, so the hot list is filled directly below with the matching
    // total-hot list.
    ui->btnTotalRank->setChecked(true);
    createItem(ui->lstHot, m_featured.game_list_totalhot);
    createItem(ui->lstLM, m_featured.game_list_recommend);
    createItem(ui->lstNew, m_featured.game_list_new);
}

void FeaturedWidget::createItem(QListWidget *list, const std::optional<std::vector<dadezo::Game>> &games)
{
    // clear deletes the previous rows together with their card widgets.
    list->clear();
    if (!games)
        return;
    for (const dadezo::Game &game : *games) {
        db::Game row;
        try {
            // A game that cannot be converted to a store record is skipped with a warning.
            DbUtil::toDbGame(game, row);
        } catch (const std::exception &e) {
            SPDLOG_WARN("featured game skipped: {}", e.what());
            continue;
        }
        AbstractItem *card = nullptr;
        // The list decides the card kind: ranking cards for week and month, rated cards for new
        // games, and plain game cards for the hot and recommended lists.
        if (list == ui->lstWeek || list == ui->lstMonth) {
            card = new RankItem;
        } else if (list == ui->lstNew) {
            auto *item = new NewItem;
            item->setRating(wholeRating(game.rating));
            card = item;
        } else {
            card = new GameItem;
        }
        card->addTag(QString::fromStdString(game.emulatorshortname));
        auto *listRow = new QListWidgetItem;
        // The row takes its size from the card, and setItemWidget gives the card to the list.
        listRow->setSizeHint(card->size());
        card->setDbGame(row);
        list->addItem(listRow);
        list->setItemWidget(listRow, card);
    }
}

void FeaturedWidget::onHotClicked()
{
    // The group's checked tab picks the list; the all-round tab, or no checked tab, shows the
    // total-hot list.
    QAbstractButton *checked = ui->buttonGroup->checkedButton();
    if (checked == ui->btnGrappleRank)
        createItem(ui->lstHot, m_featured.game_list_fight);
    else if (checked == ui->btnMovementRank)
        createItem(ui->lstHot, m_featured.game_list_action);
    else if (checked == ui->btnShootRank)
        createItem(ui->lstHot, m_featured.game_list_shoot);
    else if (checked == ui->btnRaceCarRank)
        createItem(ui->lstHot, m_featured.game_list_racing);
    else
        createItem(ui->lstHot, m_featured.game_list_totalhot);
}

void FeaturedWidget::onBannerItemClicked(int, const QVariant &data)
{
    const QString text = data.toString();
    // Items without data are ignored.
    if (text.isEmpty())
        return;
    dadezo::Banner banner;
    try {
        // Text that cannot be parsed into a banner is logged and ignored.
        nlohmann::json::parse(text.toStdString()).get_to(banner);
    } catch (const std::exception &e) {
        SPDLOG_WARN("banner data unreadable: {}", e.what());
        return;
    }
    // Type 1 needs a game id and type 2 an address; any other type, or a missing address, does
    // nothing.
    if (banner.turn_type == 1) {
        if (banner.game_id)
            AppDialogs::showGameInfo(*banner.game_id);
        else
            SPDLOG_WARN("gameId field missed. {}", text.toStdString());
    } else if (banner.turn_type == 2 && banner.turn_url) {
        openWebUrl(QString::fromStdString(*banner.turn_url));
    }
}

void FeaturedWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show fetches; later shows keep what is already displayed.
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
}

void FeaturedWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
