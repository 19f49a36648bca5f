/*
 * Folds and unfolds a widget_fold by clicking its button, once as a row in a grid and once alone.
 * Folding in a grid works by changing the row's height in the enclosing layout, which then moves
 * the rows below. Part of the set-up and the new geometry come later through the event loop, hence
 * the waits.
 */
#include "kiv/widgets/layout_fold.h"
#include "support/event_wait.h"
#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

namespace p = kiv::qt::property;

TEST(LayoutFold, FoldsItsRowToTheHeaderAndBack)
{
    QWidget window;
    window.resize(300, 400);
    auto* grid = new kiv::qt::layout(&window, 1, false);
    // Made before the add: its constructor gives row_height a value too.
    auto* fold = new kiv::qt::widget_fold("Section", nullptr, 0, 24);
    // The height given here replaces the one from the constructor, and it is what unfolding must
    // return to.
    grid->add(fold, p::row_height(150));
    QWidget* below = grid->add(new QWidget);
    fold->content_layout()->add(new QLabel("inside"));
    window.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return fold->height() == 150; }));
    // The deferred set-up gives the content the row's height.
    ASSERT_TRUE(kiv_test::wait_for([&] { return fold->main_layout()->cell_at(0, 1)->height == 150; }));
    EXPECT_EQ(fold->main_layout()->cell_at(1, 1)->spanned, true);
    EXPECT_EQ(fold->fold_button()->text(), "fold");

    QSignalSpy folded(fold, &kiv::qt::widget_fold::folded);
    fold->fold_button()->click();
    ASSERT_EQ(folded.count(), 1);
    EXPECT_EQ(folded.at(0).at(0).toBool(), true);
    // The row height changes at once to the header's 24; the widgets follow when the layout runs.
    EXPECT_EQ(grid->row_heights.at(0), 24);
    EXPECT_EQ(fold->fold_button()->text(), "unfold");
    EXPECT_TRUE(kiv_test::wait_for([&] { return fold->height() == 24 && below->y() == 24; }));
    // current_cell is shared by all layouts, and a fold leaves it at the header cell.
    EXPECT_EQ(kiv::qt::layout::current_cell, fold->main_layout()->cell_at(0, 0));

    fold->fold_button()->click();
    ASSERT_EQ(folded.count(), 2);
    EXPECT_EQ(folded.at(1).at(0).toBool(), false);
    EXPECT_EQ(grid->row_heights.at(0), 150);
    EXPECT_EQ(fold->fold_button()->text(), "fold");
    EXPECT_TRUE(kiv_test::wait_for([&] { return fold->height() == 150 && below->y() == 150; }));
}

TEST(LayoutFold, GivenButtonKeepsItsTextAndLoneFoldOnlyToggles)
{
    auto* button = new QPushButton("mine");
    kiv::qt::widget_fold fold("", button, 0, 20);
    QSignalSpy folded(&fold, &kiv::qt::widget_fold::folded);
    button->click();
    button->click();
    ASSERT_EQ(folded.count(), 2);
    EXPECT_TRUE(folded.at(0).at(0).toBool());
    EXPECT_FALSE(folded.at(1).at(0).toBool());
    // The texts "fold" and "unfold" belong to the button the fold makes itself.
    EXPECT_EQ(button->text(), "mine");
    EXPECT_EQ(fold.main_layout()->row_heights.at(0), 20);
    kiv_test::spin(20); // the deferred set-up finds no enclosing grid
    // Without a grid there is no row height to take over, so the content keeps 400.
    EXPECT_EQ(fold.main_layout()->cell_at(0, 1)->height, 400);
}

} // namespace
