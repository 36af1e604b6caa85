/*
 * Gives each dialog a frameless, fixed-size window with a custom title bar. A subclass calls
 * initTitleBar after its form is set up and its title is set, because the title label is filled
 * once from windowTitle(). The event handlers apply the ignoreEscape and centreOnFirstShow flags,
 * and rerun retranslateUi on a language change.
 */
#include "ui/dialogs/basedialog.h"

#include "corekit/platform/qt/framelesshelper.h"
#include "ui/dialogs/titlebarctrlwidget.h"
#include "ui/widgets/plaintext.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

BaseDialog::BaseDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
}

BaseDialog::~BaseDialog() = default;

void BaseDialog::initTitleBar(QWidget *titleBar)
{
    auto *layout = new QHBoxLayout(titleBar);
    layout->setContentsMargins(0, 0, 0, 0);

    m_iconLabel = new QLabel(titleBar);
    m_iconLabel->setObjectName(QStringLiteral("lblTitleIcon"));
    m_iconLabel->setScaledContents(true);
    layout->addWidget(m_iconLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);

    m_titleLabel = new QLabel(titleBar);
    m_titleLabel->setObjectName(QStringLiteral("lblTitle"));
    showFittedText(m_titleLabel, windowTitle()); // a game's name, say: cut to the bar
    layout->addWidget(m_titleLabel, 1, Qt::AlignLeft | Qt::AlignVCenter);

    titleBarCtrl = new TitleBarCtrlWidget(this);
    titleBarCtrl->minButton()->hide();
    titleBarCtrl->maxButton()->hide();
    // closeDisabled is read only here, so it must be set before initTitleBar for the close button
    // to come up disabled.
    if (closeDisabled)
        titleBarCtrl->closeButton()->setEnabled(false);
    layout->addWidget(titleBarCtrl, 0, Qt::AlignRight | Qt::AlignTop);

    framelessHelper = new FramelessHelper(this);
    framelessHelper->setResizeMargins(QMargins(kResizeBorder, kResizeBorder, kResizeBorder, kResizeBorder));
    framelessHelper->followTitleBar(titleBar);
    for (QWidget *w : {static_cast<QWidget *>(m_iconLabel), static_cast<QWidget *>(m_titleLabel),
                       static_cast<QWidget *>(titleBarCtrl),
                       static_cast<QWidget *>(titleBarCtrl->closeButton()),
                       static_cast<QWidget *>(titleBarCtrl->maxButton()),
                       static_cast<QWidget *>(titleBarCtrl->minButton())})
        framelessHelper->addExcludeItem(w);
    // Titles and fields may hold a game's name or other portal text.
    showPlainText(this);
}

void BaseDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed only when ignoreEscape is set; otherwise QDialog handles the key, and
    // Escape rejects the dialog.
    if (ignoreEscape && event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void BaseDialog::showEvent(QShowEvent *event)
{
    // Centring happens once, on the first show with a parent: a 400-wide dialog over a window at x
    // 100 that is 1000 wide goes to x 100 + 300 = 400.
    if (centreOnFirstShow && parentWidget()) {
        centreOnFirstShow = false;
        const QWidget *host = parentWidget()->window();
        move(host->x() + (host->width() - width()) / 2, host->y() + (host->height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

void BaseDialog::changeEvent(QEvent *event)
{
    // The base handler runs first; then a language change makes retranslateUi reapply the
    // subclass's texts.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}
