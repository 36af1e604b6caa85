/*
 * Shows a list of banner items one at a time. Moves come from a single-shot timer (autoplay),
 * arrow circles, indicator bars and the left and right keys. Every move goes through select, which
 * sets currentIndex, emits changed, repaints and restarts the timer. paintEvent calls layoutItems,
 * which gives each item a rectangle for the chosen arrangement and returns the drawing order. The
 * mouse handlers then test against those rectangles and the arrow circles. A currentIndex of -1
 * means nothing is current, and dropStaleIndex turns any index outside the list into -1 before it
 * is used.
 */
#include "ui/widgets/qtcarousel.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace {

// Index arithmetic that stays inside the list for any step, also from -1.
int wrapIndex(int value, int count)
{
    // For example, wrapIndex(-1, 5) gives -1 % 5 = -1, which becomes 4. The count must be above
    // zero, so every caller first returns on an empty list.
    const int r = value % count;
    return r < 0 ? r + count : r;
}

QPainterPath roundedPath(const QRect &rect, int radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return path;
}

} // namespace

QtCarousel::QtCarousel(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &QtCarousel::onTimeout);
}

QtCarousel::~QtCarousel()
{
    timer.stop();
}

bool QtCarousel::hasCurrent() const
{
    return currentIndex >= 0 && currentIndex < items.size();
}

void QtCarousel::dropStaleIndex()
{
    if (!hasCurrent())
        currentIndex = -1;
}

bool QtCarousel::setItemPicture(int index, const QPixmap &picture)
{
    if (index < 0 || index >= items.size() || picture.isNull())
        return false;
    // A null picture is refused, so the item keeps its old pixmap.
    items[index].pixmap = picture;
    update();
    return true;
}

bool QtCarousel::setItemPicture(int index, const QString &localPath)
{
    if (index < 0 || index >= items.size() || localPath.isEmpty())
        return false;
    // A path that cannot be loaded gives a null pixmap, so the call returns false.
    return setItemPicture(index, QPixmap(localPath));
}

void QtCarousel::setItems(const QList<BannerItem> &list)
{
    items = list;
    // A current index still inside the new list is kept. Otherwise it becomes -1.
    dropStaleIndex();
    // The timer starts after 10 ms even when autoplay is off. From index -1, onTimeout computes
    // following = 0 and selects the first item.
    timer.start(10);
}

void QtCarousel::clear()
{
    timer.stop();
    items.clear();
    currentIndex = -1;
    update();
}

QRect QtCarousel::contentRect() const
{
    QRect r = rect();
    // When the arrows and indicators sit outside the pictures, 64 px are kept on each side for the
    // arrows and 16 px at the bottom for the indicators.
    if (arrowsInside == 0)
        r.adjust(64, 0, -64, 0);
    if (indicatorInside == 0)
        r.adjust(0, 0, 0, -16);
    return r;
}

QRect QtCarousel::leftArrowRect() const
{
    // Each arrow is a 36 px circle, 18 px from its side edge, centred on the content height.
    return QRect(18, (contentRect().height() - 36) / 2, 36, 36);
}

QRect QtCarousel::rightArrowRect() const
{
    return QRect(width() - 54, (contentRect().height() - 36) / 2, 36, 36);
}

QRect QtCarousel::indicatorRect(int index) const
{
    // Each bar is 16 px wide with a 4 px gap, and the row is centred. For example, width 400 with
    // 5 items gives first = (404 - 100) / 2 = 152, so the row spans 152 to 248, centred on 200.
    const int first = (width() + 4 - 20 * static_cast<int>(items.size())) / 2;
    return QRect(first + 20 * index, height() - 10, 16, 4);
}

