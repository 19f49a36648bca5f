/*
 * Drives the grid layout through its public calls and checks where cells, widgets and backgrounds
 * end up. A test creates a layout on a parent widget, adds widgets with properties that give each
 * one a column and row, then calls setGeometry() to turn those cells into rectangles. Most parents
 * are never shown, so the sizes come from resize() and the placing pass is run by hand. The static
 * widgets_in_cells map and current_cell pointer are shared by the tests, so the layout has to
 * clear its own entries when widgets or parents go away.
 */
#include "kiv/widgets/layout.h"
#include "kiv/base/exception.h"
#include "support/event_wait.h"
#include "support/screenshot.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

namespace p = kiv::qt::property;
using kiv::qt::layout;

// Searches with find() instead of operator[], so asking about an unknown widget adds no empty
// entry to the shared map. Callers that dereference the result rely on the widget having been
// added first.
kiv::qt::cell* cell_of(QWidget* w)
{
    const auto it = layout::widgets_in_cells.find(w);
    return it == layout::widgets_in_cells.end() ? nullptr : it->second;
}

struct placed {
    int column, row;
};

// The number is the length of a line before wrapping: columns per row with false, rows per column
// with true. With 2 and false, the fifth widget (index 4) lands in column 4 % 2 = 0 and row 4 / 2
// = 2. A length of 0 means no wrapping, so the flag alone decides whether the single line runs
// right or down.
TEST(Layout, PlacementOrderOfLines)
{
    struct cas {
        const char* what;
        int n;
        bool column_first;
        std::vector<placed> expected;
    };
    const cas cases[] = {
        {"one column", 1, false, {{0, 0}, {0, 1}, {0, 2}}},
        {"one row", 1, true, {{0, 0}, {1, 0}, {2, 0}}},
        {"never wraps", 0, false, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"never wraps, column first", 0, true, {{0, 0}, {0, 1}, {0, 2}}},
        {"two columns row by row", 2, false, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}},
        {"two rows column by column", 2, true, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        // The parent owns the heap-allocated layout and deletes it at the end of the iteration, so
        // the cases don't share cells.
        auto* grid = new layout(&parent, c.n, c.column_first);
        for (const placed& e : c.expected) {
            QWidget* w = grid->add(new QWidget);
            // This has to be an ASSERT, because the checks after it dereference the cell.
            ASSERT_NE(cell_of(w), nullptr);
            EXPECT_EQ(cell_of(w)->column, e.column);
            EXPECT_EQ(cell_of(w)->row, e.row);
            EXPECT_EQ(w->parentWidget(), &parent);
        }
    }
}

// A span of 2 in a two-column grid uses up the whole first row, so the next widget starts at
// (0,1). The covered position (1,0) gets a cell of its own, marked as spanned and without a
// widget.
TEST(Layout, SpanLeavesOnePlaceholderAndNewlineWraps)
{
    QWidget parent;
    auto* grid = new layout(&parent, 2, false);
    QWidget* wide = grid->add(new QWidget, p::column_span(2));
    QWidget* next = grid->add(new QWidget);
    EXPECT_EQ(cell_of(wide)->column, 0);
    EXPECT_EQ(cell_of(next)->column, 0);
    EXPECT_EQ(cell_of(next)->row, 1);
    kiv::qt::cell* placeholder = grid->cell_at(1, 0);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->spanned);
    EXPECT_EQ(placeholder->widget(), nullptr);
    // Although it holds no widget, the placeholder must not report itself as empty through the
    // layout item interface.
    EXPECT_FALSE(placeholder->isEmpty());

    // Further adds keep the placeholder (and its background) as it is.
    QWidget* const placeholder_background = placeholder->background();
    // These five fill (1,1), (0,2), (1,2), (0,3) and (1,3). Together with the first row and the
    // widget at (0,1) that makes four full rows, which is the range the loops below walk.
    for (int i = 0; i < 5; ++i)
        grid->add(new QWidget);
    EXPECT_EQ(grid->cell_at(1, 0)->background(), placeholder_background);
    // Every grid position has an entry; every background is alive and distinct.
    std::vector<QWidget*> backgrounds;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 4; ++r) {
            ASSERT_NE(grid->cell_at(c, r), nullptr) << c << "," << r;
            ASSERT_NE(grid->cell_at(c, r)->background(), nullptr);
            backgrounds.push_back(grid->cell_at(c, r)->background());
        }
    // std::unique only finds neighbouring duplicates, so the pointers must be sorted first.
    std::sort(backgrounds.begin(), backgrounds.end());
    EXPECT_EQ(std::unique(backgrounds.begin(), backgrounds.end()), backgrounds.end());
    EXPECT_EQ(grid->count(), 8); // seven widgets, one placeholder

    QWidget parent3;
    auto* three = new layout(&parent3, 3, false);
    // The newline takes effect after the widget that carries it: this one stays at (0,0), and the
    // next goes to (0,1) although two columns are still free.
    three->add(new QWidget, p::newline());
    QWidget* second = three->add(new QWidget);
    EXPECT_EQ(cell_of(second)->column, 0);
    EXPECT_EQ(cell_of(second)->row, 1);
}

