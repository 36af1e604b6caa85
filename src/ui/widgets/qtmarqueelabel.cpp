/*
 * Scrolls plain text that is wider than the label on a timer. Each tick moves the text one pixel
 * left and repaints, and paintEvent draws it shifted by offset; when it is not rolling, QLabel
 * paints as usual.
 */
#include "ui/widgets/qtmarqueelabel.h"

#include <QPainter>
#include <QTimerEvent>

QtMarqueeLabel::QtMarqueeLabel(QWidget *parent) : QLabel(parent)
{
    setMouseTracking(true);
}

QtMarqueeLabel::~QtMarqueeLabel()
{
    stopTimer();
}

void QtMarqueeLabel::setSpeed(int value)
{
    speed = value;
}

void QtMarqueeLabel::stopTimer()
{
    if (timerId != -1) {
        killTimer(timerId);
        timerId = -1;
    }
}

void QtMarqueeLabel::startRoll()
{
    const bool rich = textFormat() == Qt::RichText
                      || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
    // Rich text is detected the way QLabel's AutoText does, so only text QLabel would show as
    // plain can roll.
    rolling = !rich && pixmap().isNull();
    checkRoll();
}

void QtMarqueeLabel::stopRoll()
{
    rolling = false;
    stopTimer();
}

void QtMarqueeLabel::checkRoll()
{
    const QFontMetrics fm(font());
    textWidth = fm.horizontalAdvance(text());
    // A text that fits clears rolling, so after a later shrink it stays still until startRoll is
    // called again.
    if (rolling && textWidth > width()) {
        offset = 0;
        gap = QStringLiteral(" ");
        gapWidth = fm.horizontalAdvance(gap);
        stopTimer();
        timerId = startTimer(speed, Qt::CoarseTimer);
    } else {
        rolling = false;
        stopTimer();
    }
}

void QtMarqueeLabel::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId || timerId == -1) {
        QLabel::timerEvent(event);
        return;
    }
    if (!isVisible())
        return;
    const int before = offset;
    offset += 1;
    // Wraps once the text's end comes within about 20 pixels of the left edge. Text 300 wide with
    // a 4-pixel gap wraps on the tick that starts at offset 284.
    if (gapWidth + textWidth < before + 21)
        offset = 1 - width(); // the text comes back in from the right edge
    update();
}

void QtMarqueeLabel::paintEvent(QPaintEvent *event)
{
    if (!rolling) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(rect().adjusted(-offset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, gap + text());
}

void QtMarqueeLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    checkRoll();
}
