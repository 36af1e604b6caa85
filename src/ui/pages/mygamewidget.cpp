#include "ui/pages/mygamewidget.h"

#include "app/dialogseams.h"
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

#include <QAction>
#include <QCollator>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidgetItem>
#include <QPointer>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>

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
    const QPointer<MyGameWidget> self(this);
    LoadingWidget2::Holder overlay;
    LoadingWidget2::showOver(overlay, window());
    QCoreApplication::processEvents();
    ui->btnScan->setEnabled(false);

    std::vector<db::Game> games;
    DbUtil::getInstalledGames(games);
    const int n = int(games.size());
    if (overlay.get())
        overlay.get()->setText(tr("处理中 (%1/%2)").arg(0).arg(n));
    for (int i = 0; i < n; ++i) {
        if (overlay.get())
            overlay.get()->setText(tr("处理中 (%1/%2)").arg(i + 1).arg(n));
        QCoreApplication::processEvents();
        if (!self)
            return;
        db::Game &game = games[size_t(i)];
        if (game.type == 2 || (game.type == 1 && game.lang == currentLang()))
            continue;
        dadezo::Game record;
        if (LMHttp::getGameInfo(record, game.id) != 1 || !self)
            continue;
        const std::string oldName = game.name;
        try {
            refreshFromRecord(game, record);
        } catch (const std::exception &e) {
            SPDLOG_WARN("game {} record unreadable: {}", game.id, e.what());
            continue;
        }
        if (game.filenames.empty())
            GameUtil::fillGameNames(game);
        if (game.filenames.empty())
            continue;
        game.installed = true;
        DbUtil::replace(game);
        SPDLOG_INFO("update game name [{}]->[{}]", oldName, game.name);
    }
    if (!self)
        return;
    refreshList();
    ui->btnScan->setEnabled(true);
}

bool MyGameWidget::compareNames(const QString &a, const QString &b)
{
    const int lang = currentLang();
    QLocale locale = lang == 1 ? QLocale(QLocale::Chinese, QLocale::China)
                     : lang == 2 ? QLocale(QLocale::English) : QLocale::system();
    // The C locale's collation compares code points only: no numbers, no punctuation rules.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setIgnorePunctuation(true);
    collator.setNumericMode(true);
    return collator.compare(a, b) < 0;
}

void MyGameWidget::refreshList()
{
    ui->lstMyGame->clear();
    std::vector<db::Game> games;
    if (!DbUtil::getInstalledGames(games))
        return;
    const bool byName = ui->bgOrder->checkedButton() == ui->btnOrderByName;
    const bool descending = m_descending.value(ui->bgOrder->checkedButton(), true);
    if (byName) {
        std::vector<std::pair<QString, db::Game>> named;
        named.reserve(games.size());
        for (db::Game &game : games)
            named.emplace_back(QString::fromStdString(game.name), std::move(game));
        std::sort(named.begin(), named.end(), [descending](const auto &a, const auto &b) {
            return descending ? compareNames(b.first, a.first) : compareNames(a.first, b.first);
        });
        games.clear();
        for (auto &entry : named)
            games.push_back(std::move(entry.second));
    } else {
        std::sort(games.begin(), games.end(), [descending](const db::Game &a, const db::Game &b) {
            return descending ? b.update_time < a.update_time : a.update_time < b.update_time;
        });
    }
    const bool big = ShowModeButtons::bigCards();
    for (const db::Game &game : games) {
        AbstractItem *card = big ? static_cast<AbstractItem *>(new MyGameItem(this))
                                 : static_cast<AbstractItem *>(new MyGameItem2(this));
        card->addTag(QString::fromStdString(GameUtil::platformFolderName(game.emu_type)));
        card->addTag(game.type == 1 ? tr("网络") : tr("本地"));
        auto *row = new QListWidgetItem;
        row->setSizeHint(card->size());
        card->setDbGame(game);
        ui->lstMyGame->addItem(row);
        ui->lstMyGame->setItemWidget(row, card);
    }
    filter();
}

void MyGameWidget::filter()
{
    m_btnImport->setVisible(ui->btnLocal->isChecked());
    const QString keyword = ui->edtSearch->text();
    const int platform = ui->cbEmulator->currentData().toInt();
    const int origin = ui->btnInet->isChecked() ? 1 : ui->btnLocal->isChecked() ? 2 : 0;
    for (int i = 0; i < ui->lstMyGame->count(); ++i) {
        QListWidgetItem *row = ui->lstMyGame->item(i);
        const auto *card = qobject_cast<AbstractItem *>(ui->lstMyGame->itemWidget(row));
        const db::Game *game = card ? card->game() : nullptr;
        if (!game)
            continue;
        const bool hidden = (!keyword.isEmpty() && !QString::fromStdString(game->name).contains(keyword))
                            || (platform != 0 && platform != game->emu_type) || (origin != 0 && origin != game->type);
        row->setHidden(hidden);
    }
}

void MyGameWidget::on_cbEmulator_currentIndexChanged(int)
{
    filter();
}

void MyGameWidget::on_bgOrder_buttonClicked(QAbstractButton *btn)
{
    setOrderIcons(btn);
    LoadingWidget2::Holder overlay;
    LoadingWidget2::showOver(overlay, window());
    QCoreApplication::processEvents();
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
    refreshList();
}

void MyGameWidget::onGameRemoved(quint64 gameId)
{
    for (int i = ui->lstMyGame->count() - 1; i >= 0; --i) {
        QListWidgetItem *row = ui->lstMyGame->item(i);
        const auto *card = qobject_cast<AbstractItem *>(ui->lstMyGame->itemWidget(row));
        if (!card || !card->game() || quint64(card->game()->id) != gameId)
            continue;
        // The card may be the sender's caller still on the stack: it goes later.
        QWidget *widget = ui->lstMyGame->itemWidget(row);
        ui->lstMyGame->removeItemWidget(row);
        widget->hide();
        widget->deleteLater();
        delete ui->lstMyGame->takeItem(i);
        AppUtil2::success(tr("删除成功"));
    }
}

void MyGameWidget::onBtnImportClicked()
{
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
    LoadingWidget2::Holder overlay;
    LoadingWidget2::showOver(overlay, window());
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
    const QPointer<MyGameWidget> self(this);
    LoadingWidget2::Holder overlay;
    LoadingWidget2::showOver(overlay, window(), tr("扫描中..."));
    const std::vector<db::Game> candidates = scanCandidates(romPath());
    const int n = int(candidates.size());
    if (overlay.get())
        overlay.get()->setText(tr("处理中 (%1/%2)").arg(0).arg(n));
    std::vector<db::Game> old;
    DbUtil::getAll(old);

    // The new set of rows, computed before anything is written.
    std::vector<db::Game> rows;
    std::vector<db::Game> imports;
    for (int u = 0; u < n; ++u) {
        if (overlay.get())
            overlay.get()->setText(tr("处理中 (%1/%2)").arg(u + 1).arg(n));
        QCoreApplication::processEvents();
        if (!self)
            return;
        db::Game candidate = candidates[size_t(u)];
        const auto found = std::find_if(old.begin(), old.end(), [&](const db::Game &g) { return g.id == candidate.id; });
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
    for (const db::Game &local : imports)
        GameUtil::importGame(corekit::listFiles(local.save_menu), local.emu_type, local.id);
    if (self)
        refreshList();
}
