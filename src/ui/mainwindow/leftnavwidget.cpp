/*
 * The navigation column's behaviour: a button group gives four tool buttons the ids 0 to 3. A
 * click swaps each button's icon between its plain and "_checked" svg, emits the clicked id and
 * moves a 3×37 px indicator beside the checked button. Folding switches every group button to
 * icon-only, hides the title and version and fixes the width. The stored fold state is applied on
 * the first pass of the event loop and written on each fold click. The download manager's count
 * arrives queued and is painted on the download button.
 */
#include "ui/mainwindow/leftnavwidget.h"

#include "download/downloadmgr.h"
#include "ui_leftnavwidget.h"
#include "utils/appconfig.h"
#include "utils/buildinfo.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>

namespace {

// This table is indexed by group id, so its order must match the button list in initWidgets. Each
// base gets ".svg" or "_checked.svg" appended.
constexpr const char *kIconBases[] = {":/icon/ic_choiceness", ":/icon/ic_classify", ":/icon/ic_mygame",
                                      ":/icon/ic_download2"};

} // namespace

LeftNavWidget::LeftNavWidget(QWidget *parent) : QWidget(parent), ui(new Ui::LeftNavWidget)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    initWidgets();
    if (DownloadMgr *manager = DownloadMgr::instance())
        connect(manager, &DownloadMgr::itemsChanged, this, &LeftNavWidget::onDownloadItemsChanged,
                Qt::QueuedConnection);
    connect(ui->bgItem, &QButtonGroup::buttonClicked, this, &LeftNavWidget::onBgItemButtonClicked);
}

LeftNavWidget::~LeftNavWidget()
{
    delete ui;
}

void LeftNavWidget::initWidgets()
{
    ui->lblTitle->setText(QCoreApplication::translate("LM", "露莫模拟器"));
    ui->lblVersion->setText(QStringLiteral("v%1").arg(QString::fromUtf8(appVersion)));
    ui->lblIco->setPixmap(QPixmap(QStringLiteral(":/icon/lumora.png")));
    // A zero-delay timer applies the stored fold state after the constructor returns. Because the
    // timer's context is this widget, it does not fire once the widget is destroyed.
    QTimer::singleShot(0, this, [this] { setFolded(appConfig && appConfig->LeftNavFolded); });

    const QList<QAbstractButton *> buttons{ui->btnChoiceness, ui->btnClassify, ui->btnMyGame, ui->btnDownloadMgr};
    // Each id is the button's position in the list: choiceness 0, classify 1, my games 2,
    // downloads 3. MainWindow uses the id emitted in itemChanged as the stack index.
    for (int id = 0; id < buttons.size(); ++id) {
        buttons[id]->setIconSize(QSize(70, 40));
        ui->bgItem->setId(buttons[id], id);
    }
    ui->btnDownloadMgr->badgeColor = Qt::transparent;
    ui->btnDownloadMgr->badgeSize = QSize(24, 24);
    // Theme 1 draws the count darker, and any other theme draws it grey. The badge itself is
    // transparent, so only the number shows.
    ui->btnDownloadMgr->numberColor =
        QColor(appConfig && appConfig->Theme == 1 ? QStringLiteral("#35384D") : QStringLiteral("#9B9B9B"));

    m_indicator = new QWidget(this);
    m_indicator->setObjectName(QStringLiteral("navIndicator"));
    m_indicator->setFixedSize(3, 37);
    m_indicator->setStyleSheet(QStringLiteral("background-color:#1CA4FF; border-radius:1px;"));
    // The indicator ignores the mouse, so clicks that land on it still reach the button beneath.
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indicator->setAttribute(Qt::WA_StyledBackground);
    m_indicator->hide();
}

void LeftNavWidget::setFolded(bool folded)
{
    const Qt::ToolButtonStyle style = folded ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
    for (QAbstractButton *button : ui->bgItem->buttons())
        static_cast<QToolButton *>(button)->setToolButtonStyle(style);
    ui->lblTitle->setVisible(!folded);
    ui->lblVersion->setVisible(!folded);
    // For example, folded gives ":/icon/ic_unfold.svg" and unfolded gives ":/icon/ic_fold.svg".
    ui->tbFold->setIcon(QIcon(QStringLiteral(":/icon/ic_%1fold.svg").arg(folded ? QStringLiteral("un") : QString())));
    setFixedWidth(folded ? 100 : 255);
    // A width change moves the buttons, so the indicator is placed again.
    updateIndicator();
}

void LeftNavWidget::on_tbFold_clicked()
{
    // The current state is read from one button's style: text beside the icon means the column is
    // unfolded now, so this click folds it. The new state is what gets saved.
    const bool folded = ui->btnClassify->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
    setFolded(folded);
    if (appConfig)
        appConfig->update([folded](AppSettings &s) { s.LeftNavFolded = folded; });
}

void LeftNavWidget::onDownloadItemsChanged(size_t count)
{
    // The number is stored on the button and a repaint is requested. The button itself paints the
    // value.
    ui->btnDownloadMgr->count = static_cast<int>(count);
    ui->btnDownloadMgr->update();
}

void LeftNavWidget::onBgItemButtonClicked(QAbstractButton *button)
{
    for (QAbstractButton *each : ui->bgItem->buttons()) {
        const int id = ui->bgItem->id(each);
        // Buttons without an id in the table keep their icons.
        if (id < 0 || id >= int(std::size(kIconBases)))
            continue;
        each->setIcon(QIcon(QString::fromLatin1(kIconBases[id]) + (each == button ? "_checked.svg" : ".svg")));
    }
    // The page change is emitted before the indicator moves.
    emit itemChanged(ui->bgItem->id(button));
    updateIndicator();
}

void LeftNavWidget::updateIndicator()
{
    QAbstractButton *checked = ui->bgItem->checkedButton();
    if (!checked) {
        m_indicator->hide();
        return;
    }
    // The buttons sit directly in this widget's layout, so their geometry is in its coordinates.
    m_indicator->move(checked->x(), checked->y() + (checked->height() - m_indicator->height()) / 2);
    m_indicator->raise();
    m_indicator->show();
}