bool QtCarousel::inCircle(const QRect &circle, QPoint pos)
{
    // The hit test uses the circle inscribed in the square, not the square's corners.
    const QPointF d = QPointF(pos) - QRectF(circle).center();
    const qreal r = circle.width() / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void QtCarousel::restartTimer()
{
    // With autoplay off, or only one item, nothing restarts the timer. Otherwise any move, manual
    // ones included, waits a full interval again.
    if (autoplay && items.size() > 1)
        timer.start(interval);
}

void QtCarousel::select(int index)
{
    currentIndex = index;
    // Callers pass an index inside the list.
    emit changed(currentIndex, items[currentIndex].data);
    update();
    restartTimer();
}

void QtCarousel::onTimeout()
{
    dropStaleIndex();
    if (items.isEmpty())
        return;
    const int count = static_cast<int>(items.size());
    const int following = wrapIndex(currentIndex + 1, count);
    // Without loop, the step after the last item clears the current index so nothing is drawn. The
    // timer is not restarted here.
    if (currentIndex != -1 && following == 0 && !loop) {
        currentIndex = -1;
        update();
        return;
    }
    select(following);
}

void QtCarousel::previous()
{
    dropStaleIndex();
    if (items.isEmpty())
        return;
    const int count = static_cast<int>(items.size());
    // From the first item, and with nothing current, the step lands on the last item.
    const int index = currentIndex <= 0 ? count : currentIndex;
    select(index - 1);
}

void QtCarousel::next()
{
    dropStaleIndex();
    if (items.isEmpty())
        return;
    const int count = static_cast<int>(items.size());
    // next wraps even without loop. From -1 it selects item 0.
    select(currentIndex + 1 == count ? 0 : currentIndex + 1);
}

QList<int> QtCarousel::layoutItems()
{
    // Items left unplaced keep an empty rectangle, so painting and clicks skip them.
    for (BannerItem &item : items)
        item.rect = QRect();
    QList<int> order;
    if (!hasCurrent())
        return order;
    const int count = static_cast<int>(items.size());
    const QRect content = contentRect();
    const int W = content.width();
    const auto place = [&](int index, const QRect &r) {
        items[index].rect = r;
        // An index placed twice stays in the order only once, at its last place, and keeps the
        // last rectangle. For example, with 4 items and k = 2, the items at +2 and -2 are the same
        // item, and the left rectangle wins.
        order.removeAll(index);
        order.append(index);
    };
    // Three cards, and the strip without an item size: the current card in the middle half,
    // its neighbours shifted by `shift` (wrapping round the list) and drawn first.
    const auto cards = [&](int shift, int shorten) {
        // With fewer than three items nothing is placed, so no picture is drawn even though an
        // item is current.
        if (count < 3)
            return;
        // For example, W = 800 gives a current card from 200 to 600.
        const QRect current(content.x() + W / 4, content.y(), W / 2, content.height());
        const int before = wrapIndex(currentIndex - 1, count);
        const int after = wrapIndex(currentIndex + 1, count);
        place(before, current.translated(-shift, 0).adjusted(0, shorten, 0, -shorten));
        place(after, current.translated(shift, 0).adjusted(0, shorten, 0, -shorten));
        place(currentIndex, current);
    };

    if (arrangement == ThreeCards) {
        // With W = 800, the neighbours cover 0 to 400 and 400 to 800, each 16 px shorter at the
        // top and the bottom. They are placed first, so the current card is drawn over them.
        cards(W / 4, 16);
    } else if (arrangement == Single) {
        place(currentIndex, content);
    } else if (arrangement == Strip && itemSize.width() > 0 && itemSize.height() > 0) {
        const int w = itemSize.width();
        const int h = itemSize.height();
        const QRect current(content.x() + (W - w) / 2, content.y(), w, h);
        // At most half the items show on each side, and no more than maxVisible / 2 when
        // maxVisible is set.
        int limit = count / 2;
        if (maxVisible >= 0)
            limit = std::min(limit, maxVisible / 2);
        const int contentRight = content.x() + content.width();
        int k = 0;
        // Counts the neighbours whose left edge starts before the content's right edge. For
        // example, with W = 1000, w = 200 and spacing 20, the current card starts at 400, cards
        // start at 620 and 840, and the next one at 1060 does not, so k = 2. The card at 840
        // reaches 1040 and is cut by the clip in paintEvent.
        while (k < limit && current.x() + w + spacing + k * (w + spacing) <= contentRight)
            ++k;
        int gap = spacing;
        // When every item fits in the strip, the gap spreads the items across the width, never
        // narrower than spacing. For example, 3 items of 200 in 1000 give gap = max(20, 400 / 2) =
        // 200 and k = 1.
        if ((alignment & Qt::AlignJustify) && count > 1 && 2 * k + 1 >= count) {
            gap = std::max(spacing, (W - w * count) / (count - 1));
            k = (count - 1) / 2;
        }
        place(currentIndex, current);
        for (int j = 1; j <= k; ++j) {
            place(wrapIndex(currentIndex + j, count), current.translated((w + gap) * j, 0));
            place(wrapIndex(currentIndex - j, count), current.translated(-(w + gap) * j, 0));
        }
    } else if (arrangement == Strip) {
        // With no item size, the neighbours are shifted by W / 2 + spacing, so they sit wholly
        // beside the middle card and are mostly clipped.
        cards(W / 2 + spacing, 0);
    }
    return order;
}

void QtCarousel::drawArrow(QPainter &p, const QRect &circle, bool pointsLeft) const
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The circle is darker only while the cursor is inside it.
    p.setOpacity(inCircle(circle, cursor_) && hovered_ ? 0.5 : 0.15);
    p.drawEllipse(circle);
    p.setOpacity(1.0);
    p.setPen(QPen(Qt::white, 1));
    const QPointF c = QRectF(circle).center();
    const qreal dir = pointsLeft ? -1 : 1;
    // The chevron's tip sits 2 px toward the direction it points, with two 4 px strokes running
    // back from it.
    const QPointF tip(c.x() + 2 * dir, c.y());
    p.drawLine(tip, QPointF(tip.x() - 4 * dir, tip.y() - 4));
    p.drawLine(tip, QPointF(tip.x() - 4 * dir, tip.y() + 4));
    p.restore();
}

