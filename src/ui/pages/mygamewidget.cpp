#include "ui/pages/mygamewidget.h"

#include "app/dialogseams.h"
#include "app/gamefolder.h"
#include "app/signalmgr.h"
#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "db/gameutil.h"
#include "download/downloadmgr.h"
#include "portal/lmhttp.h"
#include "ui/pages/gamecards.h"
#include "ui/pages/showmodebuttons.h"
#include "ui/widgets/loadingwidget2.h"
#include "ui_mygamewidget.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/lmutil.h"

#include <QAction>
#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidgetItem>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QTimer>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace {

// Platforms whose games may span several discs: the import takes several files.
constexpr int kDiscPlatforms[] = {119, 129, 133, 140, 142};

int currentLang()
{
    return appConfig ? appConfig->Lang : 0;
}

std::string romPath()
{
    return appConfig ? appConfig->snapshot().RomPath : std::string();
}

// The folder's own name as an unsigned decimal number; 0 when it is not one.
uint64_t folderId(const std::string &path)
{
    const std::string name = corekit::getFileName(path);
    uint64_t id = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    return ec == std::errc() && end == name.data() + name.size() ? id : 0;
}

bool hasEntries(const std::string &folder)
{
    return !corekit::listDirectory(folder).empty();
}

// No answer at all from the portal (transport errors).
bool noAnswer(int result)
{
    return result >= 1002 && result <= 1016;
}

// A library row refreshed from its portal record: the record's data, but the folder the row
// names and its file names stay (the row may point at a folder of an earlier installation).
void refreshFromRecord(db::Game &row, const dadezo::Game &record)
{
    const std::string folder = row.save_menu;
    const std::vector<std::string> files = row.filenames;
    DbUtil::toDbGame(record, row);
    if (!folder.empty())
        row.save_menu = folder;
    if (!files.empty())
        row.filenames = files;
}

// A row of the list without its card paints nothing; every row is the size of a card, so the
// list lays out thousands of rows without asking each one.
class CardSlots : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize size;
    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return size; }
};

// The progress of a long loop on the GUI thread over `total` games: the overlay's text "处理中
// (i/total)" and a turn of the event loop every 50 ms, not after every game (a repaint per game
// costs more than most games do).
class Progress
{
public:
    Progress(LoadingWidget2::Holder &overlay, const QPointer<MyGameWidget> &page, int total)
        : m_overlay(overlay), m_page(page), m_total(total)
    {
    }
    // Before game `done` + 1; false when the page went away while the events ran.
    bool step(int done)
    {
        if (m_clock.isValid() && m_clock.elapsed() < 50)
            return true;
        m_clock.restart();
        if (m_overlay.get())
            m_overlay.get()->setText(MyGameWidget::tr("处理中 (%1/%2)").arg(done + 1).arg(m_total));
        QCoreApplication::processEvents();
        return !m_page.isNull();
    }

private:
    LoadingWidget2::Holder &m_overlay;
    const QPointer<MyGameWidget> &m_page;
    int m_total;
    QElapsedTimer m_clock;
};

QCollator nameCollator(int lang)
{
    QLocale locale = lang == 1 ? QLocale(QLocale::Chinese, QLocale::China)
                     : lang == 2 ? QLocale(QLocale::English) : QLocale::system();
    // The C locale's collation compares code points only: no numbers, no punctuation rules.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setIgnorePunctuation(true);
    collator.setNumericMode(true);
    return collator;
}

// The order of the list: by name (collated in the locale of a Lang setting) or by time, either way.
struct ListOrder
{
    bool byName = false;
    bool descending = true;
    int lang = 0;
};

