// The red-dot button, the cover label, the star rating, the sideways list and the marquee label.
#include "ui/widgets/qtfclabel.h"
#include "ui/widgets/qtlistwidget2.h"
#include "ui/widgets/qtmarqueelabel.h"
#include "ui/widgets/qtstarrating.h"
#include "ui/widgets/qttoolbuttonreddot.h"

#include "paint.h"

#include <QCoreApplication>
#include <QResource>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

using lmtest::countNear;
using lmtest::isTransparent;
using lmtest::paintOf;

namespace {

// The whole pixmap is filled, so any pixel sampled inside it has exactly this colour.
QPixmap solid(const QColor &colour, QSize size)
{
    QPixmap p(size);
    p.fill(colour);
    return p;
}

// Collects Qt's warnings while it exists.
class QtWarnings
{
public:
    // Installs the collector and keeps the previous handler, which the destructor puts back. seen
    // is static and never cleared, so it gathers text from every instance; handle ignores the
    // message type and context.
    QtWarnings() { previous = qInstallMessageHandler(&QtWarnings::handle); }
    ~QtWarnings() { qInstallMessageHandler(previous); }
    static inline QStringList seen;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text) { seen << text; }
    QtMessageHandler previous;
};

} // namespace

// Right alignment puts x at width - margin - badge, so 40 - 2 - 12 = 26; bottom puts y at 30 - 3 -
// 10 = 17. Centring ignores the margin: (50 - 20) / 2 = 15 and (30 - 10) / 2 = 10. A badge size
// with either side negative is dropped, and the size then comes from the height: 28 gives 12, 56
// gives 24, and 9 gives 3.
TEST(QtToolButtonRedDot, BadgePlacement)
{
    const struct {
        const char *name;
        QSize button;
        QSize badge;
        Qt::Alignment alignment;
        int margin;
        QRect expected;
    } cases[] = {
        {"default on a 28-pixel button", {40, 28}, {-1, -1}, Qt::AlignRight | Qt::AlignTop, 2, {26, 2, 12, 12}},
        {"one part unset: both from the height", {40, 28}, {20, -1}, Qt::AlignRight | Qt::AlignTop, 2, {26, 2, 12, 12}},
        {"bottom left", {50, 30}, {20, 10}, Qt::AlignLeft | Qt::AlignBottom, 3, {3, 17, 20, 10}},
        {"centred", {50, 30}, {20, 10}, Qt::AlignCenter, 3, {15, 10, 20, 10}},
        {"under 10 pixels", {20, 9}, {-1, -1}, Qt::AlignRight | Qt::AlignTop, 2, {15, 2, 3, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QtToolButtonRedDot b;
        b.resize(c.button);
        b.badgeSize = c.badge;
        b.alignment = c.alignment;
        b.margin = c.margin;
        EXPECT_EQ(b.badgeRect(), c.expected);
    }
}

TEST(QtToolButtonRedDot, BadgeShowsTheCount)
{
    QtToolButtonRedDot b;
    b.resize(56, 56); // a 24-pixel badge at (30, 2)
    const QRect badge = b.badgeRect();
    ASSERT_EQ(badge, QRect(30, 2, 24, 24));

    // A zero or negative count paints no badge at all.
    for (int count : {0, -3}) {
        b.count = count;
        EXPECT_EQ(countNear(paintOf(b), badge, Qt::red), 0) << count;
    }

    b.count = 3;
    QImage image = paintOf(b);
    // The badge's 24 by 24 area holds 576 pixels; over 150 must be the fill colour and more than 5
    // the digit's colour.
    EXPECT_GT(countNear(image, badge, Qt::red), 150);
    EXPECT_GT(countNear(image, badge, Qt::white), 5) << "the digit";

    // Both colours are read at paint time, so the next paint uses them and no red remains.
    b.numberColor = QColor(0, 0, 255);
    b.badgeColor = QColor(0, 160, 0);
    image = paintOf(b);
    EXPECT_EQ(countNear(image, badge, Qt::red), 0);
    EXPECT_GT(countNear(image, badge, QColor(0, 160, 0)), 150);
    EXPECT_GT(countNear(image, badge, QColor(0, 0, 255)), 5);
}

TEST(QtToolButtonRedDot, TinyButtonKeepsAUsableFont)
{
    QtWarnings warnings;
    // Heights of 9, 5 and 1 each paint a count; the font size taken from such a small badge must
    // stay positive, or Qt warns while the collector is installed.
    for (int height : {9, 5, 1}) {
        QtToolButtonRedDot b;
        b.resize(20, height);
        b.count = 3;
        paintOf(b);
    }
    EXPECT_FALSE(QtWarnings::seen.join('\n').contains("Pixel size <= 0")) << QtWarnings::seen.join('\n').toStdString();
}

TEST(QtFcLabel, EmptyLabelPaintsNothing)
{
    // With no cover and no background, the label paints nothing.
    QtFcLabel label;
    label.resize(60, 40);
    const QImage image = paintOf(label);
    EXPECT_EQ(countNear(image, image.rect(), Qt::black, 255), 0);
}

TEST(QtFcLabel, CoverFillsWithRoundedTopCorners)
{
    QtFcLabel label;
    label.resize(100, 100);
    // The 200 by 100 cover is cropped to the label's square, and the scaled result is kept in
    // cachedCover at 100 by 100.
    label.cover = solid(Qt::blue, QSize(200, 100)); // cropped to the label's square
    QImage image = paintOf(label);
    EXPECT_TRUE(isTransparent(image, 0, 0));
    EXPECT_TRUE(isTransparent(image, 99, 0));
    EXPECT_EQ(image.pixelColor(0, 99), QColor(Qt::blue)) << "bottom corners stay square";
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::blue));
    EXPECT_EQ(label.cachedCover.size(), QSize(100, 100));

    // allCorners rounds the bottom corners as well, so the bottom-left pixel turns transparent.
    label.allCorners = true;
    image = paintOf(label);
    EXPECT_TRUE(isTransparent(image, 0, 99));

    SCOPED_TRACE("a new cover shows once the owner clears the cached one");
    label.cover = solid(Qt::red, QSize(100, 100));
    // Paints reuse cachedCover while it is set, so the new red cover appears only after it is
    // reset to a null pixmap.
    EXPECT_EQ(paintOf(label).pixelColor(50, 50), QColor(Qt::blue));
    label.cachedCover = QPixmap();
    EXPECT_EQ(paintOf(label).pixelColor(50, 50), QColor(Qt::red));
}

