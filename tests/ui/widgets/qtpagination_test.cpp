/*
 * Tests the pagination widget by writing its total, page size and current page straight into its
 * fields and calling updateButtons, then reading back the page-button labels, the checked button
 * and whether Previous and Next are enabled. The table covers all four layouts, from everything
 * fitting to the two gapped forms around the current page. Further tests check that a relayout
 * updates the button list and size hint and keeps Previous's text, that clicks emit
 * currentChanged, any prev/next signal, and changed in that order, and that hovering a "..." jump
 * button shows an arrow.
 */
#include "ui/widgets/qtpagination.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Joins the page buttons' texts with single spaces in their list order, so a whole layout compares
// as one string; no buttons gives "".
QString labels(const QtPagination &pager)
{
    QStringList out;
    for (QToolButton *b : pager.pageButtons())
        out << b->text();
    return out.join(' ');
}

// Concatenates the text of every checked button, so no checked button gives "", as when the
// current page lies beyond the last page.
QString checkedLabel(const QtPagination &pager)
{
    QString out;
    for (QToolButton *b : pager.pageButtons()) {
        if (b->isChecked())
            out += b->text();
    }
    return out;
}

// The index counts page buttons only; Previous and Next are not in pageButtons().
QToolButton *buttonAt(const QtPagination &pager, int index)
{
    return pager.pageButtons().at(index);
}

// All three fields are written before updateButtons, which lays out from them; pageSize defaults
// to 10.
void setUp(QtPagination &pager, int total, int current, int pageSize = 10)
{
    pager.total = total;
    pager.pageSize = pageSize;
    pager.currentPage = current;
    pager.updateButtons();
}

} // namespace

