/*
 * Checks a foldable section with a header button and an animated content area. Opening or closing
 * changes the checked state at once, while the final heights and the signals come when the
 * animation ends, so the tests wait on signal spies before checking heights. make_fold() gives
 * known sizes, a 30 pixel header and 200 pixels of content, which is where 230 and 30 come from.
 * The last test looks at the painted arrows, titles and content in a picture of a window.
 */
#include "kiv/widgets/widget_fold.h"
#include "support/event_wait.h"
#include "support/screenshot.h"
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A content layout whose size hint is `height` pixels high.
QLayout* content_of_height(int height)
{
    auto* content = new QVBoxLayout;
    // Default margins depend on the style and would be added to the hint, so they are removed to
    // make it exactly the given height.
    content->setContentsMargins(0, 0, 0, 0);
    auto* block = new QLabel("content");
    block->setFixedHeight(height);
    content->addWidget(block);
    return content;
}

// A fold whose header row is 30 pixels high (5 + 20 + 5).
std::unique_ptr<kiv::widget_fold> make_fold(bool open, int duration = 300)
{
    auto fold = std::make_unique<kiv::widget_fold>("Mask", nullptr, duration, open);
    fold->header_button()->setFixedHeight(20);
    fold->set_content_layout(content_of_height(200));
    fold->resize(300, fold->sizeHint().height());
    fold->show();
    return fold;
}

// Records the three signals of one fold from the moment it is created. Tests build it after
// make_fold(), so signals from the setup are not counted.
struct spies {
    explicit spies(kiv::widget_fold* f)
        : opened(f, &kiv::widget_fold::opened), closed(f, &kiv::widget_fold::closed),
          changed(f, &kiv::widget_fold::state_changed)
    {
    }
    QSignalSpy opened, closed, changed;
    int total() const { return opened.count() + closed.count() + changed.count(); }
};

TEST(WidgetFold, OpenFoldClosesToItsHeader)
{
    auto fold = make_fold(true);
    // Minimum and maximum are both 30 + 200 = 230, which pins the fold to one height in whatever
    // layout holds it.
    EXPECT_EQ(fold->minimumHeight(), 230);
    EXPECT_EQ(fold->maximumHeight(), 230);
    EXPECT_EQ(fold->content_area()->maximumHeight(), 200);
    ASSERT_TRUE(kiv_test::wait_for([&] { return fold->height() == 230; }));
    EXPECT_FALSE(fold->is_folded());

    spies s(fold.get());
    fold->header_button()->click(); // uncheck, as the user does
    // The state follows the click immediately, before the animation has moved anything.
    EXPECT_TRUE(fold->is_folded());
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.changed.count() > 0; }));
    EXPECT_EQ(fold->minimumHeight(), 30);
    EXPECT_EQ(fold->maximumHeight(), 30);
    EXPECT_EQ(fold->content_area()->maximumHeight(), 0);
    // Longer than the 300 ms animation, so a second signal would have time to arrive and show up
    // in the counts.
    kiv_test::spin(400); // nothing further arrives
    EXPECT_EQ(s.closed.count(), 1);
    EXPECT_EQ(s.opened.count(), 0);
    // An ASSERT, because the next line reads the arguments of the first recorded signal.
    ASSERT_EQ(s.changed.count(), 1);
    EXPECT_EQ(s.changed.at(0).at(0).toBool(), false);
    EXPECT_TRUE(kiv_test::wait_for([&] { return fold->height() == 30; }));
}

TEST(WidgetFold, ClosedFoldOpensForwardAndClosesBack)
{
    auto fold = make_fold(false, 50);
    EXPECT_TRUE(fold->is_folded());
    EXPECT_EQ(fold->content_area()->maximumHeight(), 0);
    spies s(fold.get());

    fold->open();
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.opened.count() == 1; }));
    EXPECT_EQ(fold->minimumHeight(), 230);
    EXPECT_EQ(fold->content_area()->maximumHeight(), 200);
    EXPECT_EQ(s.changed.at(0).at(0).toBool(), true);

    // Called only after the opened signal, so the closing starts from a finished opening and not
    // from the middle of one.
    fold->close();
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.closed.count() == 1; }));
    EXPECT_EQ(fold->maximumHeight(), 30);
    EXPECT_EQ(fold->content_area()->maximumHeight(), 0);

    fold->toggle();
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.opened.count() == 2; }));
    fold->set_folded(true);
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.closed.count() == 2; }));
    EXPECT_EQ(fold->maximumHeight(), 30);
    // open(), close(), toggle() and set_folded() each changed the state once, which makes four.
    EXPECT_EQ(s.changed.count(), 4);
}

