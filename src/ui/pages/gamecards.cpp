/*
 * Implements the game card kinds on top of AbstractItem. Each constructor builds its form, and the
 * kinds with a download button hand that button to AbstractItem through setProgressButton. The
 * three label accessors tell AbstractItem where the name, cover and tag go, and several kinds
 * answer the same label for cover and tag. GameItem2 and MyGameItem2 show their buttons on hover
 * and hide them on leave. The library kinds hide rename for games of type 1 and retranslate their
 * forms when the language changes.
 */
#include "ui/pages/gamecards.h"

#include "ui/widgets/progressbutton.h"
#include "ui/widgets/qtfclabel.h"
#include "ui/widgets/qtstarrating.h"
#include "ui_gameitem.h"
#include "ui_gameitem2.h"
#include "ui_mygameitem.h"
#include "ui_mygameitem2.h"
#include "ui_newitem.h"
#include "ui_rankitem.h"
#include "ui_weekitem.h"

#include <QEvent>

namespace {

// The two idle states, in which the small catalogue card hides its button unless the pointer is
// over it.
bool getOrLaunch(QProgressButton::State state)
{
    return state == QProgressButton::Get || state == QProgressButton::Launch;
}

} // namespace

// GameItem

GameItem::GameItem(QWidget *parent) : AbstractItem(parent), ui(new Ui::GameItem)
{
    // coverLabel and tagLabel answer the same label, so the cover and the tag go to one widget.
    ui->setupUi(this);
    setProgressButton(ui->btnDownload);
}

GameItem::~GameItem()
{
    delete ui;
}

QLabel *GameItem::nameLabel() const { return ui->lblName; }
QtFcLabel *GameItem::coverLabel() const { return ui->lbl; }
QtFcLabel *GameItem::tagLabel() const { return ui->lbl; }

// GameItem2

GameItem2::GameItem2(QWidget *parent) : AbstractItem(parent), ui(new Ui::GameItem2)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    ui->lblIco->allCorners = true;
    setProgressButton(ui->btnDownload);
    connect(ui->btnDownload, &QProgressButton::stateChanged, this, &GameItem2::onStateChanged);
    // Applied once to the starting state, so the rule holds before the first stateChanged.
    onStateChanged(ui->btnDownload->state());
}

GameItem2::~GameItem2()
{
    delete ui;
}

QLabel *GameItem2::nameLabel() const { return ui->lblName; }
QtFcLabel *GameItem2::coverLabel() const { return ui->lblIco; }
QtFcLabel *GameItem2::tagLabel() const { return ui->lblTag; }

void GameItem2::onStateChanged(QProgressButton::State state)
{
    // underMouse keeps the button shown if the state turns to get or launch while the pointer is
    // on it.
    ui->btnDownload->setVisible(!getOrLaunch(state) || ui->btnDownload->underMouse());
}

void GameItem2::enterEvent(QEnterEvent *event)
{
    // Hover always shows the button, whatever its state.
    ui->btnDownload->show();
    AbstractItem::enterEvent(event);
}

void GameItem2::leaveEvent(QEvent *event)
{
    // On leave, only the get and launch states hide the button; any other state keeps it shown.
    ui->btnDownload->setVisible(!getOrLaunch(ui->btnDownload->state()));
    AbstractItem::leaveEvent(event);
}

// MyGameItem

MyGameItem::MyGameItem(QWidget *parent) : AbstractItem(parent), ui(new Ui::MyGameItem)
{
    ui->setupUi(this);
    setProgressButton(ui->btnDownload);
    // Library covers are drawn at 70 x 70, and the cached cover is set to a null pixmap.
    ui->lbl->coverSize = QSize(70, 70);
    ui->lbl->cachedCover = QPixmap();
}

MyGameItem::~MyGameItem()
{
    delete ui;
}

QLabel *MyGameItem::nameLabel() const { return ui->lblName; }
QtFcLabel *MyGameItem::coverLabel() const { return ui->lbl; }
QtFcLabel *MyGameItem::tagLabel() const { return ui->lbl; }

void MyGameItem::setDbGame(const db::Game &game)
{
    AbstractItem::setDbGame(game);
    // A game of type 1 gets no rename button.
    if (game.type == 1)
        ui->btnRename->hide();
}

