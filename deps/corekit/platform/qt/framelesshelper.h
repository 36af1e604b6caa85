#pragma once
// The frameless-window helper: gives a top-level widget without a system frame what a frame
// gives, through the window system's own move and resize (QWindow::startSystemMove and
// startSystemResize):
//  - a press in the resize border (resizeMargins) resizes the window, with the matching edge
//    cursor while the pointer hovers there;
//  - a press in the top band of titleBarHeight() pixels moves the window, unless it lands on a
//    widget of the exclude list or on a child of one (those get the press as ordinary input).
// Where the window system cannot move or resize (no window manager, the offscreen platform) the
// helper moves and resizes the window itself while the button is held.
//
// Made by the window it serves, as its child; it watches the window's native window from the
// first show on. GUI thread only.

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;
class QWindow;

class FramelessHelper : public QObject
{
    Q_OBJECT
public:
    // Where a point of the window lies, as the helper treats a press there.
    enum class Area { Client, Caption, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

    explicit FramelessHelper(QWidget *window);
    ~FramelessHelper() override;

    QWidget *window() const { return m_window; }

    // Width of the resize border on each side; 0 on a side leaves that edge fixed.
    void setResizeMargins(const QMargins &margins);
    QMargins resizeMargins() const { return m_margins; }

    // Height of the band at the top of the window by which the window is moved; 0 for none.
    void setTitleBarHeight(int height);
    int titleBarHeight() const { return m_titleBarHeight; }
    // Takes the height from a title-bar widget at the top of the window now and whenever it is
    // resized (a form's bar gets its final height only when the window is laid out).
    void followTitleBar(QWidget *bar);

    // Widgets inside the title band that keep their presses (labels, buttons). Destroyed widgets
    // leave the list by themselves.
    void addExcludeItem(QWidget *widget);
    void removeExcludeItem(QWidget *widget);
    QList<QWidget *> excludeItems() const;

    // The area of a point in the window's coordinates. The border counts only while the window
    // can be resized (not maximised, not full screen, not of fixed size).
    Area hitTest(const QPoint &pos) const;

    // Moves the window with the pointer while its left button stays held, as a press on the title
    // band does (for windows whose title bar is drawn by content that takes the press itself).
    void startMove();

    static Qt::Edges edgesOf(Area area);
    static Qt::CursorShape cursorOf(Area area);

signals:
    void titleBarHeightChanged(int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    bool isExcluded(QWidget *widget) const;
    bool canResize() const;
    void updateCursor(const QPoint &pos);
    void restoreCursor(const QPoint &pos);
    bool onPress(const QPoint &pos, const QPointF &globalPos);
    void followDrag(const QPointF &globalPos);

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    QMargins m_margins;
    int m_titleBarHeight = 0;
    QList<QPointer<QWidget>> m_excluded;
    QPointer<QWidget> m_titleBar;
    bool m_cursorSet = false;
    // A move or resize the helper carries out itself.
    Area m_dragArea = Area::Client;
    QPointF m_dragStart;
    QRect m_dragGeometry;
};
