/*
 * Checks how layout properties change a cell and the widget it holds. Each property object is
 * passed to apply_properties, which applies the list from left to right; some entries just fill
 * fields of the cell, while others act on the widget at once. The tests cover margins and
 * paddings, then sizes, spans and flags, and last the style sheets of the content and of the
 * background.
 */
#include "kiv/widgets/layout.h"
#include <QLabel>
#include <gtest/gtest.h>

namespace {

namespace p = kiv::qt::property;
using kiv::qt::cell;

// Holds four sides in the order left, right, top, bottom, which differs from the order of the
// arguments to margin and padding. Exact comparison is fine because the tests use small whole
// numbers.
struct margins {
    float left, right, top, bottom;
    bool operator==(const margins& o) const
    {
        return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }
};

margins margins_of(const cell& c)
{
    return {c.margin_left, c.margin_right, c.margin_top, c.margin_bottom};
}

margins paddings_of(const cell& c)
{
    return {c.padding_left, c.padding_right, c.padding_top, c.padding_bottom};
}

TEST(CellProperties, MarginsAndPaddings)
{
    {
        cell c;
        // The four arguments run clockwise from the top, as in CSS: top 1, right 2, bottom 3, left
        // 4. In the order of the struct that reads 4, 2, 1, 3.
        c.apply_properties(p::margin(1, 2, 3, 4));
        EXPECT_TRUE(margins_of(c) == (margins{4, 2, 1, 3}));
    }
    {
        cell c; // two values: top, then the rest
        c.apply_properties(p::margin(15, 10));
        EXPECT_TRUE(margins_of(c) == (margins{10, 10, 15, 10}));
    }
    {
        cell c; // later entries win
        c.apply_properties(p::margin(1, 2, 3, 4), p::margin_top(9));
        EXPECT_TRUE(margins_of(c) == (margins{4, 2, 9, 3}));
    }
    {
        cell c;
        // The same two properties in the opposite order: the full margin comes last and overwrites
        // the top value 9 with 1.
        c.apply_properties(p::margin_top(9), p::margin(1, 2, 3, 4));
        EXPECT_TRUE(margins_of(c) == (margins{4, 2, 1, 3}));
    }
    {
        cell c;
        c.apply_properties(p::margin_left(1), p::margin_right(2), p::margin_bottom(3));
        // The top was never set and keeps -1, the value that marks a side as unset.
        EXPECT_TRUE(margins_of(c) == (margins{1, 2, -1, 3}));
    }
    {
        cell c;
        c.apply_properties(p::padding(5, 6, 7, 8), p::padding_left(1));
        EXPECT_TRUE(paddings_of(c) == (margins{1, 6, 5, 7}));
        // A second call builds on the first: left stays 1 while the other three sides are
        // replaced.
        c.apply_properties(p::padding_top(2), p::padding_right(3), p::padding_bottom(4));
        EXPECT_TRUE(paddings_of(c) == (margins{1, 3, 2, 4}));
    }
    {
        cell c;
        c.margin(3);
        c.padding(2);
        EXPECT_TRUE(margins_of(c) == (margins{3, 3, 3, 3}));
        EXPECT_TRUE(paddings_of(c) == (margins{2, 2, 2, 2}));
    }
}

TEST(CellProperties, SizesSpansAndFlags)
{
    QWidget w;
    w.resize(33, 44);
    cell c(&w);
    // Flags such as newline and hide can be written with or without parentheses. The last two act
    // on the widget immediately, so its state can be checked without placing the cell in a layout.
    c.apply_properties(p::row_height(12), p::column_width(34), p::row_span(2), p::column_span(3),
                       p::cell_column_width(56), p::offset_x(7), p::offset_y(8), p::newline, p::hide(),
                       p::disable());
    EXPECT_EQ(c.row_height, 12);
    EXPECT_EQ(c.column_width, 34);
    EXPECT_EQ(c.row_span, 2);
    EXPECT_EQ(c.column_span, 3);
    EXPECT_EQ(c.cell_column_width, 56);
    EXPECT_EQ(c.offset_x, 7);
    EXPECT_EQ(c.offset_y, 8);
    EXPECT_TRUE(c.newline);
    EXPECT_TRUE(w.isHidden());
    EXPECT_FALSE(w.isEnabled());

    c.apply_properties(p::offset(-1, -2), p::width(20), p::height(10));
    EXPECT_EQ(c.offset_x, -1);
    EXPECT_EQ(c.offset_y, -2);
    EXPECT_EQ(c.width, 20);
    EXPECT_EQ(c.height, 10);

    // Copies the widget's current size into width and height and replaces the 20 x 10 set before.
    // The column width of 56 has its own property and stays as it was.
    c.apply_properties(p::widget_size);
    EXPECT_EQ(c.width, 33);
    EXPECT_EQ(c.height, 44);
    EXPECT_EQ(c.cell_column_width, 56);
    c.apply_properties(p::widget_size_as_cell_column_width);
    EXPECT_EQ(c.cell_column_width, 33);

    // size fixes the widget at once, before any placement.
    c.apply_properties(p::size(40, 20));
    EXPECT_EQ(c.width, 40);
    EXPECT_EQ(c.height, 20);
    EXPECT_EQ(w.size(), QSize(40, 20));
    // Equal minimum and maximum sizes are what keeps a layout from resizing the widget later.
    EXPECT_EQ(w.minimumSize(), QSize(40, 20));
    EXPECT_EQ(w.maximumSize(), QSize(40, 20));

    // Without a content widget only the stored fields change.
    cell empty;
    empty.apply_properties(p::size(5, 6), p::hide, p::style_sheet("color:red;"), p::widget_size);
    EXPECT_EQ(empty.width, 5);
    EXPECT_EQ(empty.height, 6);

    // A kind that the cell does not know is ignored.
    kiv::property_type<int, 1> unknown;
    unknown.value = 3;
    cell other;
    // The list holds pointers, so the property object has to outlive the call. The width staying
    // at -1 shows that nothing was written.
    other.apply_property_list({&unknown});
    EXPECT_EQ(other.width, -1);
}

TEST(CellProperties, StyleSheets)
{
    // Each case starts from the widget's own sheet and applies the added sheets one after another,
    // each in its own call. Plain declarations keep the order of their first appearance, whereas
    // those inside the QToolTip rule come out sorted by name, with the rule placed last and ended
    // by a newline.
    struct cas {
        const char* what;
        const char* widget_sheet;
        std::vector<const char*> added;
        const char* expected;
    };
    const cas cases[] = {
        {"merge into the widget's sheet", "color:red;", {"font-size:14px;"}, "color:red;font-size:14px;"},
        {"a second sheet overrides a name", "color:red;", {"font-size:14px;", "color:blue;"},
         "color:blue;font-size:14px;"},
        {"widget sheet without a final ';'", "color:red", {"font-size:14px;"}, "color:red;font-size:14px;"},
        {"the tooltip rule survives",
         "color:red;QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}",
         {"font-size:14px;"},
         "color:red;font-size:14px;"
         "QToolTip{background-color:rgb(47,47,47);background-image:none;border:1px solid rgb(99,99,99);}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLabel w;
        w.setStyleSheet(c.widget_sheet);
        cell stored(&w);
        for (const char* text : c.added)
            stored.apply_properties(p::style_sheet(text));
        EXPECT_EQ(w.styleSheet(), c.expected);
    }

    cell c;
    // Unlike the content's sheet, the background's sheet is extended and not merged: the red stays
    // in the text and each background_disable adds its two declarations again. It still works
    // because a later declaration overrides an earlier one. The missing semicolon after red is
    // added, or the next name would run into it.
    c.apply_properties(p::background_style_sheet("background-color:red"), p::background_disable,
                       p::background_disable);
    EXPECT_EQ(c.background()->styleSheet(), "background-color:red;"
                                            "background-color:none;background-image:none;"
                                            "background-color:none;background-image:none;");
    // A list points at the kind itself, so one kind is given once per list.
    cell d;
    d.apply_properties(p::background_style_sheet("border:1px;"));
    d.apply_properties(p::background_style_sheet("color:red;"));
    EXPECT_EQ(d.background()->styleSheet(), "border:1px;color:red;");
}

} // namespace