// Pages are total over page size rounded up, so 41 at 40 a page gives 2, and a page size of 0
// gives none. With 20 pages, current pages 3 and 4 give mode 2, 5 to 16 give mode 3, and 17 to 20
// give mode 4. Page 25 also gives mode 4, with nothing checked and both arrows enabled.
TEST(QtPagination, LabelsForEachLayout)
{
    const struct {
        const char *name;
        int total, pageSize, current;
        int mode;
        const char *labels;
        const char *checked;
        bool prevEnabled, nextEnabled;
    } cases[] = {
        {"nothing", 0, 10, 1, 1, "", "", false, false},
        {"page size 0", 50, 0, 1, 1, "", "", false, false},
        {"one partial page", 3, 10, 1, 1, "1", "1", false, false},
        {"all fit", 50, 10, 2, 1, "1 2 3 4 5", "2", true, true},
        {"exactly the pager count", 70, 10, 7, 1, "1 2 3 4 5 6 7", "7", true, false},
        {"rounds up", 41, 40, 1, 1, "1 2", "1", false, true},
        {"start", 200, 10, 3, 2, "1 2 3 4 5 6 ... 20", "3", true, true},
        {"last of start", 200, 10, 4, 2, "1 2 3 4 5 6 ... 20", "4", true, true},
        {"eight pages: the gap is one page", 80, 10, 4, 2, "1 2 3 4 5 6 ... 8", "4", true, true},
        {"first of middle", 200, 10, 5, 3, "1 ... 3 4 5 6 7 ... 20", "5", true, true},
        {"middle", 200, 10, 10, 3, "1 ... 8 9 10 11 12 ... 20", "10", true, true},
        {"last of middle", 200, 10, 16, 3, "1 ... 14 15 16 17 18 ... 20", "16", true, true},
        {"first of end", 200, 10, 17, 4, "1 ... 15 16 17 18 19 20", "17", true, true},
        {"end", 200, 10, 20, 4, "1 ... 15 16 17 18 19 20", "20", true, false},
        {"beyond the last page", 200, 10, 25, 4, "1 ... 15 16 17 18 19 20", "", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QtPagination pager;
        setUp(pager, c.total, c.current, c.pageSize);
        EXPECT_EQ(pager.pagerMode(), c.mode);
        EXPECT_EQ(labels(pager), c.labels);
        EXPECT_EQ(checkedLabel(pager), c.checked);
        EXPECT_EQ(pager.prevButton()->isEnabled(), c.prevEnabled);
        EXPECT_EQ(pager.nextButton()->isEnabled(), c.nextEnabled);
        // Previous stays visible, and the widget stays shown, even when there are no pages at all.
        EXPECT_TRUE(pager.prevButton()->isVisibleTo(&pager));
        EXPECT_FALSE(pager.isHidden());
        for (QToolButton *b : pager.pageButtons()) {
            // Every "..." button carries a nonzero big-step property, and a number button carries
            // none, which toInt reads as 0.
            const int step = b->property(QtPagination::kBigStepProperty).toInt();
            EXPECT_EQ(step != 0, b->text() == "...") << b->text().toStdString();
        }
    }
}

// Page 10 of 20 lays out as "1 ... 8 9 10 11 12 ... 20", nine buttons. The width hint is 36 per
// button less 4, here 324 - 4 = 320, and the height is 32.
TEST(QtPagination, RelayoutReusesAndDropsButtons)
{
    QtPagination pager;
    setUp(pager, 200, 10);
    ASSERT_EQ(pager.pageButtons().size(), 9);
    EXPECT_EQ(pager.sizeHint(), QSize(36 * 9 - 4, 32));
    setUp(pager, 30, 1);
    EXPECT_EQ(labels(pager), "1 2 3");
    EXPECT_EQ(pager.sizeHint(), QSize(36 * 3 - 4, 32));
    // The new prevText is applied by the next updateButtons, not at assignment.
    pager.prevText = "prev";
    setUp(pager, 200, 1);
    EXPECT_EQ(labels(pager), "1 2 3 4 5 6 ... 20");
    EXPECT_EQ(pager.prevButton()->text(), "prev");
}

// In "1 ... 8 9 10 11 12 ... 20", index 1 jumps left 5 pages (10 to 5) and index 7 right 5 (10 to
// 15). From 16, 16 + 5 = 21 is clamped to 20; from 5, 5 - 5 = 0 is clamped to 1. In "1 2 3 4 5 6
// ... 8" at page 4, index 6 gives 4 + 5 = 9, clamped to 8.
TEST(QtPagination, PageAndJumpClicks)
{
    const struct {
        const char *name;
        int total, current;
        int button; // index among the page buttons
        int expected;
    } cases[] = {
        {"a number", 200, 10, 4, 10},
        {"the current page again", 200, 10, 4, 10},
        {"gap of one page jumps to the last", 80, 4, 6, 8},
        {"left jump", 200, 10, 1, 5},
        {"right jump", 200, 10, 7, 15},
        {"right jump stops at the last page", 200, 16, 7, 20},
        {"left jump stops at page 1", 200, 5, 1, 1},
        {"the last page (the layout shrinks under the click)", 200, 10, 8, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QtPagination pager;
        pager.show();
        setUp(pager, c.total, c.current);
        QList<std::pair<QString, int>> seen;
        QObject::connect(&pager, &QtPagination::currentChanged, [&](int p) { seen.append({"current", p}); });
        QObject::connect(&pager, &QtPagination::changed, [&](int p) { seen.append({"changed", p}); });
        QTest::mouseClick(buttonAt(pager, c.button), Qt::LeftButton);
        EXPECT_EQ(pager.currentPage, c.expected);
        // Clicking even the current page emits currentChanged and then changed, once each, with
        // the new page.
        const QList<std::pair<QString, int>> want{{"current", c.expected}, {"changed", c.expected}};
        EXPECT_EQ(seen, want);
        EXPECT_EQ(checkedLabel(pager), QString::number(c.expected));
    }
}

// 30 items at 10 a page is three pages, starting on page 2.
TEST(QtPagination, PreviousAndNextSignalOrder)
{
    QtPagination pager;
    pager.show();
    setUp(pager, 30, 2);
    QStringList seen;
    QObject::connect(&pager, &QtPagination::currentChanged, [&](int p) { seen << QString("current %1").arg(p); });
    QObject::connect(&pager, &QtPagination::prevClicked, [&](int p) { seen << QString("prev %1").arg(p); });
    QObject::connect(&pager, &QtPagination::nextClicked, [&](int p) { seen << QString("next %1").arg(p); });
    QObject::connect(&pager, &QtPagination::changed, [&](int p) { seen << QString("changed %1").arg(p); });
    QTest::mouseClick(pager.nextButton(), Qt::LeftButton);
    // Next moves to the last page, so it disables itself; two Previous clicks then reach page 1
    // and disable Previous.
    EXPECT_EQ(seen, QStringList({"current 3", "next 3", "changed 3"}));
    EXPECT_FALSE(pager.nextButton()->isEnabled());
    seen.clear();
    QTest::mouseClick(pager.prevButton(), Qt::LeftButton);
    QTest::mouseClick(pager.prevButton(), Qt::LeftButton);
    EXPECT_EQ(seen, QStringList({"current 2", "prev 2", "changed 2", "current 1", "prev 1", "changed 1"}));
    EXPECT_FALSE(pager.prevButton()->isEnabled());
    EXPECT_EQ(checkedLabel(pager), "1");
}

// The 80 extra pixels of width are added before the first layout. Mouse moves are sent to the
// pager itself, not to a button, so the pager works out which jump button lies under the point. In
// the middle layout the jump buttons are at indices 1 and 7.
TEST(QtPagination, JumpButtonsShowArrowsWhileHovered)
{
    QtPagination pager;
    pager.resize(pager.sizeHint() + QSize(80, 0));
    setUp(pager, 200, 10);
    pager.show();
    QToolButton *left = buttonAt(pager, 1);
    QToolButton *right = buttonAt(pager, 7);
    const auto moveTo = [&](QPoint pos) {
        QMouseEvent move(QEvent::MouseMove, pos, pager.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&pager, &move);
    };
    // Hovering one jump button shows its arrow and returns the other to "..."; a Leave event
    // restores both.
    moveTo(left->geometry().center());
    EXPECT_EQ(left->text(), "<<");
    EXPECT_EQ(right->text(), "...");
    moveTo(right->geometry().center());
    EXPECT_EQ(left->text(), "...");
    EXPECT_EQ(right->text(), ">>");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&pager, &leave);
    EXPECT_EQ(right->text(), "...");
}