// Both orders are needed: with 80 then 120 alone, a rule that keeps the larger width would pass as
// well.
TEST(Layout, LaterColumnWidthWins)
{
    for (const auto& order : {std::pair<int, int>{80, 120}, std::pair<int, int>{120, 80}}) {
        QWidget parent;
        auto* grid = new layout(&parent, 1, false);
        grid->add(new QWidget, p::column_width(order.first));
        grid->add(new QWidget, p::column_width(order.second), p::row_height(30));
        EXPECT_EQ(grid->column_widths.at(0), order.second);
        // A row without a given height still has an entry, with 0 standing for flexible. at()
        // would throw if the entry were missing.
        EXPECT_EQ(grid->row_heights.at(0), 0);
        EXPECT_EQ(grid->row_heights.at(1), 30);
    }
}

// A width of 0 marks a flexible column, and such columns split what the fixed ones leave over. For
// {100, 0, 0} in a 300-wide parent each gets (300 - 100) / 2 = 100; for {0, 250} the first gets
// 300 - 250 = 50.
TEST(Layout, FlexibleColumnsShareTheRest)
{
    struct cas {
        std::vector<int> widths;
        std::vector<QRect> expected;
    };
    const cas cases[] = {
        {{100, 0}, {{0, 0, 100, 40}, {100, 0, 200, 40}}},
        {{100, 0, 0}, {{0, 0, 100, 40}, {100, 0, 100, 40}, {200, 0, 100, 40}}},
        {{0, 250}, {{0, 0, 50, 40}, {50, 0, 250, 40}}},
        // Fixed columns wider than the parent: sizes clamp at 0.
        {{400, 0}, {{0, 0, 400, 40}, {400, 0, 0, 40}}},
    };
    for (const auto& c : cases) {
        QWidget parent;
        parent.resize(300, 40);
        auto* grid = new layout(&parent, 0, false);
        std::vector<QWidget*> widgets;
        for (int w : c.widths)
            widgets.push_back(grid->add(new QWidget, p::column_width(w)));
        // The rectangle passed in is empty, yet the expected geometry fills 300 x 40: the layout
        // measures its parent widget and not this argument.
        grid->setGeometry(QRect());
        for (size_t i = 0; i < widgets.size(); ++i)
            EXPECT_EQ(widgets[i]->geometry(), c.expected[i]) << c.widths.size() << " columns, widget " << i;
    }
}

