#pragma once
// A painted picture carousel: one current item among a list, laid out as three cards, a single
// picture or a strip; bar indicators at the bottom, round arrows at the sides, automatic advance
// on a timer that pauses while hovered. Owners set the public fields before showing it and hand
// it ready pictures: setItems with pixmaps, or setItemPicture later (for instance from a
// picture-cache callback that holds a QPointer to the carousel). GUI thread only.

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

class QPainter;

struct BannerItem
{
    QPixmap pixmap;   // drawn scaled (aspect ratio ignored) into rect
    QString text;     // kept for the owner, not drawn
    QVariant data;    // handed back with every signal about the item
    QRect rect;       // where the item was last laid out; empty when it is not shown
};

class QtCarousel : public QWidget
{
    Q_OBJECT
public:
    enum Arrangement { ThreeCards = 0, Single = 1, Strip = 2 };
    enum ArrowMode { ArrowsAlways = 0, ArrowsOnHover = 1, ArrowsNever = 2 };

    explicit QtCarousel(QWidget *parent = nullptr);
    ~QtCarousel() override;

    QList<BannerItem> items;
    QTimer timer;             // single shot; drives the automatic advance
    QSize itemSize{-1, -1};   // strip: size of one item; unset (-1) spreads like the three cards
    int maxVisible = -1;      // strip: at most this many items; -1 no limit
    int currentIndex = -1;    // -1: none
    int indicatorTrigger = 0; // 0: hovering an indicator selects its item
    bool autoplay = true;
    int interval = 5000;      // ms between automatic advances
    int indicatorInside = 1;  // 0 reserves a 16-pixel strip at the bottom for the indicators
    int arrowMode = ArrowsOnHover;
    int arrowsInside = 1;     // 0 reserves 64 pixels at each side for the arrows
    int arrangement = ThreeCards;
    int spacing = 16;
    int radius = 0;           // corner radius of the pictures; 0 square
    bool loop = true;         // the automatic advance wraps from the last item to the first
    bool pauseOnHover = true;
    float shade = 1.0f;       // not 1: items other than the current covered with black at this opacity
    Qt::Alignment alignment = Qt::AlignJustify;
    QColor indicatorColor = Qt::white;

    // The picture of item index from a ready pixmap, or from a local file (a path the picture
    // cache delivered). False, and nothing changed, for an index outside the list or a picture
    // that cannot be read.
    bool setItemPicture(int index, const QPixmap &picture);
    bool setItemPicture(int index, const QString &localPath);

    // Geometry, in widget coordinates (also used by the painting and the hit tests).
    QRect contentRect() const;
    QRect leftArrowRect() const;
    QRect rightArrowRect() const;
    QRect indicatorRect(int index) const;

    // The arrows' and keys' steps. previous() with nothing current selects the last item.
    void previous();
    void next();

public slots:
    // Copies the items and makes the first one current 10 ms later.
    void setItems(const QList<BannerItem> &list);
    // Stops the timer and removes every item.
    void clear();

signals:
    void clicked(int index, const QVariant &v);
    void changed(int index, const QVariant &v);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private slots:
    void onTimeout();

private:
    bool hasCurrent() const;
    // A current index outside the list (items replaced or the field set by hand) means none.
    void dropStaleIndex();
    void select(int index);
    void restartTimer();
    // Lays the items out around the current one; returns them in drawing order.
    QList<int> layoutItems();
    void drawArrow(QPainter &p, const QRect &circle, bool pointsLeft) const;
    static bool inCircle(const QRect &circle, QPoint pos);

    bool hovered_ = false;
    QPoint cursor_{-1, -1};
    int hoveredArrow_ = 0; // -1 left, 1 right, 0 none
};
