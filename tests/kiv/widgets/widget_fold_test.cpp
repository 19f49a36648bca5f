#include "kiv/widgets/widget_fold.h"
#include "support/event_wait.h"
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A content layout whose size hint is `height` pixels high.
QLayout* content_of_height(int height)
{
    auto* content = new QVBoxLayout;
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
    EXPECT_EQ(fold->minimumHeight(), 230);
    EXPECT_EQ(fold->maximumHeight(), 230);
    EXPECT_EQ(fold->content_area()->maximumHeight(), 200);
    ASSERT_TRUE(kiv_test::wait_for([&] { return fold->height() == 230; }));
    EXPECT_FALSE(fold->is_folded());

    spies s(fold.get());
    fold->header_button()->click(); // uncheck, as the user does
    EXPECT_TRUE(fold->is_folded());
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.changed.count() > 0; }));
    EXPECT_EQ(fold->minimumHeight(), 30);
    EXPECT_EQ(fold->maximumHeight(), 30);
    EXPECT_EQ(fold->content_area()->maximumHeight(), 0);
    kiv_test::spin(400); // nothing further arrives
    EXPECT_EQ(s.closed.count(), 1);
    EXPECT_EQ(s.opened.count(), 0);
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

    fold->close();
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.closed.count() == 1; }));
    EXPECT_EQ(fold->maximumHeight(), 30);
    EXPECT_EQ(fold->content_area()->maximumHeight(), 0);

    fold->toggle();
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.opened.count() == 2; }));
    fold->set_folded(true);
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.closed.count() == 2; }));
    EXPECT_EQ(fold->maximumHeight(), 30);
    EXPECT_EQ(s.changed.count(), 4);
}

TEST(WidgetFold, RequestsForTheCurrentStateDoNothing)
{
    for (bool open : {true, false}) {
        auto fold = make_fold(open, 20);
        spies s(fold.get());
        QSignalSpy clicks(fold->header_button(), &QAbstractButton::clicked);
        if (open) {
            fold->open();
            fold->set_folded(false);
        } else {
            fold->close();
            fold->set_folded(true);
        }
        kiv_test::spin(100);
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_EQ(s.total(), 0);
        EXPECT_EQ(fold->is_folded(), !open);
    }
}

TEST(WidgetFold, SecondContentLayoutReplacesTheFirstAndSignalsOnce)
{
    auto fold = make_fold(true, 20);
    QPointer<QLayout> first = fold->content_area()->layout();
    fold->set_content_layout(content_of_height(100));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(fold->maximumHeight(), 130);
    spies s(fold.get());
    fold->close();
    ASSERT_TRUE(kiv_test::wait_for([&] { return s.changed.count() > 0; }));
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
    ASSERT_EQ(row->count(), 5);
    EXPECT_EQ(row->itemAt(0)->widget(), given);
    auto* title = qobject_cast<QLabel*>(row->itemAt(1)->widget());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Title");
    EXPECT_EQ(row->itemAt(2)->widget(), before);
    EXPECT_NE(row->itemAt(3)->spacerItem(), nullptr);
    EXPECT_EQ(row->itemAt(4)->widget(), after);
    EXPECT_TRUE(given->isCheckable());
    EXPECT_TRUE(given->isChecked());

    // Without a given button the check box carries the title.
    kiv::widget_fold own("Photo");
    auto* box = qobject_cast<QCheckBox*>(own.header_button());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Photo");
    EXPECT_EQ(own.get_fold_row_layout()->count(), 2);
    own.set_alternate_button_design();
    EXPECT_TRUE(box->styleSheet().contains("icon_arrow_up_2.png"));
}

TEST(WidgetFold, WithoutContentTheStateStillChanges)
{
    kiv::widget_fold fold("Empty");
    spies s(&fold);
    fold.close();
    EXPECT_EQ(s.closed.count(), 1);
    EXPECT_EQ(s.changed.count(), 1);
}

TEST(WidgetFold, Screenshot)
{
    QWidget window;
    window.setStyleSheet("background-color:rgb(47,47,47);color:rgb(198,213,210);");
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (bool open : {true, false}) {
        auto* fold = new kiv::widget_fold(open ? "Open section" : "Folded section", nullptr, 300, open);
        auto* content = new QVBoxLayout;
        content->addWidget(new QLabel("A control"));
        content->addWidget(new QPushButton("A button"));
        fold->set_content_layout(content);
        column->addWidget(fold);
    }
    column->addStretch(1);
    window.resize(300, 220);
    window.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return window.isVisible(); }));
    kiv_test::spin(50);
    QDir().mkpath("screenshots");
    EXPECT_TRUE(window.grab().save("screenshots/WidgetFold.Screenshot.png"));
}

} // namespace