TEST(Layout, MarginsPaddingsAndOffsetsPlaceContentAndBackground)
{
    // One 200 x 100 cell; every case gives the content and background
    // rectangles the placement rules lead to.
    struct cas {
        const char* what;
        std::vector<kiv::property*> props;
        QRect content;
        QRect background;
    };
    // Each property function yields a list of pointers, and this joins several lists into the
    // single one that add() takes.
    auto make = [](std::vector<std::vector<kiv::property*>> lists) {
        std::vector<kiv::property*> all;
        for (auto& l : lists)
            all.insert(all.end(), l.begin(), l.end());
        return all;
    };
    // Each case is built right before use: the lists point at the kind
    // globals, which the next case gives new values.
    std::vector<std::function<cas()>> cases = {
        [&] { return cas{"fixed width centred", make({p::width(50)}), {75, 0, 50, 100}, {75, 0, 50, 100}}; },
        [&] {
            // With only a right margin the content sits against the right side: 200 - 10 - 50 =
            // 140. Without margins it is centred, (200 - 50) / 2 = 75.
            return cas{"fixed width, right margin", make({p::width(50), p::margin_right(10)}), {140, 0, 50, 100},
                       {140, 0, 50, 100}};
        },
        [&] {
            return cas{"fixed width, left margin", make({p::width(50), p::margin_left(10)}), {10, 0, 50, 100},
                       {10, 0, 50, 100}};
        },
        [&] {
            return cas{"fixed width, both margins", make({p::width(50), p::margin(0, 10, 0, 10)}),
                       {0, 0, 50, 100}, {0, 0, 50, 100}};
        },
        [&] {
            // The height follows the same rule as the width: (100 - 20) / 2 = 40 when centred, and
            // 100 - 5 - 20 = 75 with only a bottom margin of 5.
            return cas{"fixed height centred", make({p::height(20)}), {0, 40, 200, 20}, {0, 40, 200, 20}};
        },
        [&] {
            return cas{"fixed height, bottom margin", make({p::height(20), p::margin_bottom(5)}),
                       {0, 75, 200, 20}, {0, 75, 200, 20}};
        },
        [&] {
            // The four padding values run top, right, bottom, left. Margins shrink the cell to the
            // background, 200 - 5 - 5 = 190 by 100 - 5 - 5 = 90. Paddings then shrink the
            // background to the content: x 5 + 2 = 7, y 5 + 4 = 9, width 190 - 2 - 3 = 185 and
            // height 90 - 4 - 6 = 80.
            return cas{"flexible with margins and paddings",
                       make({p::margin(5), p::padding(4, 3, 6, 2)}),
                       {7, 9, 185, 80},
                       {5, 5, 190, 90}};
        },
        [&] {
            // The content moves from (5, 5) to (5 + 3, 5 - 2) = (8, 3) and keeps its size, while
            // the background stays where the margins put it.
            return cas{"offsets move the content only", make({p::margin(5), p::offset(3, -2)}),
                       {8, 3, 190, 90}, {5, 5, 190, 90}};
        },
    };
    for (auto& make_case : cases) {
        QWidget parent;
        parent.resize(200, 100);
        auto* grid = new layout(&parent, 1, false);
        const cas c = make_case();
        SCOPED_TRACE(c.what);
        QWidget* w = grid->add(new QWidget, c.props);
        grid->setGeometry(QRect());
        EXPECT_EQ(w->geometry(), c.content);
        QWidget* background = cell_of(w)->background();
        EXPECT_EQ(background->geometry(), c.background);
        // The background is a sibling of the content under the same parent, so both geometries use
        // the same coordinates and can be compared directly.
        EXPECT_EQ(background->parentWidget(), &parent);
    }
}

TEST(Layout, HundredWideSpanWithMarginsAndPaddings)
{
    // A flexible cell with margins 5/5 and paddings 2/3 in a 100-wide span.
    QWidget parent;
    parent.resize(300, 50);
    auto* grid = new layout(&parent, 0, false);
    grid->add(new QWidget, p::column_width(200));
    QWidget* w = grid->add(new QWidget, p::column_width(100), p::margin_left(5), p::margin_right(5),
                           p::padding_left(2), p::padding_right(3));
    grid->setGeometry(QRect());
    // The second column starts at 200. Margin 5 and padding 2 give x = 207, and the width is 100 -
    // 5 - 5 - 2 - 3 = 85. The background leaves out only the margins, hence 205 and 90 below.
    EXPECT_EQ(w->x(), 207);
    EXPECT_EQ(w->width(), 85);
    EXPECT_EQ(cell_of(w)->background()->x(), 205);
    EXPECT_EQ(cell_of(w)->background()->width(), 90);
}

