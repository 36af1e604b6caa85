/*
 * Keeps one horizontal layout of tool buttons: the "<" button first, the ">" button last, and page
 * buttons inserted or removed between them. updateButtons derives the page count and a display
 * mode from the public fields, resizes the middle to that mode's button count and relabels every
 * button. A click changes currentPage, clamps it and calls updateButtons before emitting. Hovering
 * a "..." button shows arrows on it.
 */
#include "ui/widgets/qtpagination.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>

QtPagination::QtPagination(QWidget *parent) : QWidget(parent)
{
    // Lets moves without a pressed button reach mouseMoveEvent, which swaps the jump buttons'
    // texts.
    setMouseTracking(true);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    prev_ = makeButton();
    prev_->setIconSize(QSize(kButtonSize, kButtonSize));
    prev_->setText(prevText);
    next_ = makeButton();
    next_->setIconSize(QSize(kButtonSize, kButtonSize));
    next_->setText(nextText);
    layout_->addWidget(prev_);
    layout_->addWidget(next_);
    connect(prev_, &QToolButton::clicked, this, &QtPagination::onPrevClicked);
    connect(next_, &QToolButton::clicked, this, &QtPagination::onNextClicked);
}

QToolButton *QtPagination::makeButton()
{
    auto *button = new QToolButton(this);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setAutoRaise(true);
    button->setProperty(kBigStepProperty, 0);
    return button;
}

int QtPagination::pages() const
{
    // Rounds up: a total of 95 with pageSize 10 gives 10 pages.
    if (pageSize <= 0 || total <= 0)
        return 0;
    // 64-bit so a total near the 32-bit limit cannot overflow the rounding up.
    return static_cast<int>((static_cast<qint64>(total) + pageSize - 1) / pageSize);
}

int QtPagination::pagerMode() const
{
    const int n = pages();
    // With pagerCount 7 and 20 pages (half 3), pages 1 to 4 give mode 2, pages 5 to 16 give mode 3
    // and pages 17 to 20 give mode 4; 7 pages or fewer give mode 1.
    if (pagerCount >= n)
        return 1;
    if (currentPage <= pagerCount / 2 + 1)
        return 2;
    if (currentPage < n - pagerCount / 2)
        return 3;
    return 4;
}

int QtPagination::pageButtonCount(int mode) const
{
    switch (mode) {
    // One button per page when every page fits; otherwise pagerCount plus one for a single "..."
    // or plus two for both. With pagerCount 7 that is 8, 9 and 8 buttons for modes 2, 3 and 4.
    case 1: return pages();
    case 3: return std::max(0, pagerCount + 2);
    default: return std::max(0, pagerCount + 1);
    }
}

QList<QToolButton *> QtPagination::pageButtons() const
{
    QList<QToolButton *> out;
    for (int i = 1; i < layout_->count() - 1; ++i)
        out.append(qobject_cast<QToolButton *>(layout_->itemAt(i)->widget()));
    return out;
}

