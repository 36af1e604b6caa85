/*
 * Tests QtCarousel: index steps by timer, previous and next; when the rotation timer runs; how
 * setItems and clear reset the index; the item rectangles each arrangement produces; arrow and
 * indicator geometry; release and hover handling; painting; and the picture setters. Items are
 * solid pixmaps whose data is 100 + index, so the second argument of a changed or clicked signal
 * identifies the item. Item rectangles are only filled in by painting, so tests that read them or
 * hit items call paintOf first. The helpers send synthetic mouse events straight to the widget.
 */
#include "ui/widgets/qtcarousel.h"

#include "eventwait.h"
#include "paint.h"
#include "tempenv.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using lmtest::countNear;
using lmtest::paintOf;

namespace {

QPixmap solid(const QColor &colour, QSize size = QSize(40, 30))
{
    QPixmap p(size);
    p.fill(colour);
    return p;
}

QList<BannerItem> makeItems(int count)
{
    // Colours repeat every six items. Item 0 is red and item 2 blue, which the paint test relies
    // on.
    static const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    QList<BannerItem> out;
    for (int i = 0; i < count; ++i)
        out.append({solid(colours[i % 6]), QString("item %1").arg(i), QVariant(100 + i), {}});
    return out;
}

void advance(QtCarousel &c)
{
    // Calls the slot the timer drives by name, through the meta-object system, so a test need not
    // wait for the timer.
    QMetaObject::invokeMethod(&c, "onTimeout");
}

QList<int> changes(const QSignalSpy &spy)
{
    // Collects each signal's first argument, the index.
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).toInt());
    return out;
}

void release(QtCarousel &c, QPoint pos, bool *accepted = nullptr)
{
    // The left button caused the release and no buttons remain held. When asked, accepted reports
    // whether the widget accepted the event; the arrow checks expect it to stay unaccepted.
    QMouseEvent e(QEvent::MouseButtonRelease, pos, c.mapToGlobal(pos), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&c, &e);
    if (accepted)
        *accepted = e.isAccepted();
}

void move(QtCarousel &c, QPoint pos)
{
    // A move with no button held, as hovering sends.
    QMouseEvent e(QEvent::MouseMove, pos, c.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&c, &e);
}

} // namespace