// Sorts the games in place; any thread. The sort moves indices, not whole rows.
void sortGames(std::vector<db::Game> &games, const ListOrder &how)
{
    std::vector<size_t> order(games.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const bool descending = how.descending;
    if (how.byName) {
        // One collator and one sort key per name: comparing keys is what the sort repeats.
        const QCollator collator = nameCollator(how.lang);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(games.size());
        for (const db::Game &game : games)
            keys.push_back(collator.sortKey(QString::fromStdString(game.name)));
        std::sort(order.begin(), order.end(), [&keys, descending](size_t a, size_t b) {
            return descending ? keys[b].compare(keys[a]) < 0 : keys[a].compare(keys[b]) < 0;
        });
    } else {
        // Games of the same time in the order of their ids: the first screen read alone comes
        // out the same.
        const auto key = [&games](size_t i) { return std::pair(games[i].update_time, games[i].id); };
        std::sort(order.begin(), order.end(),
                  [&key, descending](size_t a, size_t b) { return descending ? key(b) < key(a) : key(a) < key(b); });
    }
    std::vector<db::Game> sorted;
    sorted.reserve(games.size());
    for (const size_t i : order)
        sorted.push_back(std::move(games[i]));
    games = std::move(sorted);
}

} // namespace

MyGameWidget::MyGameWidget(QWidget *parent) : QWidget(parent), ui(new Ui::MyGameWidget)
{
    ui->setupUi(this);
    m_descending[ui->btnOrderByTime] = true;
    m_descending[ui->btnOrderByName] = true;
    init();
    if (DownloadMgr *manager = DownloadMgr::instance())
        connect(
            manager, &DownloadMgr::dbGameFinished, this,
            [this] {
                if (ui->btnAll->isChecked() || ui->btnInet->isChecked())
                    refreshList();
            },
            Qt::QueuedConnection);
    connect(ui->edtSearch, &QLineEdit::textChanged, this, &MyGameWidget::filter);
    ui->lstMyGame->setItemDelegate(new CardSlots(ui->lstMyGame));
    ui->lstMyGame->setUniformItemSizes(true);
    ui->lstMyGame->viewport()->installEventFilter(this);
    connect(ui->lstMyGame->verticalScrollBar(), &QScrollBar::valueChanged, this, &MyGameWidget::placeCards);
    connect(m_btnImport, &QPushButton::clicked, this, &MyGameWidget::onBtnImportClicked);
    if (signalMgr) {
        connect(signalMgr, &SignalMgr::gameRemoved, this, &MyGameWidget::onGameRemoved);
        connect(signalMgr, &SignalMgr::showModeChanged, this, &MyGameWidget::onShowModeChanged);
    }
}

MyGameWidget::~MyGameWidget()
{
    delete ui;
}

void MyGameWidget::init()
{
    m_btnImport = new QPushButton(tr("导入游戏"), ui->lstMyGame);
    m_btnImport->setStyleSheet(QStringLiteral("border: 1px solid #1CA4FF; margin: 16px 0px;"));
    auto *overlay = new QHBoxLayout(ui->lstMyGame);
    overlay->addWidget(m_btnImport, 0, Qt::AlignRight | Qt::AlignBottom);

    ui->cbEmulator->blockSignals(true);
    ui->cbEmulator->addItem(tr("全部"), 0);
    for (const PlatformFolder &platform : GameUtil::platformFolderTable())
        if (platform.emuType != 0)
            ui->cbEmulator->addItem(QString::fromUtf8(platform.name), qlonglong(platform.emuType));
    ui->cbEmulator->blockSignals(false);

    ui->bgOrder->setId(ui->btnOrderByTime, 0);
    ui->bgOrder->setId(ui->btnOrderByName, 1);
    setOrderIcons(ui->btnOrderByTime);

    ui->edtSearch->addAction(QIcon(QStringLiteral(":/icon/ic_search_dark.svg")), QLineEdit::LeadingPosition);
    ShowModeButtons::init(ui->tbSmallShow, ui->tbBigShow);
}

void MyGameWidget::setOrderIcons(QAbstractButton *btn)
{
    if (btn == m_orderButton)
        m_descending[btn] = !m_descending[btn];
    for (QAbstractButton *each : ui->bgOrder->buttons()) {
        const QString direction = m_descending.value(each) ? QStringLiteral("descending") : QStringLiteral("ascending");
        each->setIcon(QIcon(QStringLiteral(":/icon/ic_%1_order%2.svg").arg(direction, each == btn ? "_checked" : "")));
    }
    m_orderButton = btn;
}

