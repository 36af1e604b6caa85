/*
 * Minimize, maximize/restore and close buttons acting on the window that contains this widget. An
 * application-wide event filter keeps the maximize button's icon and tool tip in step with window
 * state changes. A filter on the close button swaps in its hover icon.
 */
#include "ui/dialogs/titlebarctrlwidget.h"

#include "ui_titlebarctrlwidget.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>

namespace {
const char *const kIconMax = ":/icon/ic_max.svg";
const char *const kIconRestore = ":/icon/ic_restore.svg";
const char *const kIconClose = ":/icon/ic_close.svg";
const char *const kIconCloseHover = ":/icon/ic_close_hover.svg";
} // namespace

TitleBarCtrlWidget::TitleBarCtrlWidget(QWidget *parent) : QWidget(parent), ui(new Ui::TitleBarCtrlWidget)
{
    ui->setupUi(this);
    // The application filter sees every object's events, so the window's state change reaches it
    // whichever window this is.
    qApp->installEventFilter(this);
    ui->btnClose->installEventFilter(this);
    ui->btnMin->setIcon(QIcon(":/icon/ic_min.svg"));
    ui->btnMax->setIcon(QIcon(kIconMax));
    ui->btnClose->setIcon(QIcon(kIconClose));
}

TitleBarCtrlWidget::~TitleBarCtrlWidget()
{
    delete ui;
}

QToolButton *TitleBarCtrlWidget::minButton() const { return ui->btnMin; }
QToolButton *TitleBarCtrlWidget::maxButton() const { return ui->btnMax; }
QToolButton *TitleBarCtrlWidget::closeButton() const { return ui->btnClose; }

void TitleBarCtrlWidget::on_btnClose_clicked()
{
    window()->close();
}

void TitleBarCtrlWidget::on_btnMax_clicked()
{
    if (window()->isMaximized())
        window()->showNormal();
    else
        window()->showMaximized();
}

void TitleBarCtrlWidget::on_btnMin_clicked()
{
    window()->showMinimized();
}

void TitleBarCtrlWidget::updateMaxButton()
{
    if (window()->isMaximized()) {
        ui->btnMax->setToolTip(tr("恢复"));
        ui->btnMax->setIcon(QIcon(kIconRestore));
    } else {
        ui->btnMax->setToolTip(tr("最大化"));
        ui->btnMax->setIcon(QIcon(kIconMax));
    }
}

bool TitleBarCtrlWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Any window's state change triggers this. updateMaxButton reads this widget's own window, so
    // the icon matches that window.
    if (event->type() == QEvent::WindowStateChange) {
        updateMaxButton();
    } else if (watched == ui->btnClose) {
        // The hover icon shows only while the button is enabled; Leave always restores the plain
        // icon.
        if (event->type() == QEvent::Enter && ui->btnClose->isEnabled())
            ui->btnClose->setIcon(QIcon(kIconCloseHover));
        else if (event->type() == QEvent::Leave)
            ui->btnClose->setIcon(QIcon(kIconClose));
    }
    return QWidget::eventFilter(watched, event);
}

void TitleBarCtrlWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The form's texts may replace the maximize tool tip, so the state-dependent one is set
        // again.
        ui->retranslateUi(this);
        updateMaxButton();
    }
}
