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
// changes nothing. GUI thread only; the portal requests wait in nested event loops.
//
// A library may hold thousands of games: the list holds one light row per game the filters leave
// (the games themselves stay in gameAt's list; a filter builds a new set of rows, which costs less
// than hiding thousands of rows one by one), and a row gets its card only while it lies within a screen
// of the visible part (the rows in view at once, the others right after the list is painted);
// cards that scroll further away are deleted. The first visit reads and draws the first screen of
// the newest games before the whole library, which follows right after that paint. The cards are children of the list's viewport
// placed over their rows (the viewport's scrolling moves them along), not item widgets: each item
// widget set would make the list lay out every row again. The long loops (start-up refresh, scan)
// let the event loop run and update their progress text every few frames, not after every game.

#include "db/rows.h"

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

    // Rebuilds the card list from the library.
    void refreshList();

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
    // The whole library into the list, the portal games in another language refreshed first.
    void loadLibrary();
    QSize cardSize() const;
    // Rebuilds the list from these installed games (sorted here).
    void fillList(std::vector<db::Game> games);
    // Cards over the shown rows that can be seen now, and (later, once the list is painted) over
    // those within a screen of them; none for the others.
    void placeCards();
    // Cards for the shown rows within `margin` pixels of the visible part (those a screen away
    // keep theirs); none for the rows further away.
    void placeCardsWithin(int margin);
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
};