TEST(QtFcLabel, FixedCoverSizeIsCentredOverTheBackground)
{
    QtFcLabel label;
    // The 40 by 40 cover is centred in 100 by 80 at (30, 20). So (50, 40) lies inside it, (25, 40)
    // lies left of it and (50, 15) lies above it, both over the green background. (30, 20) is the
    // cover's own top-left corner pixel.
    label.resize(100, 80);
    label.background = solid(Qt::green, QSize(10, 10));
    label.cover = solid(Qt::red, QSize(50, 50));
    label.coverSize = QSize(40, 40);
    const QImage image = paintOf(label);
    EXPECT_EQ(image.pixelColor(50, 40), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(25, 40), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(50, 15), QColor(Qt::green));
    EXPECT_NE(image.pixelColor(30, 20), QColor(Qt::red)) << "the cover's own corners are round";
}

TEST(QtFcLabel, TagChipsSitAtTheBottomLeft)
{
    QtFcLabel label;
    label.resize(200, 100);
    label.tags = {"HOT", " NEW "};
    // Chips use a 12-pixel font and are measured from the trimmed text. Each is text width plus 8
    // wide and line height plus 4 high. The first starts at x 2 with its bottom 4 pixels above the
    // label's bottom, and each next chip starts 2 pixels after the previous one's right edge.
    const QList<QRect> chips = label.tagRects();
    ASSERT_EQ(chips.size(), 2);
    QFont f = label.font();
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    EXPECT_EQ(chips[0], QRect(2, 100 - 4 - (fm.height() + 4), fm.horizontalAdvance("HOT") + 8, fm.height() + 4));
    EXPECT_EQ(chips[1].x(), chips[0].right() + 1 + 2);
    EXPECT_EQ(chips[1].width(), fm.horizontalAdvance("NEW") + 8) << "measured without the spaces";
    const QImage image = paintOf(label);
    // The chip fill must cover over a third of the chip's area, with a few white text pixels on
    // it, while the empty area above stays transparent.
    EXPECT_GT(countNear(image, chips[0], QColor("#1C94F0"), 30), chips[0].width() * chips[0].height() / 3);
    EXPECT_GT(countNear(image, chips[0], Qt::white), 3);
    EXPECT_TRUE(isTransparent(image, 100, 10));
}

