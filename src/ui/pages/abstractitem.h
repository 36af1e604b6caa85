#pragma once
// AbstractItem: the base of the game cards that the widget pages put into their lists, one card
// per list row (the row's item widget). A card holds its own copy of one game, shows its name, a
// cover from the picture cache and a row of tags, and (on most kinds) a progress button that
// downloads or launches the game: its state comes from the library and then follows the download
// manager's reports by itself. A left click on a portal game's card opens its information.
//
// Kinds (each with its own form): GameItem, GameItem2 (catalogue), MyGameItem, MyGameItem2
// (library; remove, open folder, rename), NewItem, RankItem, WeekItem (featured page).
//
// Use: make the card, add its tags, then setDbGame; put it into a row whose size hint is the
// card's size. GUI thread only; the cover arrives later on the GUI thread and is dropped when the
// card is gone by then.

#include "db/rows.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class ProgressButton;
class QLabel;
class QtFcLabel;

class AbstractItem : public QWidget
{
    Q_OBJECT
public:
    explicit AbstractItem(QWidget *parent = nullptr);
    ~AbstractItem() override;

    // Keeps a copy of the game, sets the button's state and binding, and starts loading the cover.
    virtual void setDbGame(const db::Game &game);
    // The widgets of the kind's form; null where the kind has none.
    virtual QLabel *nameLabel() const = 0;
    virtual QtFcLabel *coverLabel() const = 0;
    virtual QtFcLabel *tagLabel() const = 0;

    // Binds the card to the button (its clicks reach onBtnProgressClicked).
    void setProgressButton(ProgressButton *button);
    ProgressButton *progressButton() const { return m_button; }

    // Appends each text to the tag list unless it holds it already.
    void addTag(const QString &text);
    void addTags(const QStringList &texts);

    // The card's game; null before the first setDbGame.
    const db::Game *game() const { return m_game.get(); }

    // The picture address of a game's icon: a path from the image host ("/...") gets the host's
    // address in front, anything else stays as it is.
    static std::string coverAddress(const std::string &icon);

public slots:
    // A press on the button with no task bound: the download or launch road takes over.
    void onBtnProgressClicked();
    // Any game left the library: the button reads the library again.
    void onGameRemoved(quint64 gameId);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // The library cards' actions on the game's files (confirmation and toasts included).
    void removeGameAfterConfirm();
    void openGameFolder();
    // Rename through the input dialog; true when the row and the name label were changed.
    bool renameGame();
    // Replaces the card's copy (a rename re-reads the row).
    void replaceGame(const db::Game &game) { *m_game = game; }

private:
    void applyButtonState();

    ProgressButton *m_button = nullptr;
    std::unique_ptr<db::Game> m_game;
    bool m_firstShow = true;
};
