/*
 * Draws a tool button with a filled round badge holding the count. paintEvent lets QToolButton
 * draw the button first. Then, only for a positive count, it places the badge with badgeRect and
 * paints the circle and the number over the button.
 */
#include "ui/widgets/qttoolbuttonreddot.h"

#include <QPainter>

#include <algorithm>

QtToolButtonRedDot::QtToolButtonRedDot(QWidget *parent) : QToolButton(parent) {}

QRect QtToolButtonRedDot::badgeRect() const
{
    QSize size = badgeSize;
    // For example, a button 28 pixels high gives 3*28/7 = 12, so the badge is 12×12.
    if (size.width() < 0 || size.height() < 0)
        size = QSize(3 * height() / 7, 3 * height() / 7);
    QRect r(QPoint(0, 0), size);
    const QRect area = rect();
    if (alignment & Qt::AlignLeft)
        r.moveLeft(margin);
    if (alignment & Qt::AlignRight)
        r.moveRight(area.right() - margin);
    if (alignment & Qt::AlignTop)
        r.moveTop(margin);
    if (alignment & Qt::AlignBottom)
        r.moveBottom(area.bottom() - margin);
    // The centering flags are applied after the edge flags, so they win when both are set. On a
    // 28-wide button, AlignRight with margin 2 puts the badge's right edge at 27-2 = 25.
    if (alignment & Qt::AlignHCenter)
        r.moveLeft((area.width() - r.width()) / 2);
    if (alignment & Qt::AlignVCenter)
        r.moveTop((area.height() - r.height()) / 2);
    return r;
}

void QtToolButtonRedDot::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (count <= 0)
        return;
    const QRect badge = badgeRect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(badgeColor);
    p.drawEllipse(badge);
    QFont f = p.font();
    // A tiny button still gets a drawable font (a pixel size of 0 or less is refused by QFont).
    f.setPixelSize(std::max(1, badge.width() - 4));
    f.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(f);
    p.setPen(numberColor);
    p.drawText(badge, Qt::AlignCenter, QString::number(count));
}