TEST(QtStarRating, DrawsCountStars)
{
    // The star image comes from the theme resource, so the bundle is registered first and
    // unregistered at the end.
    ASSERT_TRUE(QResource::registerResource(LM_BINARY_DIR "/bin/theme/lm_night.rcc"));
    QtStarRating stars;
    EXPECT_EQ(stars.sizeHint(), QSize(80, 16));
    stars.resize(stars.sizeHint());
    // A count of -1 or 0 paints no stars.
    for (int count : {-1, 0}) {
        stars.count = count;
        const QImage image = paintOf(stars);
        EXPECT_EQ(countNear(image, image.rect(), Qt::black, 255), 0) << count;
    }
    stars.count = 5;
    EXPECT_EQ(stars.starRect(0), QRect(0, 2, 12, 12));
    // Stars are 12 wide and 16 apart: star 4 starts at 4 * 16 = 64 and ends at 75. Columns 13 and
    // 14 fall in the first gap, and 77 to 79 fall after the last star.
    EXPECT_EQ(stars.starRect(4).right(), 75);
    const QImage image = paintOf(stars);
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(countNear(image, stars.starRect(i), QColor("#F7BA2A")), 20) << i;
    EXPECT_EQ(countNear(image, QRect(77, 0, 3, 16), Qt::black, 255), 0);
    EXPECT_EQ(countNear(image, QRect(13, 0, 2, 16), Qt::black, 255), 0) << "gaps between stars";
    QResource::unregisterResource(LM_BINARY_DIR "/bin/theme/lm_night.rcc");
}

TEST(QtListWidget2, WheelScrollsSideways)
{
    // With horizontalWheel set, an ordinary vertical wheel step moves the horizontal bar and
    // leaves the vertical one; without it the vertical bar moves. The event is accepted in both
    // cases.
    for (bool sideways : {true, false}) {
        SCOPED_TRACE(sideways);
        QtListWidget2 list;
        list.horizontalWheel = sideways;
        list.resize(200, 80);
        for (int i = 0; i < 50; ++i) // long rows and many of them: both scroll bars have a range
            list.addItem(QString("game %1 ").arg(i).repeated(10));
        list.show();
        // Processing events lets the shown list lay out its rows, so both scroll bars get a range
        // before the wheel is sent.
        QCoreApplication::processEvents();
        ASSERT_GT(list.horizontalScrollBar()->maximum(), 0);
        ASSERT_GT(list.verticalScrollBar()->maximum(), 0);
        const QPointF at(100, 40);
        QWheelEvent wheel(at, list.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list.viewport(), &wheel);
        EXPECT_EQ(list.horizontalScrollBar()->value() > 0, sideways);
        EXPECT_EQ(list.verticalScrollBar()->value() > 0, !sideways);
        EXPECT_TRUE(wheel.isAccepted());
    }
}

TEST(QtMarqueeLabel, RollsOnlyPlainTextWiderThanTheLabel)
{
    const QString longText(60, QChar('W'));
    {
        SCOPED_TRACE("fits");
        QtMarqueeLabel l;
        l.resize(400, 20);
        // Text that fits, rich text and a pixmap each leave startRoll without a timer, so timerId
        // stays -1.
        l.setText("short");
        l.startRoll();
        EXPECT_EQ(l.timerId, -1);
        EXPECT_FALSE(l.rolling);
    }
    {
        SCOPED_TRACE("rich text");
        QtMarqueeLabel l;
        l.resize(40, 20);
        l.setText("<b>" + longText + "</b>");
        l.startRoll();
        EXPECT_EQ(l.timerId, -1);
    }
    {
        SCOPED_TRACE("pixmap");
        QtMarqueeLabel l;
        l.resize(40, 20);
        l.setPixmap(solid(Qt::red, QSize(100, 10)));
        l.startRoll();
        EXPECT_EQ(l.timerId, -1);
    }
    QtMarqueeLabel l;
    l.resize(40, 20);
    l.setText(longText);
    l.setSpeed(45);
    l.startRoll();
    ASSERT_NE(l.timerId, -1);
    EXPECT_TRUE(l.rolling);
    EXPECT_EQ(l.gap, " ");
    // textWidth is the full text's advance in the label's font, and gapWidth is the width of the "
    // " gap drawn between repeats.
    EXPECT_EQ(l.textWidth, l.fontMetrics().horizontalAdvance(longText));

    l.show();
    // A timer event with the roll's id is one step, which advances the offset by 1 pixel.
    QTimerEvent tick(l.timerId);
    QCoreApplication::sendEvent(&l, &tick);
    EXPECT_EQ(l.offset, 1);
    // From this offset the next tick lands at minus the 40-pixel label width plus one step, so the
    // text re-enters from the right.
    l.offset = l.gapWidth + l.textWidth - 20; // the text has scrolled out to the left
    QCoreApplication::sendEvent(&l, &tick);
    EXPECT_EQ(l.offset, 1 - 40) << "comes back in from the right edge";

    // The resize is handled during event processing; once the text fits, the roll stops and the
    // timer is released.
    l.resize(4000, 20);
    QCoreApplication::processEvents();
    EXPECT_FALSE(l.rolling) << "a resize that makes it fit stops it";
    EXPECT_EQ(l.timerId, -1);

    l.resize(40, 20);
    l.startRoll();
    ASSERT_NE(l.timerId, -1);
    l.stopRoll();
    EXPECT_EQ(l.timerId, -1);
    EXPECT_FALSE(l.rolling);
}