void QtPagination::updateButtons()
{
    // The relabelling below finds the jump buttons again; a mode without a jump leaves its pointer
    // null.
    leftJump_ = nullptr;
    rightJump_ = nullptr;
    const int n = pages();
    const int mode = pagerMode();
    const int wanted = pageButtonCount(mode);

    while (layout_->count() - 2 < wanted) {
        QToolButton *button = makeButton();
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this, [this, button] { onPageClicked(button); });
        // Inserted just before ">" so that button stays last.
        layout_->insertWidget(layout_->count() - 1, button);
    }
    while (layout_->count() - 2 > wanted) {
        QLayoutItem *item = layout_->takeAt(layout_->count() - 2);
        // Later: the button may be the one whose click is being handled right now.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }

    const int last = layout_->count() - 1;
    const int half = pagerCount / 2;
    for (int i = 0; i <= last; ++i) {
        auto *button = qobject_cast<QToolButton *>(layout_->itemAt(i)->widget());
        button->setProperty(kBigStepProperty, 0);
        QString text;
        if (i == 0) {
            text = prevText;
        } else if (i == last) {
            text = nextText;
        } else if (i == 1) {
            text = QStringLiteral("1");
        } else if (mode == 1) {
            text = QString::number(i);
        } else if (mode == 2) {
            if (i == last - 1) {
                text = QString::number(n);
            } else if (i == last - 2) {
                text = QStringLiteral("...");
                button->setProperty(kBigStepProperty, 1);
                rightJump_ = button;
            } else {
                text = QString::number(i);
            }
        } else if (mode == 3) {
            if (i == 2) {
                text = QStringLiteral("...");
                button->setProperty(kBigStepProperty, -1);
                leftJump_ = button;
            } else if (i == last - 2) {
                text = QStringLiteral("...");
                button->setProperty(kBigStepProperty, 1);
                rightJump_ = button;
            } else if (i == last - 1) {
                text = QString::number(n);
            } else {
                // The run of numbers centres on currentPage: page 10 with half 3 labels indices 3
                // to 7 as 8 to 12.
                text = QString::number(currentPage + i - half - 2);
            }
        } else {
            if (i == 2) {
                text = QStringLiteral("...");
                button->setProperty(kBigStepProperty, -1);
                leftJump_ = button;
            } else {
                // Counts back from the last page: 20 pages and pagerCount 7 label indices 3 to 8
                // as 15 to 20.
                text = QString::number(n + i - pagerCount - 1);
            }
        }
        button->setText(text);
        // Only page buttons are checkable. The one whose text equals currentPage is checked, and a
        // "..." never matches.
        if (button->isCheckable())
            button->setChecked(text == QString::number(currentPage));
    }

    // With no pages both arrows are disabled, whatever currentPage holds.
    const bool canGoBack = !(currentPage == 1 || n < 1);
    const bool canGoOn = !(currentPage == n || n < 1);
    prev_->setVisible(true);
    prev_->setEnabled(canGoBack);
    next_->setVisible(true);
    next_->setEnabled(canGoOn);
    show();
    // The relabelling put "..." back on the jumps, so the one under the cursor gets its arrows
    // again at once.
    updateJumpTexts(mapFromGlobal(QCursor::pos()), underMouse());
}

QSize QtPagination::sizeHint() const
{
    // 36 pixels per page button (32 plus the 4-pixel spacing), less one spacing; mode 2 with
    // pagerCount 7 gives 284.
    return QSize(std::max(0, 36 * pageButtonCount(pagerMode()) - 4), kButtonSize);
}

void QtPagination::updateJumpTexts(QPoint localPos, bool mouseInside)
{
    const auto over = [&](QToolButton *button) {
        // Button geometry is in pager coordinates, the same as localPos.
        return mouseInside && button->geometry().contains(localPos);
    };
    if (leftJump_)
        leftJump_->setText(over(leftJump_) ? QStringLiteral("<<") : QStringLiteral("..."));
    if (rightJump_)
        rightJump_->setText(over(rightJump_) ? QStringLiteral(">>") : QStringLiteral("..."));
}

void QtPagination::mouseMoveEvent(QMouseEvent *event)
{
    updateJumpTexts(event->position().toPoint(), true);
    QWidget::mouseMoveEvent(event);
}

void QtPagination::leaveEvent(QEvent *event)
{
    // Without this a jump button left through the pager's edge would keep its arrows.
    updateJumpTexts({}, false);
    QWidget::leaveEvent(event);
}

void QtPagination::onPageClicked(QToolButton *button)
{
    const int step = button->property(kBigStepProperty).toInt();
    // A jump moves pagerCount - 2 pages: from page 10 with pagerCount 7, the right jump goes to 15
    // and the left one to 5.
    if (step != 0)
        currentPage += step * (pagerCount - 2);
    else
        currentPage = button->text().toInt();
    // Clamped to 1 through pages(); with no pages this ends at 0.
    currentPage = std::min(std::max(currentPage, 1), pages());
    updateButtons();
    emit currentChanged(currentPage);
    emit changed(currentPage);
}

void QtPagination::onNextClicked()
{
    // Stops at the last page; there is no lower bound here.
    currentPage = std::min(currentPage + 1, pages());
    updateButtons();
    emit currentChanged(currentPage);
    emit nextClicked(currentPage);
    emit changed(currentPage);
}

void QtPagination::onPrevClicked()
{
    currentPage = std::max(currentPage - 1, 1);
    updateButtons();
    emit currentChanged(currentPage);
    emit prevClicked(currentPage);
    emit changed(currentPage);
}