void MyGameWidget::initIfNeed()
{
    if (!m_needInit)
        return;
    m_needInit = false;
    ui->btnScan->setEnabled(false);
    m_refreshDue = true;
    // In the order the list starts in, the first screen of games is drawn at once, while the whole
    // library is read on a worker: reading thousands of rows takes longer than the first screen
    // does.
    if (ui->bgOrder->checkedButton() == ui->btnOrderByTime && m_descending.value(ui->btnOrderByTime)) {
        const QSize screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableSize();
        const QSize card = cardSize().expandedTo(QSize(1, 1));
        std::vector<db::Game> newest;
        DbUtil::getNewestInstalledGames(newest, int64_t(screen.width() / card.width() + 1)
                                                    * (screen.height() / card.height() + 1));
        fillList(std::move(newest));
    }
    listLibrary();
}

void MyGameWidget::refreshList()
{
    listLibrary();
}

bool MyGameWidget::isListing() const
{
    return m_reading || ui->lstMyGame->count() != int(m_rows.size());
}

void MyGameWidget::listLibrary()
{
    const quint64 listing = ++m_listing;
    m_reading = true;
    ListOrder how;
    how.byName = ui->bgOrder->checkedButton() == ui->btnOrderByName;
    how.descending = m_descending.value(ui->bgOrder->checkedButton(), true);
    how.lang = currentLang();
    const QPointer<MyGameWidget> self(this);
    QThreadPool *pool = programThreadPool ? programThreadPool : QThreadPool::globalInstance();
    pool->start([self, listing, how] {
        auto games = std::make_shared<std::vector<db::Game>>();
        uint64_t revision = 0;
        // In pieces: a card's own read on the GUI thread waits for one piece at most.
        const bool read = DbUtil::getInstalledGamesInPieces(*games, 1000, revision) != DbRead::Failed;
        sortGames(*games, how);
        QMetaObject::invokeMethod(
            qApp,
            [self, listing, games, read, revision] {
                if (!self || listing != self->m_listing)
                    return; // gone, or a newer listing began
                if (!read) {
                    // The list stays as it is (the database's log line says why).
                    self->m_reading = false;
                    self->m_busy.reset();
                    return;
                }
                // The library changed after these rows were read (a removal the list has already
                // followed would come back): they are read again.
                if (revision != DbUtil::gamesRevision()) {
                    self->listLibrary();
                    return;
                }
                self->showGames(std::move(*games));
            },
            Qt::QueuedConnection);
    });
}

void MyGameWidget::showGames(std::vector<db::Game> games)
{
    if (!m_refreshDue) {
        m_reading = false;
        fillList(std::move(games));
        m_busy.reset();
        return;
    }
    m_refreshDue = false;
    const quint64 listing = m_listing;
    const QPointer<MyGameWidget> self(this);
    // Portal games whose row is in another language get their record again, under an overlay.
    const auto current = [](const db::Game &game) {
        return game.type == 2 || (game.type == 1 && game.lang == currentLang());
    };
    LoadingWidget2::Holder overlay;
    if (!std::all_of(games.begin(), games.end(), current)) {
        LoadingWidget2::showOver(overlay, window());
        QCoreApplication::processEvents();
        if (!self)
            return;
    }
    const int n = int(games.size());
    if (overlay.get())
        overlay.get()->setText(tr("处理中 (%1/%2)").arg(0).arg(n));
    Progress progress(overlay, self, n);
    bool refreshedAny = false;
    for (int i = 0; i < n; ++i) {
        db::Game &game = games[size_t(i)];
        if (current(game))
            continue;
        if (!progress.step(i))
            return;
        dadezo::Game record;
        if (LMHttp::getGameInfo(record, game.id) != 1 || !self)
            continue;
        const std::string oldName = game.name;
        db::Game refreshed = game;
        try {
            refreshFromRecord(refreshed, record);
        } catch (const std::exception &e) {
            SPDLOG_WARN("game {} record unreadable: {}", game.id, e.what());
            continue;
        }
        if (refreshed.filenames.empty())
            GameUtil::fillGameNames(refreshed);
        if (refreshed.filenames.empty())
            continue;
        refreshed.installed = true;
        DbUtil::replace(refreshed);
        refreshedAny = true;
        SPDLOG_INFO("update game name [{}]->[{}]", oldName, refreshed.name);
    }
    if (!self)
        return;
    ui->btnScan->setEnabled(true);
    // Refreshed rows may take another place in the order: the library is listed again, as written.
    // A listing begun meanwhile (the portal calls let the event loop run) shows its own games.
    if (refreshedAny || listing != m_listing) {
        if (refreshedAny)
            listLibrary();
        return;
    }
    m_reading = false;
    fillList(std::move(games));
    m_busy.reset();
}