void MyGameItem::on_btnRemove_clicked()
{
    removeGameAfterConfirm();
}

void MyGameItem::on_btnOpen_clicked()
{
    openGameFolder();
}

void MyGameItem::on_btnRename_clicked()
{
    renameGame();
}

void MyGameItem::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    AbstractItem::changeEvent(event);
}

// MyGameItem2

MyGameItem2::MyGameItem2(QWidget *parent) : AbstractItem(parent), ui(new Ui::MyGameItem2)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    ui->lblIco->allCorners = true;
    setProgressButton(ui->btnDownload);
    // All four actions start hidden with the tag shown; hover swaps the two.
    for (QWidget *button : {static_cast<QWidget *>(ui->btnDownload), static_cast<QWidget *>(ui->btnOpen),
                            static_cast<QWidget *>(ui->btnRemove), static_cast<QWidget *>(ui->btnRename)})
        button->hide();
    ui->lblTag->show();
}

MyGameItem2::~MyGameItem2()
{
    delete ui;
}

QLabel *MyGameItem2::nameLabel() const { return ui->lblName; }
QtFcLabel *MyGameItem2::coverLabel() const { return ui->lblIco; }
QtFcLabel *MyGameItem2::tagLabel() const { return ui->lblTag; }

void MyGameItem2::setDbGame(const db::Game &game)
{
    AbstractItem::setDbGame(game);
    if (game.type == 1) {
        ui->btnRename->hide();
        // Remembered because enterEvent would otherwise show rename again on every hover.
        m_renamable = false;
    }
}

void MyGameItem2::on_btnRemove_clicked()
{
    removeGameAfterConfirm();
}

void MyGameItem2::on_btnOpen_clicked()
{
    openGameFolder();
}

void MyGameItem2::enterEvent(QEnterEvent *event)
{
    ui->btnDownload->show();
    ui->btnOpen->show();
    ui->btnRemove->show();
    ui->lblTag->hide();
    // Rename shows on hover only while the game is renamable.
    ui->btnRename->setVisible(m_renamable);
    AbstractItem::enterEvent(event);
}

void MyGameItem2::leaveEvent(QEvent *event)
{
    ui->btnDownload->hide();
    ui->btnOpen->hide();
    ui->btnRemove->hide();
    ui->btnRename->hide();
    ui->lblTag->show();
    AbstractItem::leaveEvent(event);
}

void MyGameItem2::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    AbstractItem::changeEvent(event);
}

// NewItem

NewItem::NewItem(QWidget *parent) : AbstractItem(parent), ui(new Ui::NewItem)
{
    ui->setupUi(this);
    ui->lbl->allCorners = true;
    setProgressButton(ui->btnDownload);
}

NewItem::~NewItem()
{
    delete ui;
}

QLabel *NewItem::nameLabel() const { return ui->lblName; }
QtFcLabel *NewItem::coverLabel() const { return ui->lbl; }
QtFcLabel *NewItem::tagLabel() const { return ui->lbl; }
QtStarRating *NewItem::rating() const { return ui->rating; }

void NewItem::setRating(int stars)
{
    // An equal count returns early, so no repaint is scheduled.
    if (ui->rating->count == stars)
        return;
    ui->rating->count = stars;
    ui->rating->update();
}

// RankItem

RankItem::RankItem(QWidget *parent) : AbstractItem(parent), ui(new Ui::RankItem)
{
    // Rank and week cards call no setProgressButton, since they have no download button.
    ui->setupUi(this);
}

RankItem::~RankItem()
{
    delete ui;
}

QLabel *RankItem::nameLabel() const { return ui->lblName; }
QtFcLabel *RankItem::coverLabel() const { return ui->lbl; }
QtFcLabel *RankItem::tagLabel() const { return ui->lbl; }

// WeekItem

WeekItem::WeekItem(QWidget *parent) : AbstractItem(parent), ui(new Ui::WeekItem)
{
    ui->setupUi(this);
}

WeekItem::~WeekItem()
{
    delete ui;
}

QLabel *WeekItem::nameLabel() const { return ui->lblName; }
QtFcLabel *WeekItem::coverLabel() const { return ui->lbl; }
QtFcLabel *WeekItem::tagLabel() const { return ui->lbl; }