TEST(WidgetFold, RequestsForTheCurrentStateDoNothing)
{
    for (bool open : {true, false}) {
        auto fold = make_fold(open, 20);
        spies s(fold.get());
        // Watching the button's clicked signal shows that a request for the current state doesn't
        // even reach the button.
        QSignalSpy clicks(fold->header_button(), &QAbstractButton::clicked);
        if (open) {
            fold->open();
            fold->set_folded(false);
        } else {
            fold->close();
            fold->set_folded(true);
        }
        // Five times the 20 ms duration, enough for an unwanted animation to finish and be
        // counted.
        kiv_test::spin(100);
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_EQ(s.total(), 0);
        EXPECT_EQ(fold->is_folded(), !open);
    }
}

TEST(WidgetFold, SecondContentLayoutReplacesTheFirstAndSignalsOnce)
{
    auto fold = make_fold(true, 20);
    // The QPointer becomes null when the layout is deleted, which shows that the old content is
    // freed and not merely detached.
    QPointer<QLayout> first = fold->content_area()->layout();
    fold->set_content_layout(content_of_height(100));
    EXPECT_TRUE(first.isNull());
    // The fold takes the new content height at once: 30 + 100 = 130.
    EXPECT_EQ(fold->maximumHeight(), 130);
    spies s(fold.get());
    fold->close();
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.changed.count() > 0; }));
    // Animations left over from the first content would signal a second time in this interval.
    kiv_test::spin(100);
    EXPECT_EQ(s.closed.count(), 1);
    EXPECT_EQ(s.changed.count(), 1);
}

TEST(WidgetFold, HeaderRowOrder)
{
    auto* given = new QPushButton("x");
    kiv::widget_fold fold("Title", given, 300, true);
    auto* before = new QLabel("before");
    auto* after = new QLabel("after");
    fold.insert_into_header_before_stretch(before);
    fold.insert_into_header_after_stretch(after);
    QHBoxLayout* row = fold.get_fold_row_layout();
    // The five items are the given button, a label with the title, the widget inserted before the
    // stretch, the stretch itself and the widget inserted after it.
    ASSERT_EQ(row->count(), 5);
    EXPECT_EQ(row->itemAt(0)->widget(), given);
    auto* title = qobject_cast<QLabel*>(row->itemAt(1)->widget());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Title");
    EXPECT_EQ(row->itemAt(2)->widget(), before);
    EXPECT_NE(row->itemAt(3)->spacerItem(), nullptr);
    EXPECT_EQ(row->itemAt(4)->widget(), after);
    // The button was passed in as a plain one. The fold makes it checkable and sets it to the open
    // state, because being checked is what stands for open.
    EXPECT_TRUE(given->isCheckable());
    EXPECT_TRUE(given->isChecked());

    // Without a given button the check box carries the title.
    kiv::widget_fold own("Photo");
    auto* box = qobject_cast<QCheckBox*>(own.header_button());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Photo");
    // The check box shows the title itself, so no separate title label is added to the row.
    EXPECT_EQ(own.get_fold_row_layout()->count(), 2);
    own.set_alternate_button_design();
    EXPECT_TRUE(box->styleSheet().contains("icon_arrow_up_2.png"));
}

TEST(WidgetFold, WithoutContentTheStateStillChanges)
{
    kiv::widget_fold fold("Empty");
    spies s(&fold);
    // The signals are checked right after this call with no wait: with no content to animate, the
    // change is reported before close() returns.
    fold.close();
    EXPECT_EQ(s.closed.count(), 1);
    EXPECT_EQ(s.changed.count(), 1);
}

// Light pixels of the picture inside the box, row by row (columns: transposed).
std::vector<int> lit_lines(const QImage& shot, const QRect& box, bool columns)
{
    // Lines without a light pixel are left out, so front() and back() are the first and last lines
    // of the drawn shape, not the edges of the box. A box with nothing light gives an empty list.
    std::vector<int> counts;
    const int lines = columns ? box.width() : box.height();
    const int length = columns ? box.height() : box.width();
    for (int i = 0; i < lines; ++i) {
        int lit = 0;
        // Each comparison adds 0 or 1. The limit of 110 lies between the panel's grey of 47 and
        // the text colour, whose grey value is about 207.
        for (int j = 0; j < length; ++j)
            lit += qGray(columns ? shot.pixel(box.left() + i, box.top() + j) : shot.pixel(box.left() + j, box.top() + i))
                > 110;
        if (lit > 0)
            counts.push_back(lit);
    }
    return counts;
}

