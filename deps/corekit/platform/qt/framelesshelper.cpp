/*
 * Gives a frameless top-level widget frame-like moving and resizing by filtering events of the
 * widget, an optional title-bar widget and the widget's native QWindow. hitTest maps a point to a
 * border, caption or client area. A left press there asks the window system to move or resize, and
 * when the system refuses, the start point and geometry are recorded so followDrag moves or
 * resizes the window on each later move until release. Mouse handling needs the native window,
 * which attach picks up at construction, on show and on a window-id change.
 */
#include "corekit/platform/qt/framelesshelper.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// The helper is the window's child and is deleted with it. Before the first show windowHandle() is
// usually null, and attach then runs again on the Show event.
FramelessHelper::FramelessHelper(QWidget *window) : QObject(window), m_window(window)
{
    m_window->installEventFilter(this);
    attach();
}

FramelessHelper::~FramelessHelper()
{
    // The native window's cursor is reset only when the helper changed it.
    if (m_handle && m_cursorSet)
        m_handle->unsetCursor();
}

void FramelessHelper::setResizeMargins(const QMargins &margins)
{
    m_margins = margins;
}

void FramelessHelper::setTitleBarHeight(int height)
{
    // The signal fires only on a real change.
    if (height == m_titleBarHeight)
        return;
    m_titleBarHeight = height;
    emit titleBarHeightChanged(height);
}

void FramelessHelper::followTitleBar(QWidget *bar)
{
    // Stops watching the previous bar; a null bar ends following but keeps the current height.
    if (m_titleBar)
        m_titleBar->removeEventFilter(this);
    m_titleBar = bar;
    if (!bar)
        return;
    bar->installEventFilter(this);
    setTitleBarHeight(bar->height());
}

void FramelessHelper::addExcludeItem(QWidget *widget)
{
    // Null and duplicates are ignored. The QPointer entries become null when their widget is
    // destroyed, and excludeItems skips those.
    if (widget && !m_excluded.contains(widget))
        m_excluded.append(widget);
}

void FramelessHelper::removeExcludeItem(QWidget *widget)
{
    m_excluded.removeAll(widget);
}

QList<QWidget *> FramelessHelper::excludeItems() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &w : m_excluded)
        if (w)
            out.append(w.data());
    return out;
}

bool FramelessHelper::isExcluded(QWidget *widget) const
{
    // Walks up the parent chain and stops before the window, so a press on any descendant of an
    // excluded widget counts as excluded; a null widget is not excluded.
    for (QWidget *w = widget; w && w != m_window; w = w->parentWidget())
        if (m_excluded.contains(w))
            return true;
    return false;
}

bool FramelessHelper::canResize() const
{
    if (m_window->isMaximized() || m_window->isFullScreen())
        return false;
    // Equal minimum and maximum sizes mean a fixed-size window.
    return m_window->minimumSize() != m_window->maximumSize();
}

FramelessHelper::Area FramelessHelper::hitTest(const QPoint &pos) const
{
    const QRect r = m_window->rect();
    if (!r.contains(pos))
        return Area::Client;
    if (canResize()) {
        // Margins count inward from the rect: with width 800 and right margin 4, r.right() is 799
        // and x from 796 to 799 is the right border; left margin 4 gives x from 0 to 3. Corners
        // are tested first, so a point in two borders gets the diagonal area.
        const bool left = pos.x() < r.left() + m_margins.left();
        const bool right = pos.x() > r.right() - m_margins.right();
        const bool top = pos.y() < r.top() + m_margins.top();
        const bool bottom = pos.y() > r.bottom() - m_margins.bottom();
        if (top && left)
            return Area::TopLeft;
        if (top && right)
            return Area::TopRight;
        if (bottom && left)
            return Area::BottomLeft;
        if (bottom && right)
            return Area::BottomRight;
        if (left)
            return Area::Left;
        if (right)
            return Area::Right;
        if (top)
            return Area::Top;
        if (bottom)
            return Area::Bottom;
    }
    // The border takes precedence over the title band. childAt gives null on the bare window, and
    // that point then counts as caption.
    if (pos.y() < r.top() + m_titleBarHeight && !isExcluded(m_window->childAt(pos)))
        return Area::Caption;
    return Area::Client;
}

Qt::Edges FramelessHelper::edgesOf(Area area)
{
    switch (area) {
    case Area::Left: return Qt::LeftEdge;
    case Area::Right: return Qt::RightEdge;
    case Area::Top: return Qt::TopEdge;
    case Area::Bottom: return Qt::BottomEdge;
    case Area::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case Area::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case Area::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case Area::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    case Area::Client:
    case Area::Caption: break;
    }
    return {};
}