TEST(Layout, EmptyFillerKeepsItsColumn)
{
    // Column-first grid with a newline: (0,1) and (0,2) stay empty, so the
    // widgets in the second column must still start at column 1's edge.
    QWidget parent;
    parent.resize(200, 90);
    auto* grid = new layout(&parent, 3, true);
    // The newline ends column 0 after one widget. The fixed 80 leaves 200 - 80 = 120 for column 1,
    // and the three rows share the height as 90 / 3 = 30.
    grid->add(new QWidget, p::newline(), p::column_width(80));
    QWidget* a = grid->add(new QWidget);
    QWidget* b = grid->add(new QWidget);
    QWidget* c = grid->add(new QWidget);
    grid->setGeometry(QRect());
    EXPECT_EQ(a->geometry(), QRect(80, 0, 120, 30));
    EXPECT_EQ(b->geometry(), QRect(80, 30, 120, 30));
    EXPECT_EQ(c->geometry(), QRect(80, 60, 120, 30));
}

TEST(Layout, SpanCoversItsColumnsAndNextRowStartsLeft)
{
    QWidget parent;
    parent.resize(300, 60);
    auto* grid = new layout(&parent, 2, false);
    // The width given with a spanning widget belongs to its first column only. Column 0 becomes
    // 100, column 1 gets the remaining 200, and the span covers 100 + 200 = 300.
    QWidget* wide = grid->add(new QWidget, p::column_span(2), p::column_width(100));
    QWidget* left = grid->add(new QWidget);
    QWidget* right = grid->add(new QWidget);
    grid->setGeometry(QRect());
    EXPECT_EQ(wide->geometry(), QRect(0, 0, 300, 30));
    EXPECT_EQ(left->geometry(), QRect(0, 30, 100, 30));
    EXPECT_EQ(right->geometry(), QRect(100, 30, 200, 30));
}

// The layout runs at most five placing passes for one parent size and ignores further
// setGeometry() calls until that size changes.
TEST(Layout, RepeatGuardLaysOutFiveTimesPerSize)
{
    QWidget parent;
    parent.resize(100, 100);
    auto* grid = new layout(&parent, 1, false);
    QWidget* w = grid->add(new QWidget);
    // Moving the widget far away before each call makes a real pass visible: only a pass brings it
    // back to (0, 0). The result is the number of calls that placed something.
    auto passes_placing = [&](int calls) {
        int placed = 0;
        for (int i = 0; i < calls; ++i) {
            w->move(999, 999);
            grid->setGeometry(QRect());
            placed += w->pos() == QPoint(0, 0);
        }
        return placed;
    };
    EXPECT_EQ(passes_placing(6), 5);
    // The count carries over from the batch before, so none of these three calls places anything.
    // The resize to 120 below opens a new set of five.
    EXPECT_EQ(passes_placing(3), 0);
    parent.resize(120, 100);
    EXPECT_EQ(passes_placing(6), 5);
    EXPECT_EQ(w->width(), 120);
}

TEST(Layout, QtInterface)
{
    QWidget parent;
    auto* grid = new layout(&parent, 0, false);
    grid->add(new QWidget, p::column_width(100));
    grid->add(new QWidget, p::column_width(0));

    // Columns 100 and flexible, rows flexible and 30.
    QWidget sized;
    auto* both = new layout(&sized, 2, false);
    both->add(new QWidget, p::column_width(100));
    both->add(new QWidget);
    both->add(new QWidget, p::row_height(30));
    // A flexible column or row counts as 20 in the size hint and as 0 in the minimum size: 100 +
    // 20 by 20 + 30 here, and 100 by 30 below.
    EXPECT_EQ(both->sizeHint(), QSize(120, 50));
    EXPECT_EQ(both->minimumSize(), QSize(100, 30));

    // Qt walks a layout by raising the index until itemAt() returns null, so both ends of the
    // range have to answer with null and not fail.
    EXPECT_EQ(grid->itemAt(-1), nullptr);
    EXPECT_EQ(grid->itemAt(grid->count()), nullptr);
    ASSERT_NE(grid->itemAt(1), nullptr);
    EXPECT_NE(grid->itemAt(1)->widget(), nullptr);
    // takeAt() hands out nothing, whether the index is valid or not, and the count below shows
    // that the items stay in place.
    for (int i = -1; i < 3; ++i)
        EXPECT_EQ(grid->takeAt(i), nullptr);
    EXPECT_EQ(grid->count(), 2);

    try {
        // The label gets a parent up front, so it is still freed when addWidget() throws before
        // taking it.
        grid->addWidget(new QLabel("x", &parent));
        FAIL() << "addWidget must throw";
    } catch (const kiv::exception& e) {
        EXPECT_EQ(e.message, "This layout works different. Use add() instead.");
    }
}