TEST(WidgetFold, Screenshot)
{
    QWidget window;
    window.setStyleSheet("background-color:rgb(47,47,47);color:rgb(198,213,210);");
    auto* column = new QVBoxLayout(&window);
    // With no margins and no spacing, the folded section's y must equal the open section's height
    // exactly.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    kiv::widget_fold* folds[2];
    for (bool open : {true, false}) {
        auto* fold = new kiv::widget_fold(open ? "Open section" : "Folded section", nullptr, 300, open);
        auto* content = new QVBoxLayout;
        content->addWidget(new QLabel("A control"));
        content->addWidget(new QPushButton("A button"));
        fold->set_content_layout(content);
        column->addWidget(fold);
        folds[open ? 0 : 1] = fold;
    }
    // The stretch takes up the spare height, so the sections keep their own heights at the top of
    // the window.
    column->addStretch(1);
    window.resize(300, 220);
    window.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return window.isVisible(); }));
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(kiv_test::save_screenshot(shot));
    ASSERT_EQ(shot.size(), QSize(300, 220));

    // The folded section is its header row alone, right below the open one,
    // and the panel's grey follows it where its content would be.
    kiv::widget_fold& open = *folds[0];
    kiv::widget_fold& folded = *folds[1];
    const int header_h = folded.get_fold_row_layout()->sizeHint().height();
    EXPECT_EQ(folded.height(), header_h);
    EXPECT_EQ(folded.y(), open.height());
    EXPECT_GT(open.height(), header_h + 40);
    // Everything under the folded header down to the bottom of the window, where its hidden
    // content would show if it were painted.
    const QRect below(0, folded.y() + header_h, 300, 220 - folded.y() - header_h);
    EXPECT_TRUE(lit_lines(shot, below, false).empty());
    EXPECT_TRUE(kiv_test::pixel_near(shot, below.center(), {47, 47, 47}, 0));

    // Each header shows its title and its arrow: down when open, right when folded.
    for (kiv::widget_fold* fold : folds) {
        SCOPED_TRACE(fold->is_folded() ? "folded" : "open");
        QAbstractButton* b = fold->header_button();
        QStyleOptionButton option;
        // The style works out the indicator's place from the button's current size and state, so
        // nothing about the theme is fixed here. The result is in button coordinates and has to be
        // moved into window coordinates to match the picture.
        option.initFrom(b);
        const QRect indicator = b->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, b)
                                    .translated(b->mapTo(&window, QPoint(0, 0)));
        ASSERT_TRUE(indicator.isValid());
        const std::vector<int> rows = lit_lines(shot, indicator, false), columns = lit_lines(shot, indicator, true);
        ASSERT_GT(rows.size(), 3u);
        ASSERT_GT(columns.size(), 3u);
        if (fold->is_folded()) {
            // An arrow pointing right has its tallest column on the left and its tip on the right.
            // One pointing down has its widest row at the top. The extra 3 pixels keep soft edges
            // from deciding the result.
            EXPECT_GT(columns.front(), columns.back() + 3) << "a wide left edge narrowing to the right";
        } else {
            EXPECT_GT(rows.front(), rows.back() + 3) << "a wide top edge narrowing downwards";
        }
        // Starts 4 pixels right of the indicator, so the arrow's own light pixels are not taken
        // for title text.
        const QRect title(indicator.right() + 4, indicator.top(), b->width() - indicator.right() - 4, indicator.height());
        EXPECT_GT(lit_lines(shot, title, true).size(), 40u);
    }

    // The open section's content: its label's text and a dark button.
    QWidget* label = open.content_area()->findChild<QLabel*>();
    QWidget* button = open.content_area()->findChild<QPushButton*>();
    ASSERT_TRUE(label && button);
    EXPECT_GT(lit_lines(shot, QRect(label->mapTo(&window, QPoint(0, 0)), label->size()), true).size(), 40u);
    const QRect face(button->mapTo(&window, QPoint(0, 0)), button->size());
    // Sampled near the left edge at half height, inside the border and away from the centred text.
    EXPECT_LT(qGray(shot.pixel(face.left() + 6, face.center().y())), 90);
}

} // namespace