bool MyGameWidget::compareNames(const QString &a, const QString &b)
{
    return nameCollator(currentLang()).compare(a, b) < 0;
}

const db::Game *MyGameWidget::gameAt(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? &m_games[size_t(m_rows[size_t(row)])] : nullptr;
}

void MyGameWidget::fillList(std::vector<db::Game> games)
{
    QListWidget *list = ui->lstMyGame;
    // A card whose game is as it was stays; the others go.
    std::unordered_map<int64_t, size_t> byId;
    byId.reserve(games.size());
    for (size_t i = 0; i < games.size(); ++i)
        byId.emplace(games[i].id, i);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        const auto now = byId.find(it.key());
        const db::Game *shown = it.value()->game();
        if (now != byId.end() && shown && *shown == games[now->second]) {
            ++it;
            continue;
        }
        it.value()->hide();
        it.value()->deleteLater();
        it = m_cards.erase(it);
    }
    m_games = std::move(games);
    m_rows.clear();
    // Every row is the size of a card of the show mode; rows of another size are laid out anew.
    auto *rowCells = static_cast<CardSlots *>(list->itemDelegate());
    const QSize size = cardSize();
    if (rowCells->size != size) {
        rowCells->size = size;
        list->clear();
    }
    filter();
}

QSize MyGameWidget::cardSize() const
{
    // One card of the show mode tells it.
    const std::unique_ptr<AbstractItem> sample(ShowModeButtons::bigCards() ? static_cast<AbstractItem *>(new MyGameItem)
                                                                           : new MyGameItem2);
    return sample->size();
}

AbstractItem *MyGameWidget::makeCard(const db::Game &game)
{
    QWidget *viewport = ui->lstMyGame->viewport();
    AbstractItem *card = ShowModeButtons::bigCards() ? static_cast<AbstractItem *>(new MyGameItem(viewport))
                                                     : static_cast<AbstractItem *>(new MyGameItem2(viewport));
    card->addTag(QString::fromStdString(GameUtil::platformFolderName(game.emu_type)));
    card->addTag(game.type == 1 ? tr("网络") : tr("本地"));
    card->setDbGame(game);
    return card;
}

void MyGameWidget::dropCard(qint64 gameId)
{
    if (AbstractItem *card = m_cards.take(gameId)) {
        card->hide();
        card->deleteLater();
    }
}

void MyGameWidget::placeCards()
{
    placeCardsWithin(0, INT_MAX);
    placeNearCardsLater();
}

void MyGameWidget::placeNearCardsLater()
{
    // The rows a screen above and below get theirs after the list is painted, a few per turn.
    if (m_nearCardsDue)
        return;
    m_nearCardsDue = true;
    QTimer::singleShot(0, this, [this] {
        m_nearCardsDue = false;
        // Each card reads its game's state from the library: while a worker reads the whole
        // library those reads wait for it, so the listing's answer places them.
        if (m_reading)
            return;
        if (placeCardsWithin(ui->lstMyGame->viewport()->height(), nearCardsPerSlice))
            placeNearCardsLater();
    });
}

