#pragma once
// MyGameWidget: the widget page of the local library: the installed games as cards, filtered by
// name, platform and origin (all, portal "网络", imported "本地"), ordered by time or by name (a
// second click on the active order button reverses it), the import of local ROM files (its button
// floats over the list under "本地" only) and the folder scan that rebuilds the library's game
// rows from the game folders.
//
// The scan computes the new set of rows first (portal records for games whose row is missing or
// has another language; a portal fetch that fails keeps the old row; the folder and file names
// of a row stay as they were when its record is refreshed) and writes it in one transaction, then
// imports the numbered local folders that had no row. Without an answer from the portal the scan
// changes nothing. While the stored game folder cannot be used, the scan and the import are
// refused with its reason and the settings ask for a folder (GameFolder::readyOrAsk). GUI thread
// only; the portal requests wait in nested event loops.
//
// A library may hold thousands of games. The GUI thread never reads or sorts the whole library:
// the first visit reads and draws the first screen of the newest games at once, and the whole
// library is read (in pieces, the database free for the GUI thread between them) and sorted on
// the program's thread pool; the answer comes back bound to the page (dropped when the page is
// gone or a newer listing began). The list holds one light row per game the filters leave (the
// games themselves stay in gameAt's list); its rows are interchangeable, so a new set of games
// only adds or drops rows at the end, at most rowsPerSlice per turn of the event loop. A row gets
// its card only while it lies within a screen of the visible part (the rows in view at once, the
// others a few cards per turn after the list is painted); cards that scroll further away are
// deleted, a card whose game is unchanged outlives a new listing. The cards are children of the
// list's viewport placed over their rows (the viewport's scrolling moves them along), not item
// widgets: each item widget set would make the list lay out every row again. The long loops
// (start-up refresh, scan) let the event loop run and update their progress text every few
// frames, not after every game.

#include "db/rows.h"
#include "ui/widgets/loadingwidget2.h"

#include <QHash>
#include <QMap>
#include <QWidget>
#include <string>
#include <vector>

class AbstractItem;
class QAbstractButton;
class QPushButton;
namespace Ui {
class MyGameWidget;
}

class MyGameWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MyGameWidget(QWidget *parent = nullptr);
    ~MyGameWidget() override;

    // Rows added to the list in one turn of the event loop at most.
    static constexpr int rowsPerSlice = 1000;
    // Cards made in one turn of the event loop at most for the rows beyond the visible part.
    static constexpr int nearCardsPerSlice = 8;

    // Rebuilds the card list from the library: read and sorted on the program's thread pool, then
    // listed in slices. A busy overlay the page shows meanwhile goes once the games are listed,
    // or once the library could not be read (the list then stays as it was).
    void refreshList();
    // While the library is read or the list still lacks rows of the games the filters leave.
    bool isListing() const;

    // The rows the scan would find below romPath (folders that are not empty): portal games in
    // <platform>/<id >= 1000000>, imported games in LocalGame/<platform>/<id < 1000000 or a
    // name that is not a number, id 0>.
    static std::vector<db::Game> scanCandidates(const std::string &romPath);
    // Name order: digit runs compare as numbers, punctuation ignored, case-sensitive, in the
    // locale of the Lang setting.
    static bool compareNames(const QString &a, const QString &b);

    Ui::MyGameWidget *form() const { return ui; }
    QPushButton *importButton() const { return m_btnImport; }
    // The game of a row of the list (also of a row without a card); null past the end.
    const db::Game *gameAt(int row) const;

public slots:
    void on_cbEmulator_currentIndexChanged(int index);
    void onBtnImportClicked();
    void on_bgOrder_buttonClicked(QAbstractButton *btn);
    void on_bgGameType_buttonClicked(QAbstractButton *btn);
    void on_bgShow_buttonClicked(QAbstractButton *btn);
    void on_btnScan_clicked();
    void filter();
    void onGameRemoved(quint64 gameId);
    void initIfNeed();
    void onShowModeChanged(int mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init();
    void setOrderIcons(QAbstractButton *btn);
    // The installed games, read and sorted in the list's order on the program's thread pool; the
    // answer goes to showGames unless the page is gone or a newer listing began. A read that
    // fails leaves the list as it is; an answer older than the library's last change is dropped
    // and the library read again.
    void listLibrary();
    // A listing's games; on the first visit the portal games in another language are refreshed
    // first (then the library is listed again when any was).
    void showGames(std::vector<db::Game> games);
    QSize cardSize() const;
    // Lists these installed games, sorted in the list's order.
    void fillList(std::vector<db::Game> games);
    // Adds the rows the list lacks, at most rowsPerSlice (the others in later turns), or drops
    // those it has beyond the shown games; then places the cards.
    void buildRows();
    // Cards over the shown rows that can be seen now, and (later, once the list is painted, a few
    // per turn) over those within a screen of them; none for the others.
    void placeCards();
    // Cards for the shown rows within `margin` pixels of the visible part, at most `budget` new
    // ones (those a screen away keep theirs); none for the rows further away. True when a card
    // was left out for the budget.
    bool placeCardsWithin(int margin, int budget);
    void placeNearCardsLater();
    AbstractItem *makeCard(const db::Game &game);
    // Takes the card of a game away (later: it may be on the stack of its own button's click).
    void dropCard(qint64 gameId);

    Ui::MyGameWidget *ui;
    QPushButton *m_btnImport = nullptr;
    QMap<QAbstractButton *, bool> m_descending;
    QAbstractButton *m_orderButton = nullptr;
    QAbstractButton *m_originButton = nullptr;
    bool m_needInit = true;
    std::vector<db::Game> m_games;         // every installed game, in list order
    std::vector<int> m_rows;               // per row of the list: its game's index in m_games, ascending
    QHash<qint64, AbstractItem *> m_cards; // the games that have a card now, by id
    bool m_nearCardsDue = false;           // placeCardsWithin a screen is queued
    bool m_rowsDue = false;                // buildRows is queued
    quint64 m_listing = 0;                 // the newest listing; the answers of others are dropped
    bool m_reading = false;                // the newest listing has not answered yet
    bool m_refreshDue = false;             // the first visit's refresh of portal games is to come
    LoadingWidget2::Holder m_busy;         // an overlay kept until the games are listed
};