void QtCarousel::paintEvent(QPaintEvent *)
{
    // The list may have shrunk since the last move, so a stale index is dropped before layout.
    dropStaleIndex();
    const QList<int> order = layoutItems();
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (hasCurrent()) {
        p.save();
        // Cards that reach beyond the content area, such as strip edges or shifted neighbours, are
        // cut here.
        p.setClipRect(contentRect());
        for (int index : order) {
            const BannerItem &item = items[index];
            if (item.rect.isEmpty())
                continue;
            p.save();
            // IntersectClip keeps the content clip and adds the rounded corners to it.
            if (radius > 0)
                p.setClipPath(roundedPath(item.rect, radius), Qt::IntersectClip);
            p.drawPixmap(item.rect, item.pixmap);
            // Items other than the current one get a black overlay at the shade opacity. A shade
            // of exactly 1 draws no overlay at all.
            if (shade != 1.0f && index != currentIndex) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.setOpacity(shade);
                p.drawRoundedRect(item.rect, radius, radius);
            }
            p.restore();
        }
        p.restore();

        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(indicatorColor);
        for (int i = 0; i < items.size(); ++i) {
            p.setOpacity(i == currentIndex ? 1.0 : 0.2);
            p.drawRoundedRect(indicatorRect(i), 2, 2);
        }
        p.restore();
    }
    // Arrows are also drawn when there are no items.
    if (arrowMode == ArrowsAlways || (arrowMode == ArrowsOnHover && hovered_) || items.isEmpty()) {
        drawArrow(p, leftArrowRect(), true);
        drawArrow(p, rightArrowRect(), false);
    }
}

void QtCarousel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    cursor_ = pos;
    hovered_ = true;
    dropStaleIndex();
    // With a trigger of 0, hovering a bar selects its item at once.
    if (indicatorTrigger == 0) {
        for (int i = 0; i < items.size(); ++i) {
            if (indicatorRect(i).contains(pos)) {
                select(i);
                return;
            }
        }
    }
    // The value is -1 over the left circle, 1 over the right one and 0 elsewhere.
    const int arrow = arrowMode == ArrowsNever ? 0
                      : inCircle(leftArrowRect(), pos) ? -1
                      : inCircle(rightArrowRect(), pos) ? 1
                                                         : 0;
    if (arrow != hoveredArrow_) {
        // The circle under the cursor is drawn darker; repaint when that changes either way.
        hoveredArrow_ = arrow;
        update();
    }
    // Over an arrow the cursor shape is left as it is.
    if (arrow != 0)
        return;
    if (!hasCurrent()) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    bool overItem = false;
    // The pointing hand shows only when something is connected to clicked.
    if (isSignalConnected(QMetaMethod::fromSignal(&QtCarousel::clicked))) {
        for (const BannerItem &item : std::as_const(items))
            overItem = overItem || item.rect.contains(pos);
    }
    setCursor(overItem ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void QtCarousel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (arrowMode != ArrowsNever) {
        if (inCircle(leftArrowRect(), pos)) {
            previous();
            // The ignored release goes on to the parent widget.
            event->ignore();
            return;
        }
        if (inCircle(rightArrowRect(), pos)) {
            next();
            event->ignore();
            return;
        }
    }
    dropStaleIndex();
    if (!hasCurrent())
        return;
    // Copies first: a slot may change the items while the signals go out. A slot may also open a
    // modal dialog, during which the carousel's page may delete it: no signal after that.
    QList<QPair<int, QVariant>> hits;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].rect.contains(pos))
            hits.append({i, items[i].data});
    }
    // The guarded pointer reads null once a slot has deleted the carousel, and the loop then
    // stops.
    const QPointer<QtCarousel> self(this);
    for (const auto &hit : hits) {
        if (!self)
            return;
        emit clicked(hit.first, hit.second);
    }
}

void QtCarousel::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left)
        previous();
    else if (event->key() == Qt::Key_Right)
        next();
    else
        QWidget::keyReleaseEvent(event);
}

void QtCarousel::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    cursor_ = event->position().toPoint();
    // The timer pauses only when pauseOnHover is set and an item is current.
    if (pauseOnHover && hasCurrent())
        timer.stop();
    update();
}

void QtCarousel::leaveEvent(QEvent *)
{
    hovered_ = false;
    hoveredArrow_ = 0;
    cursor_ = QPoint(-1, -1);
    // Unlike restartTimer, this does not check the item count, and it starts a full interval.
    if (autoplay && !timer.isActive())
        timer.start(interval);
    update();
}