bool MyGameWidget::placeCardsWithin(int margin, int budget)
{
    QListWidget *list = ui->lstMyGame;
    const QRect view = list->viewport()->rect();
    const QRect wanted = view.adjusted(0, -margin, 0, margin);
    // Cards a screen away stay: scrolling back finds them.
    const QRect kept = view.adjusted(0, -view.height(), 0, view.height());
    // The rows lie in reading order: find the first one that reaches into `kept`.
    const int rows = std::min(list->count(), int(m_rows.size()));
    int first = 0;
    for (int last = rows; first < last;) {
        const int mid = first + (last - first) / 2;
        if (list->visualItemRect(list->item(mid)).bottom() < kept.top())
            first = mid + 1;
        else
            last = mid;
    }
    bool leftOut = false;
    QHash<qint64, AbstractItem *> cards;
    for (int row = first; row < rows; ++row) {
        const QRect rect = list->visualItemRect(list->item(row));
        if (rect.top() > kept.bottom())
            break;
        const db::Game &game = m_games[size_t(m_rows[size_t(row)])];
        AbstractItem *card = m_cards.take(game.id);
        if (!card && rect.intersects(wanted)) {
            if (budget > 0) {
                card = makeCard(game);
                --budget;
            } else {
                leftOut = true;
            }
        }
        if (!card)
            continue;
        card->setGeometry(rect);
        card->show();
        cards.insert(game.id, card);
    }
    for (const qint64 id : m_cards.keys())
        dropCard(id);
    m_cards = std::move(cards);
    return leftOut;
}

bool MyGameWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A new size of the list shows other rows (and lays them out anew).
    if (watched == ui->lstMyGame->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &MyGameWidget::placeCards, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void MyGameWidget::filter()
{
    m_btnImport->setVisible(ui->btnLocal->isChecked());
    const QString keyword = ui->edtSearch->text();
    const int platform = ui->cbEmulator->currentData().toInt();
    const int origin = ui->btnInet->isChecked() ? 1 : ui->btnLocal->isChecked() ? 2 : 0;
    std::vector<int> rows;
    rows.reserve(m_games.size());
    for (size_t i = 0; i < m_games.size(); ++i) {
        const db::Game &game = m_games[i];
        const bool hidden = (!keyword.isEmpty() && !QString::fromStdString(game.name).contains(keyword))
                            || (platform != 0 && platform != game.emu_type) || (origin != 0 && origin != game.type);
        if (!hidden)
            rows.push_back(int(i));
    }
    m_rows = std::move(rows);
    buildRows();
}

void MyGameWidget::buildRows()
{
    QListWidget *list = ui->lstMyGame;
    const int want = int(m_rows.size());
    const int have = list->count();
    // The rows are alike (a row's game is m_rows'): only their number changes, at the end, so the
    // list keeps its place. They are laid out at once, so that the cards find their places.
    if (have != want) {
        if (have > want)
            list->model()->removeRows(want, have - want);
        else
            list->insertItems(have, QStringList(qsizetype(std::min(want - have, rowsPerSlice))));
        list->doItemsLayout();
    }
    // The others in later turns, one slice each.
    if (list->count() != want && !m_rowsDue) {
        m_rowsDue = true;
        QTimer::singleShot(0, this, [this] {
            m_rowsDue = false;
            buildRows();
        });
    }
    placeCards();
}

void MyGameWidget::on_cbEmulator_currentIndexChanged(int)
{
    filter();
}

void MyGameWidget::on_bgOrder_buttonClicked(QAbstractButton *btn)
{
    setOrderIcons(btn);
    const QPointer<MyGameWidget> self(this);
    LoadingWidget2::showOver(m_busy, window());
    QCoreApplication::processEvents();
    if (self)
        refreshList();
}

void MyGameWidget::on_bgGameType_buttonClicked(QAbstractButton *btn)
{
    if (btn == m_originButton)
        return;
    m_originButton = btn;
    filter();
}

void MyGameWidget::on_bgShow_buttonClicked(QAbstractButton *btn)
{
    ShowModeButtons::announce(btn, ui->tbSmallShow, ui->tbBigShow);
}

void MyGameWidget::onShowModeChanged(int mode)
{
    ShowModeButtons::apply(mode, ui->tbSmallShow, ui->tbBigShow);
    // Cards of the other mode.
    for (const qint64 id : m_cards.keys())
        dropCard(id);
    refreshList();
}

void MyGameWidget::onGameRemoved(quint64 gameId)
{
    QListWidget *list = ui->lstMyGame;
    bool any = false;
    for (int i = int(m_games.size()) - 1; i >= 0; --i) {
        if (quint64(m_games[size_t(i)].id) != gameId)
            continue;
        // The card may be the sender's caller still on the stack: it goes later.
        dropCard(m_games[size_t(i)].id);
        m_games.erase(m_games.begin() + i);
        // Its row goes (the list keeps its place); the rows after it name games one place earlier.
        const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), i);
        const int row = at != m_rows.end() && *at == i ? int(at - m_rows.begin()) : -1;
        if (row >= 0)
            m_rows.erase(at);
        for (int &each : m_rows)
            if (each > i)
                --each;
        if (row >= 0 && row < list->count())
            delete list->takeItem(row);
        any = true;
        AppUtil2::success(tr("删除成功"));
    }
    if (any)
        placeCards();
}