Qt::CursorShape FramelessHelper::cursorOf(Area area)
{
    switch (area) {
    case Area::Left:
    case Area::Right: return Qt::SizeHorCursor;
    case Area::Top:
    case Area::Bottom: return Qt::SizeVerCursor;
    case Area::TopLeft:
    case Area::BottomRight: return Qt::SizeFDiagCursor;
    case Area::TopRight:
    case Area::BottomLeft: return Qt::SizeBDiagCursor;
    case Area::Client:
    case Area::Caption: break;
    }
    return Qt::ArrowCursor;
}

void FramelessHelper::attach()
{
    QWindow *handle = m_window->windowHandle();
    // Nothing happens before a native window exists or while it is unchanged.
    if (!handle || handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    // A cursor set on the old native window does not carry over to the new one.
    m_cursorSet = false;
    handle->installEventFilter(this);
}

void FramelessHelper::updateCursor(const QPoint &pos)
{
    // Only border areas set a resize cursor. The first move out of the border restores the widget
    // cursor, and m_cursorSet keeps later moves from resetting it again.
    const Qt::Edges edges = edgesOf(hitTest(pos));
    if (edges) {
        m_handle->setCursor(cursorOf(hitTest(pos)));
        m_cursorSet = true;
    } else if (m_cursorSet) {
        restoreCursor(pos);
    }
}

void FramelessHelper::restoreCursor(const QPoint &pos)
{
    // Shows the cursor of the widget under pos, or the window's own. Leave passes (-1,-1), which
    // lies outside every child.
    QWidget *under = m_window->childAt(pos);
    m_handle->setCursor((under ? under : m_window)->cursor());
    m_cursorSet = false;
}

bool FramelessHelper::onPress(const QPoint &pos, const QPointF &globalPos)
{
    const Area area = hitTest(pos);
    // A client press returns false, so the widget beneath receives it.
    if (area == Area::Client)
        return false;
    const bool systemDone = area == Area::Caption ? m_handle->startSystemMove()
                                                  : m_handle->startSystemResize(edgesOf(area));
    // When the window system refuses, the start is recorded for followDrag; the press is consumed
    // either way.
    if (!systemDone) {
        m_dragArea = area;
        m_dragStart = globalPos;
        m_dragGeometry = m_window->geometry();
    }
    return true;
}

void FramelessHelper::startMove()
{
    attach();
    if (!m_handle || m_handle->startSystemMove())
        return;
    m_dragArea = Area::Caption;
    // No event position exists here, so the cursor's global position is the start.
    m_dragStart = QCursor::pos();
    m_dragGeometry = m_window->geometry();
}

void FramelessHelper::followDrag(const QPointF &globalPos)
{
    // Each step is applied to the geometry saved at the press, not to the current one, so rounding
    // does not accumulate over many moves.
    const QPoint d = (globalPos - m_dragStart).toPoint();
    const QRect g = m_dragGeometry;
    if (m_dragArea == Area::Caption) {
        m_window->move(g.topLeft() + d);
        return;
    }
    // The minimum is the larger of minimumSize and minimumSizeHint, and never below 1x1.
    const QSize minSize = m_window->minimumSize().expandedTo(m_window->minimumSizeHint()).expandedTo(QSize(1, 1));
    const Qt::Edges edges = edgesOf(m_dragArea);
    QRect r = g;
    if (edges & Qt::LeftEdge)
        r.setLeft(qMin(g.left() + d.x(), g.right() + 1 - minSize.width()));
    if (edges & Qt::RightEdge)
        r.setRight(qMax(g.right() + d.x(), g.left() + minSize.width() - 1));
    if (edges & Qt::TopEdge)
        r.setTop(qMin(g.top() + d.y(), g.bottom() + 1 - minSize.height()));
    if (edges & Qt::BottomEdge)
        r.setBottom(qMax(g.bottom() + d.y(), g.top() + minSize.height() - 1));
    m_window->setGeometry(r);
}

bool FramelessHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        // The native window appears on the first show and may be replaced; attach moves the filter
        // to the new one.
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            attach();
        return false;
    }
    if (watched == m_titleBar) {
        if (event->type() == QEvent::Resize)
            setTitleBarHeight(m_titleBar->height());
        return false;
    }
    if (watched != m_handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // A helper drag goes on only while the left button is held. A move without it ends a drag
        // whose release was never seen.
        if (m_dragArea != Area::Client) {
            if (me->buttons() & Qt::LeftButton) {
                followDrag(me->globalPosition());
                return true;
            }
            m_dragArea = Area::Client;
        }
        // The cursor is updated only on hover with no button held.
        if (me->buttons() == Qt::NoButton)
            updateCursor(me->position().toPoint());
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        return onPress(me->position().toPoint(), me->globalPosition());
    }
    case QEvent::MouseButtonRelease:
        // The release that ends a helper drag is consumed, as its press was.
        if (m_dragArea != Area::Client) {
            m_dragArea = Area::Client;
            return true;
        }
        return false;
    case QEvent::Leave:
        if (m_cursorSet)
            restoreCursor(QPoint(-1, -1));
        return false;
    default:
        return false;
    }
}