TEST(Layout, ResizeRowRelaysTheWindowOnlyOnChange)
{
    // Counts resize events by watching the window. Returning false lets each event travel on to
    // the window, which still needs it for its own layout.
    struct resize_counter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Resize;
            return false;
        }
    };
    QWidget window;
    window.resize(200, 100);
    auto* grid = new layout(&window, 1, false);
    QWidget* w = grid->add(new QWidget, p::row_height(40));
    // Qt holds back resize events for a hidden widget until it is shown, so the window must be
    // visible for the counts to be immediate. The filter goes in afterwards and misses the events
    // of the first show.
    window.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return window.isVisible(); }));
    resize_counter counter;
    window.installEventFilter(&counter);

    // The row is already 40 high, so the request must not touch the window.
    cell_of(w)->resize_row(40);
    EXPECT_EQ(counter.count, 0);
    cell_of(w)->resize_row(60);
    EXPECT_EQ(counter.count, 2); // one pixel taller and back
    EXPECT_EQ(window.size(), QSize(200, 100));
    EXPECT_EQ(grid->row_heights.at(0), 60);
    EXPECT_EQ(w->height(), 60);

    // The height is unchanged and the width is new, and both go through one re-layout: two more
    // events, not four. Asking for 150 again afterwards adds none.
    cell_of(w)->resize_row_column(150, 60);
    EXPECT_EQ(counter.count, 4);
    EXPECT_EQ(w->width(), 150);
    cell_of(w)->resize_column(150);
    EXPECT_EQ(counter.count, 4);
}

TEST(Layout, ClickFunctionSeesItsCell)
{
    QWidget parent;
    auto* grid = new layout(&parent, 1, false);
    grid->add(new QWidget);
    kiv::qt::cell* seen = nullptr;
    int clicks = 0;
    // A callable given right after the widget runs on its click, and properties may still follow
    // it. add() returns the button with its own type, so no cast is needed.
    QPushButton* button = grid->add(new QPushButton("b"), [&] {
        // The pointer is copied inside the handler to prove that current_cell is set before the
        // handler runs, not after it.
        seen = layout::current_cell;
        ++clicks;
    }, p::width(30));
    button->click();
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(seen, cell_of(button));
    EXPECT_EQ(seen->row, 1);
    // The pointer keeps its value once the click is over, so it still names the last clicked cell.
    EXPECT_EQ(layout::current_cell, seen);
}

TEST(Layout, NestedLayoutSitsOnItsOwnWidget)
{
    QWidget parent;
    parent.resize(200, 100);
    auto* outer = new layout(&parent, 1, false);
    // The inner layout has no parent widget while it is filled. Adding it to the outer one
    // supplies a holder widget, and the inner widgets end up as children of that.
    auto* inner = new layout(0, false);
    QWidget* a = inner->add(new QWidget, p::column_width(50));
    QWidget* b = inner->add(new QWidget);
    EXPECT_EQ(outer->add(inner, p::margin(10)), inner);
    parent.show();
    // The placing happens once the events of the first show are handled. The holder is 200 - 10 -
    // 10 = 180 wide, and the fixed 50 leaves 130 for the second column.
    ASSERT_TRUE(kiv_test::wait_for([&] { return b->width() == 130; }));
    QWidget* holder = inner->parentWidget();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->parentWidget(), &parent);
    EXPECT_EQ(holder->geometry(), QRect(10, 10, 180, 80));
    EXPECT_EQ(a->parentWidget(), holder);
    // Coordinates are relative to the holder, so the outer margin of 10 doesn't appear here.
    EXPECT_EQ(a->geometry(), QRect(0, 0, 50, 80));
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
}