void MyGameWidget::onBtnImportClicked()
{
    if (!GameFolder::readyOrAsk("import"))
        return;
    QStringList names;
    std::vector<int> ids;
    for (const PlatformFolder &platform : GameUtil::platformFolderTable())
        if (platform.emuType != 0 && platform.emuType != 138) {
            names.append(QString::fromUtf8(platform.name));
            ids.push_back(int(platform.emuType));
        }
    const QPointer<MyGameWidget> self(this);
    const int chosen = AppDialogs::chooseItem(tr("提示"), tr("请选择模拟器类型"), names, QSize(285, 620));
    if (!self || chosen < 0 || chosen >= int(ids.size()))
        return;
    const int platform = ids[size_t(chosen)];
    QStringList chosenFiles;
    if (std::find(std::begin(kDiscPlatforms), std::end(kDiscPlatforms), platform) != std::end(kDiscPlatforms))
        chosenFiles = AppDialogs::chooseFiles(tr("选择文件"), {}, {});
    else
        chosenFiles = QStringList{AppDialogs::chooseFile(tr("选择文件"), {}, {})};
    if (!self)
        return;
    std::vector<std::string> files;
    for (const QString &file : chosenFiles)
        if (!file.isEmpty())
            files.push_back(file.toStdString());
    if (files.empty())
        return;
    if (GameUtil::importGame(files, platform, 0))
        AppUtil2::success(tr("导入成功"));
    LoadingWidget2::showOver(m_busy, window());
    QCoreApplication::processEvents();
    if (self)
        refreshList();
}

std::vector<db::Game> MyGameWidget::scanCandidates(const std::string &root)
{
    std::vector<db::Game> candidates;
    const auto collect = [&candidates](const std::string &base, int64_t platform, bool local) {
        for (const std::string &folder : corekit::listDirectories(base)) {
            const uint64_t id = folderId(folder);
            if ((local ? id >= 1000000 : id <= 999999) || !hasEntries(folder))
                continue;
            db::Game game;
            game.id = int64_t(id);
            game.type = local ? 2 : 1;
            game.emu_type = int32_t(platform);
            game.save_menu = folder;
            candidates.push_back(std::move(game));
        }
    };
    for (const PlatformFolder &platform : GameUtil::platformFolderTable())
        if (platform.emuType != 0)
            collect(root + "/" + platform.name, platform.emuType, false);
    for (const PlatformFolder &platform : GameUtil::platformFolderTable())
        if (platform.emuType != 0)
            collect(root + "/LocalGame/" + platform.name, platform.emuType, true);
    return candidates;
}

