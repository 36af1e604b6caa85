/*
 * Implements what every game card shares. setDbGame keeps a private copy of the game, sets the
 * progress button's state from it and asks the picture cache for the cover, which a callback fills
 * in later. applyButtonState, onBtnProgressClicked and onGameRemoved need both the bound button
 * (setProgressButton) and the copy, and do nothing until both exist. The info, remove and rename
 * actions wait in nested dialogs, so afterwards they check that the card still exists, or touch
 * nothing of it.
 */
#include "ui/pages/abstractitem.h"

#include "app/dialogseams.h"
#include "app/downloadroads.h"
#include "app/gameremoval.h"
#include "app/signalmgr.h"
#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "db/gameutil.h"
#include "download/downloadtypes.h"
#include "portal/portalurls.h"
#include "ui/widgets/downloaditemmgr.h"
#include "ui/widgets/plaintext.h"
#include "ui/widgets/progressbutton.h"
#include "ui/widgets/qtfclabel.h"
#include "utils/apputil2.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <spdlog/spdlog.h>

#include <stdexcept>

AbstractItem::AbstractItem(QWidget *parent) : QWidget(parent)
{
    // Mouse moves are delivered even with no button held; the cover label and the progress button
    // get the same setting when they are attached.
    setMouseTracking(true);
    // Without the hub, removals never refresh this card's button.
    if (signalMgr)
        connect(signalMgr, &SignalMgr::gameRemoved, this, &AbstractItem::onGameRemoved);
}

AbstractItem::~AbstractItem() = default;

std::string AbstractItem::coverAddress(const std::string &icon)
{
    // For example "/a/b.png" becomes imageHost + "/a/b.png", while an empty icon or a full address
    // comes back unchanged; an empty result makes setDbGame skip the cover.
    if (!icon.empty() && icon.front() == '/')
        return portalUrls().imageHost + icon;
    return icon;
}

void AbstractItem::setDbGame(const db::Game &game)
{
    // Replaces any earlier copy, so the caller's game may go away after this call.
    m_game = std::make_unique<db::Game>(game);
    // Runs before the cover check, so a kind without a cover label still gets its button state.
    applyButtonState();

    QtFcLabel *cover = coverLabel();
    if (!cover)
        return;
    const std::string address = coverAddress(game.icon);
    if (!address.empty()) {
        try {
            // The QPointer turns null if the label is destroyed before the picture arrives, and
            // the callback then returns without touching it.
            DownloadItemMgr::load(address)->into([cover = QPointer<QtFcLabel>(cover)](const QString &path) {
                if (!cover)
                    return;
                cover->cover = QPixmap(path);
                cover->cachedCover = QPixmap();
                cover->update();
            });
        } catch (const std::logic_error &e) {
            SPDLOG_WARN("cover of game {} not loaded: {}", game.id, e.what());
        }
    }
    cover->setMouseTracking(true);
}

void AbstractItem::applyButtonState()
{
    if (!m_button || !m_game)
        return;
    m_button->setState(static_cast<QProgressButton::State>(AppUtil2::gameButtonState(static_cast<quint64>(m_game->id))));
    m_button->typeId = static_cast<uint32_t>(m_game->id);
    m_button->itemType = ITEM_GAME;
}

void AbstractItem::setProgressButton(ProgressButton *button)
{
    // Unbinds the old button first, so its clicks stop reaching this card; a null button just
    // leaves the card unbound.
    if (m_button)
        disconnect(m_button, &QPushButton::clicked, this, &AbstractItem::onBtnProgressClicked);
    m_button = button;
    if (!m_button)
        return;
    m_button->setMouseTracking(true);
    connect(m_button, &QPushButton::clicked, this, &AbstractItem::onBtnProgressClicked);
    applyButtonState();
}

void AbstractItem::addTag(const QString &text)
{
    QtFcLabel *tags = tagLabel();
    // Duplicates are skipped: addTags({"A", "A"}) adds one tag.
    if (!tags || tags->tags.contains(text))
        return;
    tags->tags.append(text);
    tags->update();
}

