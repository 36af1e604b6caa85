#pragma once
// One catalogue game: icon, names, languages, platform, size, category, stars, description, a
// strip of screenshots and the download/launch button bound to the game's download item.
// Clicking a screenshot opens PictureDialog on it. Built from a record that arrived (see
// LmUtil::showGameInfo); run modally. GUI thread only: the picture cache calls back there, and a
// callback of a closed dialog finds its guarded pointer empty and does nothing.

#include "portal/game.h"
#include "ui/dialogs/basedialog.h"
#include "ui/widgets/qtcarousel.h"

#include <QList>
#include <QMutex>
#include <QSize>

#include <functional>

namespace Ui {
class GameInfoDialog;
class PictureDialog;
}
namespace db {
struct Game;
}
class ProgressButton;

// The record's "language" list ("a|b") with each part translated in the context "LM", joined
// with "|" again; "" when absent or empty.
QString translatePipeList(const dadezo::Game &game);

class GameInfoDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit GameInfoDialog(const dadezo::Game &game, QWidget *parent = nullptr);
    ~GameInfoDialog() override;

    // The download and launch roads, given the game as a library row and the dialog's button;
    // they act on its state (1 get: download, 5 launch). Set by the window layer.
    static std::function<void(const db::Game &game, ProgressButton *button)> gameButtonRoad;

    // The size of one screenshot tile, decided by the first picture that arrives: 120 x 180 for
    // a portrait picture, else 180 x 120.
    static QSize tileSizeFor(QSize firstPicture);

    void retranslateUi() override;

    Ui::GameInfoDialog *form() const { return ui; }
    // The screenshots as they arrived (tile pictures; data: the file path).
    QList<BannerItem> pictures() const;

public slots:
    void on_btnStart_clicked();
    void onCarouselClicked(int index, const QVariant &v);

private:
    void initView();
    void onScreenshot(const QString &filePath, int count);

    Ui::GameInfoDialog *ui;
    dadezo::Game m_game;
    QList<BannerItem> m_pictures;
    mutable QMutex m_picturesMutex;
    QSize m_tileSize{-1, -1};
};

// The screenshot viewer: every picture whole, one at a time, paged with the arrows or the Left
// and Right keys, starting at the picture given. Sized from the first picture: 600 wide at its
// aspect ratio, shrunk to the screen's available height less 50; 600 x 450 when the first
// picture has no size.
class PictureDialog : public BaseDialog
{
    Q_OBJECT
public:
    PictureDialog(const QString &title, const QList<BannerItem> &pictures, int index, QWidget *parent = nullptr);
    ~PictureDialog() override;

    static QSize viewerSize(QSize firstPicture, int availableHeight);

    void retranslateUi() override;

    Ui::PictureDialog *form() const { return ui; }

private:
    Ui::PictureDialog *ui;
};