void MyGameWidget::on_btnScan_clicked()
{
    // A folder that cannot be used would read as an empty library and take every row with it; a
    // missing one (a drive not connected) is not made here.
    if (!GameFolder::readyOrAsk("folder scan", GameFolder::Access::Read))
        return;
    const QPointer<MyGameWidget> self(this);
    LoadingWidget2::Holder overlay;
    LoadingWidget2::showOver(overlay, window(), tr("扫描中..."));
    const std::vector<db::Game> candidates = scanCandidates(romPath());
    const int n = int(candidates.size());
    if (overlay.get())
        overlay.get()->setText(tr("处理中 (%1/%2)").arg(0).arg(n));
    // A library that cannot be read is not an empty one: the scan would drop every game whose
    // portal lookup fails.
    std::vector<db::Game> old;
    if (DbUtil::findAll(old) == DbRead::Failed) {
        SPDLOG_WARN("scan stopped, the library cannot be read");
        AppUtil2::error(tr("读取游戏库失败"));
        return;
    }
    std::unordered_map<int64_t, size_t> oldById; // the first old row of each id
    oldById.reserve(old.size());
    for (size_t i = 0; i < old.size(); ++i)
        oldById.emplace(old[i].id, i);

    // The new set of rows, computed before anything is written.
    std::vector<db::Game> rows;
    std::vector<db::Game> imports;
    Progress progress(overlay, self, n);
    for (int u = 0; u < n; ++u) {
        if (!progress.step(u))
            return;
        db::Game candidate = candidates[size_t(u)];
        const auto known = oldById.find(candidate.id);
        const auto found = known == oldById.end() ? old.end() : old.begin() + std::ptrdiff_t(known->second);
        if (found != old.end() && (found->type == 2 || (found->type == 1 && found->lang == currentLang()))) {
            db::Game row = *found;
            row.installed = true;
            rows.push_back(std::move(row));
            continue;
        }
        if (candidate.type == 2) {
            imports.push_back(std::move(candidate));
            continue;
        }
        dadezo::Game record;
        auto msg = std::make_shared<std::string>();
        const int result = LMHttp::getGameInfo(record, candidate.id, msg);
        if (!self)
            return;
        if (noAnswer(result)) {
            SPDLOG_WARN("scan stopped, the portal does not answer: {}", *msg);
            AppUtil2::error(QString::fromStdString(*msg));
            return; // offline: the library stays as it is
        }
        // The row to refresh: the old one (another language), else the candidate.
        db::Game row = found != old.end() ? *found : candidate;
        row.save_menu = candidate.save_menu;
        if (result != 1) {
            SPDLOG_WARN("scan game fail. getGameInfo not ok,  id {}", candidate.id);
            if (found != old.end()) {
                row.installed = true;
                rows.push_back(std::move(row)); // keeps the old row
            }
            continue;
        }
        try {
            refreshFromRecord(row, record);
        } catch (const std::exception &e) {
            SPDLOG_WARN("scan game fail. getGameInfo not ok,  id {}", candidate.id);
            continue;
        }
        if (row.filenames.empty())
            GameUtil::fillGameNames(row);
        if (row.filenames.empty()) {
            SPDLOG_WARN("scan game fail. file names empty,  id {}", candidate.id);
            continue;
        }
        row.installed = true;
        rows.push_back(std::move(row));
    }
    if (!DbUtil::replaceAllGames(rows)) {
        AppUtil2::error(tr("扫描失败"));
        return;
    }
    // The window stays responsive through thousands of imports too (the count stays at the end).
    for (const db::Game &local : imports) {
        GameUtil::importGame(corekit::listFiles(local.save_menu), local.emu_type, local.id);
        if (!progress.step(n - 1))
            return;
    }
    if (!self)
        return;
    // The overlay stays until the new list is there.
    m_busy.reset();
    m_busy.overlay = overlay.overlay;
    overlay.overlay = nullptr;
    refreshList();
}