TEST(Layout, WidgetsAndBackgroundsAreNeitherLeakedNorStale)
{
    // Held by pointer so that the parent can be destroyed in the middle of the test, with the
    // checks on the static state still to come.
    auto parent = std::make_unique<QWidget>();
    parent->resize(200, 100);
    auto* grid = new layout(parent.get(), 2, false);
    QWidget* first = grid->add(new QWidget);
    parent->show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return first->isVisible(); }));

    // A shown widget that already belongs to the parent stays shown.
    auto* shown = new QWidget(parent.get());
    shown->show();
    grid->add(shown);
    EXPECT_TRUE(shown->isVisible());
    // A hidden one stays hidden through placement.
    QWidget* hidden = grid->add(new QWidget, p::hide());
    grid->setGeometry(QRect());
    EXPECT_FALSE(hidden->isVisible());

    // A cell placed over an entry frees the replaced background.
    QPointer<QWidget> replaced = grid->cell_at(1, 0)->background();
    // Position (1,0) belongs to the second widget added above. Putting a new cell there replaces
    // the map entry, and the QPointer turns null once the old background is deleted.
    grid->add_(kiv::qt::cell(new QWidget), 1, 0, false);
    EXPECT_TRUE(replaced.isNull());

    // A deleted widget leaves no dangling cell or map entry behind.
    QWidget* doomed = grid->add(new QWidget);
    delete doomed;
    // The deleted pointer serves only as a lookup key here and is not dereferenced.
    EXPECT_EQ(layout::widgets_in_cells.count(doomed), 0u);
    // The changed size also lifts the limit on repeated passes, so the next call is sure to place.
    parent->resize(210, 100); // a new pass must not touch the deleted widget
    grid->setGeometry(QRect());

    // Backgrounds belong to the parent and go with it; the statics forget
    // the layout's cells.
    std::vector<QPointer<QWidget>> backgrounds;
    for (auto& entry : grid->cells) {
        ASSERT_EQ(entry.second.background()->parentWidget(), parent.get());
        backgrounds.emplace_back(entry.second.background());
    }
    kiv::qt::cell* first_cell = cell_of(first);
    // Points the static at a cell of this layout, so that destroying the parent has something to
    // reset.
    layout::current_cell = first_cell;
    parent.reset();
    for (const auto& b : backgrounds)
        EXPECT_TRUE(b.isNull());
    EXPECT_EQ(layout::current_cell, nullptr);
    for (const auto& entry : layout::widgets_in_cells)
        EXPECT_NE(entry.second, first_cell);
}

// Without a parent widget there is nobody else to delete the backgrounds, so the layout, or a lone
// cell, has to do it.
TEST(Layout, UnplacedBackgroundsGoWithTheLayout)
{
    QPointer<QWidget> background;
    {
        layout grid(1, false);
        // Declared after the layout and so destroyed before it: the layout must cope with its
        // content going away first.
        QWidget content;
        grid.add(&content);
        background = grid.cell_at(0, 0)->background();
        ASSERT_FALSE(background.isNull());
    }
    EXPECT_TRUE(background.isNull());
    QPointer<QWidget> lone;
    {
        kiv::qt::cell c;
        lone = c.background();
    }
    EXPECT_TRUE(lone.isNull());
}