void AbstractItem::addTags(const QStringList &texts)
{
    for (const QString &text : texts)
        addTag(text);
}

void AbstractItem::onBtnProgressClicked()
{
    // With a task bound the button's own click pauses, resumes or removes it.
    if (!m_button || !m_game || m_button->taskId != 0)
        return;
    DownloadRoads::onGameButtonClicked(*m_game, m_button);
}

void AbstractItem::onGameRemoved(quint64)
{
    // The removed id is not compared, so every removal makes each card re-read its own state.
    if (m_button && m_game)
        m_button->setState(
            static_cast<QProgressButton::State>(AppUtil2::gameButtonState(static_cast<quint64>(m_game->id))));
}

void AbstractItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_game && m_game->type == 1) {
        // The information waits in nested event loops (its portal request, the dialog), during
        // which the page may delete this card: the release is taken here, so that it is not passed
        // on through the card afterwards, and nothing of the card is touched after the call.
        event->accept();
        AppDialogs::showGameInfo(m_game->id);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AbstractItem::showEvent(QShowEvent *event)
{
    QLabel *name = nameLabel();
    // The flag clears only on a show with a name label present, so the fitting runs once; later
    // name changes go through renameGame.
    if (m_firstShow && name) {
        m_firstShow = false;
        // The name comes from the portal or the user: shown as written, in the tip too.
        showPlainText(this);
        const QString full = m_game ? QString::fromStdString(m_game->name) : QString();
        showFittedText(name, full);
    }
    QWidget::showEvent(event);
}

void AbstractItem::removeGameAfterConfirm()
{
    const QString full = m_game ? QString::fromStdString(m_game->name) : QString();
    // The dialog waits in a nested loop, during which the page may rebuild its list.
    const QPointer<AbstractItem> self(this);
    // The || order matters: self is checked before m_game is read, because the card may have been
    // deleted while the dialog waited.
    if (AppDialogs::message(tr("提示"), tr("确认删除【%1】？").arg(full), MessageIcon::Warning,
                            MessageButton::Ok | MessageButton::Cancel)
            != MessageButton::Ok
        || !self || !m_game)
        return;
    SPDLOG_INFO("remove game {}", m_game->name);
    // A copy: the hub's receivers may delete this card.
    const db::Game row = *m_game;
    // Gets the copy, and nothing of the card is used after this call.
    GameRemoval::removeGame(row);
}

void AbstractItem::openGameFolder()
{
    if (!m_game)
        return;
    const std::vector<std::string> files = GameUtil::getGameFiles(*m_game);
    if (files.empty()) {
        SPDLOG_ERROR("game paths is empty. game id {}", m_game->id);
        AppUtil2::warning(tr("获取游戏路径失败"));
        return;
    }
    // Opens the folder that holds the first listed file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(corekit::getParentPath(files.front()))));
}

bool AbstractItem::renameGame()
{
    QLabel *name = nameLabel();
    const QString current = name ? name->text() : QString();
    const QPointer<AbstractItem> self(this);
    const QString newName = AppDialogs::getText(tr("提示"), tr("请输入新游戏名称"), current);
    // Rejects an empty answer, the unchanged name (compared with the label's text) or a card
    // deleted while the input waited.
    if (!self || newName.isEmpty() || newName == current || !m_game)
        return false;
    SPDLOG_INFO("rename game. id {}, {} -> {}", m_game->id, m_game->name, newName.toStdString());
    db::Game row;
    // The row is read again from the database, so every other column comes from storage, not from
    // the card's copy.
    if (!DbUtil::getById(m_game->id, row)) {
        SPDLOG_DEBUG("not found local game id {}", m_game->id);
        AppUtil2::error(tr("数据库中不存在该游戏"));
        return false;
    }
    row.name = newName.toStdString();
    if (!DbUtil::replace(row)) {
        AppUtil2::error(tr("修改失败"));
        return false;
    }
    *m_game = row;
    if (name)
        showFittedText(name, newName);
    AppUtil2::success(tr("修改成功"));
    return true;
}