TEST(QtCarousel, IndexSteps)
{
    enum Op { Timeout, Prev, Next };
    // With loop on, stepping wraps at both ends. With loop off, a timeout past the last item
    // leaves nothing current and emits nothing. An index of −1 or outside 0..count−1 counts as
    // nothing current: timeout and next go to 0, previous goes to the last. Without items nothing
    // changes. A single item is reselected and announced again.
    const struct {
        const char *name;
        int count, current;
        Op op;
        bool loop;
        int expected;
        bool emits;
    } cases[] = {
        {"first advance", 3, -1, Timeout, true, 0, true},
        {"advance", 3, 0, Timeout, true, 1, true},
        {"advance wraps", 3, 2, Timeout, true, 0, true},
        {"no loop: after the last nothing is current", 3, 2, Timeout, false, -1, false},
        {"no loop: the first advance still selects", 3, -1, Timeout, false, 0, true},
        {"advance without items", 0, -1, Timeout, true, -1, false},
        {"previous", 3, 1, Prev, true, 0, true},
        {"previous from the first", 3, 0, Prev, true, 2, true},
        {"previous with nothing current selects the last", 3, -1, Prev, true, 2, true},
        {"previous without items", 0, -1, Prev, true, -1, false},
        {"next", 3, 0, Next, true, 1, true},
        {"next from the last", 3, 2, Next, true, 0, true},
        {"next with nothing current", 3, -1, Next, true, 0, true},
        {"next without items", 0, -1, Next, true, -1, false},
        {"single item: next reselects it", 1, 0, Next, true, 0, true},
        {"single item: previous reselects it", 1, 0, Prev, true, 0, true},
        {"stale index: previous", 3, 7, Prev, true, 2, true},
        {"stale index: next", 3, 7, Next, true, 0, true},
        {"stale index: advance", 3, 7, Timeout, true, 0, true},
        {"negative index: advance", 3, -5, Timeout, true, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QtCarousel carousel;
        carousel.items = makeItems(c.count);
        carousel.currentIndex = c.current;
        carousel.loop = c.loop;
        QSignalSpy spy(&carousel, &QtCarousel::changed);
        switch (c.op) {
        case Timeout: advance(carousel); break;
        case Prev: carousel.previous(); break;
        case Next: carousel.next(); break;
        }
        EXPECT_EQ(carousel.currentIndex, c.expected);
        ASSERT_EQ(spy.size(), c.emits ? 1 : 0);
        if (c.emits) {
            EXPECT_EQ(spy.at(0).at(0).toInt(), c.expected);
            // The second argument is the item's data, 100 + index.
            EXPECT_EQ(spy.at(0).at(1).toInt(), 100 + c.expected);
        }
    }
}

TEST(QtCarousel, TimerFollowsAutoplayAndItemCount)
{
    QtCarousel c;
    // The long interval keeps the timer from firing during the test.
    c.interval = 60000;
    c.items = makeItems(2);
    // After a step the timer runs only with autoplay on and more than one item, with interval as
    // its period.
    c.next();
    EXPECT_TRUE(c.timer.isActive());
    EXPECT_EQ(c.timer.interval(), 60000);

    c.timer.stop();
    c.items = makeItems(1);
    c.next();
    EXPECT_FALSE(c.timer.isActive()) << "one item does not rotate";

    c.items = makeItems(3);
    c.autoplay = false;
    c.next();
    EXPECT_FALSE(c.timer.isActive());
}

TEST(QtCarousel, SetItemsSelectsTheFirstAndDropsAStaleIndex)
{
    QtCarousel c;
    c.items = makeItems(5);
    c.currentIndex = 4;
    QSignalSpy spy(&c, &QtCarousel::changed);
    // An index outside the new list is dropped at once. The first item is selected later, from the
    // event loop, so the test waits for changed.
    c.setItems(makeItems(2));
    EXPECT_EQ(c.currentIndex, -1) << "index 4 is outside the new list";
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(c.currentIndex, 0);

    // clear empties the list, resets the index to −1 and stops the timer.
    c.clear();
    EXPECT_TRUE(c.items.isEmpty());
    EXPECT_EQ(c.currentIndex, -1);
    EXPECT_FALSE(c.timer.isActive());
}

TEST(QtCarousel, Layouts)
{
    const auto rectsOf = [](QtCarousel &c) {
        // Items that are not shown get an empty QRect.
        paintOf(c); // lays the items out
        QList<QRect> out;
        for (const BannerItem &item : c.items)
            out.append(item.rect);
        return out;
    };

    {
        SCOPED_TRACE("three cards");
        QtCarousel c;
        c.resize(400, 200);
        c.items = makeItems(4);
        c.currentIndex = 0;
        // The current card is centred at full height, 400 / 2 = 200 wide. Its neighbours sit half
        // behind it, 16 shorter at top and bottom (168 tall). With index 0 the previous card wraps
        // to item 3, and item 2 is hidden.
        EXPECT_EQ(rectsOf(c), (QList<QRect>{QRect(100, 0, 200, 200), QRect(200, 16, 200, 168), QRect(),
                                            QRect(0, 16, 200, 168)}));
    }
    {
        SCOPED_TRACE("three cards need three items");
        QtCarousel c;
        c.resize(400, 200);
        c.items = makeItems(2);
        c.currentIndex = 1;
        // With fewer than three items nothing is laid out.
        EXPECT_EQ(rectsOf(c), (QList<QRect>{QRect(), QRect()}));
    }
    {
        SCOPED_TRACE("single, with room for arrows and indicators");
        QtCarousel c;
        c.resize(400, 200);
        c.arrangement = QtCarousel::Single;
        c.arrowsInside = 0;
        c.indicatorInside = 0;
        c.items = makeItems(3);
        c.currentIndex = 2;
        // With arrows and indicators outside, the content loses 64 on each side (400 − 128 = 272)
        // and 16 at the bottom (200 − 184).
        EXPECT_EQ(c.contentRect(), QRect(64, 0, 272, 184));
        EXPECT_EQ(rectsOf(c), (QList<QRect>{QRect(), QRect(), QRect(64, 0, 272, 184)}));
    }
    {
        SCOPED_TRACE("strip as the game information dialog sets it");
        QtCarousel c;
        c.resize(700, 136);
        c.arrangement = QtCarousel::Strip;
        c.itemSize = QSize(180, 120);
        c.maxVisible = 3;
        c.alignment = Qt::AlignCenter;
        c.arrowMode = QtCarousel::ArrowsAlways;
        c.arrowsInside = 0;
        c.indicatorInside = 0;
        c.items = makeItems(5);
        c.currentIndex = 0;
        // The current item is centred at (700 − 180) / 2 = 260. Next comes 260 + 180 + 16 = 456,
        // and item 4 wraps to 260 − 196 = 64, the content's left edge. Items 2 and 3 fall outside
        // the three visible.
        EXPECT_EQ(rectsOf(c), (QList<QRect>{QRect(260, 0, 180, 120), QRect(456, 0, 180, 120), QRect(), QRect(),
                                            QRect(64, 0, 180, 120)}));
    }
    {
        SCOPED_TRACE("justified strip spreads items that all fit");
        QtCarousel c;
        c.resize(500, 150);
        c.arrangement = QtCarousel::Strip;
        c.itemSize = QSize(100, 100);
        c.items = makeItems(3);
        c.currentIndex = 1;
        // Three 100-wide items in 500 leave 200 for two gaps, so the gaps grow to 100. The stored
        // spacing keeps its default of 16.
        EXPECT_EQ(rectsOf(c), (QList<QRect>{QRect(0, 0, 100, 100), QRect(200, 0, 100, 100), QRect(400, 0, 100, 100)}));
        EXPECT_EQ(c.spacing, 16) << "the spread spacing is not stored";
    }
    {
        SCOPED_TRACE("strip without an item size");
        QtCarousel c;
        c.resize(400, 200);
        c.arrangement = QtCarousel::Strip;
        c.items = makeItems(3);
        c.currentIndex = 0;
        // Without an item size each item is a square as tall as the content, 200, centred at 100.
        // The neighbours are at 100 + 216 = 316 and 100 − 216 = −116, partly off the edges.
        EXPECT_EQ(rectsOf(c), (QList<QRect>{QRect(100, 0, 200, 200), QRect(316, 0, 200, 200), QRect(-116, 0, 200, 200)}));
    }
}

TEST(QtCarousel, Geometry)
{
    QtCarousel c;
    c.resize(400, 200);
    c.items = makeItems(3);
    // Arrows are 36-wide squares 18 from each side, centred at (200 − 36) / 2 = 82. Indicators are
    // 16 by 4 at y 190, 20 apart, with the row of three (56 wide) centred: 172, 192, 212.
    EXPECT_EQ(c.leftArrowRect(), QRect(18, 82, 36, 36));
    EXPECT_EQ(c.rightArrowRect(), QRect(346, 82, 36, 36));
    EXPECT_EQ(c.indicatorRect(0), QRect(172, 190, 16, 4));
    EXPECT_EQ(c.indicatorRect(2), QRect(212, 190, 16, 4));
    c.indicatorInside = 0;
    // With the indicators outside, the content is 184 tall, so (184 − 36) / 2 = 74.
    EXPECT_EQ(c.leftArrowRect().y(), 74) << "centred on the content above the indicator strip";
}

TEST(QtCarousel, ReleaseOnItemsAndArrows)
{
    QtCarousel c;
    c.resize(400, 200);
    c.items = makeItems(3);
    c.currentIndex = 0;
    paintOf(c);
    QSignalSpy clicks(&c, &QtCarousel::clicked);
    QSignalSpy changed(&c, &QtCarousel::changed);

    // The neighbours span y 16..184, so y 190 and y 8 hit only the current card. x 250 lies in the
    // current card (100..300) and in the next (200..400), which gives clicks 0, 0, 0, 1.
    release(c, QPoint(150, 190)); // below the shortened neighbours: the current card only
    release(c, QPoint(150, 8));   // above them
    release(c, QPoint(250, 100)); // where the current and the next card overlap: both, in index order
    EXPECT_EQ(changes(clicks), (QList<int>{0, 0, 0, 1}));
    EXPECT_EQ(clicks.at(3).at(1).toInt(), 101);

    clicks.clear();
    c.currentIndex = -1;
    release(c, QPoint(150, 100));
    EXPECT_TRUE(clicks.isEmpty()) << "nothing current, nothing laid out";

    c.currentIndex = 1;
    bool accepted = true;
    // Arrow releases step the index, emit changed rather than clicked, and leave the event
    // unaccepted.
    release(c, c.rightArrowRect().center(), &accepted);
    EXPECT_EQ(c.currentIndex, 2);
    EXPECT_FALSE(accepted);
    release(c, c.leftArrowRect().center(), &accepted);
    EXPECT_EQ(c.currentIndex, 1);
    EXPECT_EQ(changes(changed), (QList<int>{2, 1}));
    EXPECT_TRUE(clicks.isEmpty());

    SCOPED_TRACE("arrows off: the arrow area is part of the cards");
    // With arrows never shown, the left arrow's centre lies on the previous card, item 0 when item
    // 1 is current, so the release clicks that card instead of stepping.
    c.arrowMode = QtCarousel::ArrowsNever;
    paintOf(c);
    release(c, c.leftArrowRect().center());
    EXPECT_EQ(c.currentIndex, 1);
    EXPECT_EQ(changes(clicks), (QList<int>{0}));
}

// A slot may open a modal dialog (the game information) while the page deletes the carousel: a
// release over two cards gives no second signal then.
TEST(QtCarousel, NoSignalAfterASlotWhoseDialogDeletedTheCarousel)
{
    QPointer<QtCarousel> c = new QtCarousel;
    c->resize(400, 200);
    c->items = makeItems(3);
    c->currentIndex = 0;
    paintOf(*c);
    QList<int> clicked;
    // The slot queues deleteLater and spins events until the carousel is gone, so the release
    // handler returns into a deleted widget. The second overlapping card must then get no signal.
    QObject::connect(c, &QtCarousel::clicked, [&](int index, const QVariant &) {
        clicked << index;
        QMetaObject::invokeMethod(c, [&c] { c->deleteLater(); }, Qt::QueuedConnection);
        EXPECT_TRUE(lmtest::waitUntil([&] { return !c; }));
    });
    release(*c, QPoint(250, 100)); // where the current and the next card overlap
    EXPECT_FALSE(c);
    EXPECT_EQ(clicked, QList<int>{0});
}

TEST(QtCarousel, HoverSelectsByIndicatorAndPausesTheTimer)
{
    QtCarousel c;
    c.resize(400, 200);
    c.interval = 60000;
    c.items = makeItems(3);
    c.currentIndex = 0;
    QSignalSpy changed(&c, &QtCarousel::changed);
    // Hovering an indicator selects its item under the default trigger; with indicatorTrigger 1
    // hovering no longer selects.
    move(c, c.indicatorRect(2).center());
    EXPECT_EQ(c.currentIndex, 2);
    EXPECT_EQ(changes(changed), QList<int>{2});

    c.indicatorTrigger = 1;
    move(c, c.indicatorRect(1).center());
    EXPECT_EQ(c.currentIndex, 2);

    ASSERT_TRUE(c.timer.isActive());
    // Entering the widget stops the timer, so the carousel does not rotate under the cursor.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&c, &enter);
    EXPECT_FALSE(c.timer.isActive());

    SCOPED_TRACE("leaving restarts the timer, also for a single item");
    c.items = makeItems(1);
    c.currentIndex = 0;
    changed.clear();
    QEvent leave(QEvent::Leave);
    // Leaving restarts the timer with the set interval even for one item, and a timeout then
    // reselects that item.
    QCoreApplication::sendEvent(&c, &leave);
    EXPECT_TRUE(c.timer.isActive());
    EXPECT_EQ(c.timer.interval(), 60000);
    advance(c);
    EXPECT_EQ(changes(changed), QList<int>{0});
}

TEST(QtCarousel, PaintsPicturesShadeAndArrows)
{
    QtCarousel c;
    c.resize(400, 200);
    c.arrowMode = QtCarousel::ArrowsNever;
    {
        SCOPED_TRACE("no items: arrows whatever the mode");
        // With no items the arrows are painted even under ArrowsNever. A point 12 below the
        // arrow's centre lies inside its circle, while the middle of the top edge stays
        // transparent.
        const QImage empty = paintOf(c);
        const QPoint inCircle = c.leftArrowRect().center() + QPoint(0, 12);
        EXPECT_GT(qAlpha(empty.pixel(inCircle)), 0);
        EXPECT_EQ(qAlpha(empty.pixel(200, 20)), 0);
    }
    c.items = makeItems(3);
    c.currentIndex = 0;
    // Neighbours are darkened by shade. Item 2, pure blue, reads about 128 blue, while the current
    // card is drawn unchanged.
    c.shade = 0.5f;
    const QImage image = paintOf(c);
    EXPECT_EQ(image.pixelColor(200, 100), QColor(Qt::red)) << "the current card as it is";
    const QColor before = image.pixelColor(50, 100); // item 2, blue, shaded
    EXPECT_EQ(before.red(), 0);
    EXPECT_NEAR(before.blue(), 128, 2);
    EXPECT_EQ(image.pixelColor(c.leftArrowRect().center() + QPoint(0, 12)), before) << "no arrow over the card";
    // The current indicator is opaque white over more than 40 of its 64 pixels. The others are too
    // faint to match white at all.
    EXPECT_GT(countNear(image, c.indicatorRect(0), Qt::white, 0), 40);
    EXPECT_EQ(countNear(image, c.indicatorRect(1), Qt::white, 0), 0) << "others at 0.2 opacity";
}

TEST(QtCarousel, PictureSetterTakesPixmapsAndLocalFiles)
{
    QtCarousel c;
    c.items = makeItems(2);
    // Out-of-range indexes and a null pixmap are refused. A valid pixmap is stored at its own
    // size.
    EXPECT_FALSE(c.setItemPicture(2, solid(Qt::black)));
    EXPECT_FALSE(c.setItemPicture(-1, solid(Qt::black)));
    EXPECT_FALSE(c.setItemPicture(0, QPixmap()));
    EXPECT_TRUE(c.setItemPicture(0, solid(Qt::black, QSize(7, 7))));
    EXPECT_EQ(c.items[0].pixmap.size(), QSize(7, 7));

    const QString file = QString::fromStdString((lmtest::makeTempDir("pics") / "a.png").string());
    ASSERT_TRUE(solid(Qt::darkGreen, QSize(9, 5)).save(file));
    // A readable file is loaded at its own size. A missing file returns false and keeps the
    // previous picture.
    EXPECT_TRUE(c.setItemPicture(1, file));
    EXPECT_EQ(c.items[1].pixmap.size(), QSize(9, 5));
    EXPECT_FALSE(c.setItemPicture(1, file + ".missing"));
    EXPECT_EQ(c.items[1].pixmap.size(), QSize(9, 5)) << "a picture that cannot be read keeps the old one";
}