TEST(Layout, Screenshot)
{
    QWidget window;
    window.setStyleSheet("background-color:rgb(47,47,47);color:rgb(198,213,210);");
    window.resize(360, 160);
    // Column 0 is 120 wide and the other two share 360 - 120 = 240, so every column is 120. Row 0
    // is 40 high, which leaves 160 - 40 = 120 for row 1.
    auto* grid = new layout(&window, 3, false);
    auto* wide = new QLabel("wide, span 2");
    grid->add(wide, p::column_span(2), p::column_width(120), p::margin(5), p::padding(3),
              p::background_style_sheet("background-color:rgb(80,60,60);"), p::row_height(40));
    auto* right = new QLabel("right");
    grid->add(right, p::margin(5), p::background_style_sheet("background-color:rgb(60,80,60);"));
    auto* fixed = new QLabel("fixed 60");
    grid->add(fixed, p::width(60), p::margin(5), p::background_style_sheet("background-color:rgb(60,60,80);"));
    auto* flexible = new QPushButton("flexible");
    grid->add(flexible, p::margin(5));
    auto* offset = new QLabel("offset");
    grid->add(offset, p::offset(10, 10), p::margin(5), p::background_style_sheet("background-color:rgb(80,80,60);"));
    window.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return window.isVisible(); }));
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(kiv_test::save_screenshot(shot));
    // On a scaled screen the picture would be larger than the window, and widget coordinates would
    // no longer match its pixels.
    ASSERT_EQ(shot.size(), QSize(360, 160));

    // The labels paint the panel's grey over their cells' backgrounds: a
    // background shows only where the padding or the offset uncovers it, and
    // the margins around a cell stay the panel's.
    const QColor panel(47, 47, 47);
    const QRect w = wide->geometry(), o = offset->geometry();
    const int mid = w.center().y();
    // The wide label starts at 5 + 3 = 8, so x = 6 lies in the padding (5 to 7) and x = 3, checked
    // below, in the margin (0 to 4).
    EXPECT_TRUE(kiv_test::pixel_near(shot, {w.left() - 2, mid}, {80, 60, 60}, 0)); // 3 padding
    EXPECT_TRUE(kiv_test::pixel_near(shot, {w.right() + 2, mid}, {80, 60, 60}, 0));
    EXPECT_TRUE(kiv_test::pixel_near(shot, {w.left() - 5, mid}, panel, 0)); // 5 margin
    EXPECT_TRUE(kiv_test::pixel_near(shot, {w.right() - 3, mid}, panel, 0)); // the label beyond its text
    // The span reaches into the second column, the row is 40 high.
    EXPECT_EQ(right->geometry().left() - w.right() - 1, 3 + 5 + 5);
    EXPECT_TRUE(kiv_test::pixel_near(shot, {w.center().x(), w.top() - 2}, {80, 60, 60}, 0));
    // The padding below the label covers y = 32 to 34 and the margin 35 to 39. The samples at 33
    // and 36 fall on either side of that border.
    EXPECT_TRUE(kiv_test::pixel_near(shot, {w.center().x(), 40 - 5 - 2}, {80, 60, 60}, 0));
    EXPECT_TRUE(kiv_test::pixel_near(shot, {w.center().x(), 40 - 5 + 1}, panel, 0));
    // The content moved by (10, 10) bares its background on the top and left.
    EXPECT_TRUE(kiv_test::pixel_near(shot, {o.left() - 5, o.center().y()}, {80, 80, 60}, 0));
    // The background starts at y = 40 + 5 = 45 and the moved label at 55. The sample at 50 hits
    // the uncovered strip, the one at 60 the label itself.
    EXPECT_TRUE(kiv_test::pixel_near(shot, {o.center().x(), o.top() - 5}, {80, 80, 60}, 0));
    EXPECT_TRUE(kiv_test::pixel_near(shot, {o.center().x(), o.top() + 5}, panel, 0));
    // The fixed width: the text is cut at 60 pixels, the panel follows.
    EXPECT_EQ(fixed->width(), 60);
    EXPECT_TRUE(kiv_test::pixel_near(shot, {fixed->geometry().right() + 3, fixed->geometry().center().y()}, panel, 0));
    // The flexible button fills its cell, drawn dark under the panel's style.
    const QRect b = flexible->geometry();
    EXPECT_GT(b.height(), 80);
    // Sampled 8 pixels in from the corner, clear of the border and of the centred text.
    EXPECT_LT(qGray(shot.pixel(b.left() + 8, b.top() + 8)), 90);
}

} // namespace
