// Numbers and paths from a damaged settings store: the defaults stand, ranges
// hold, nothing overflows, and a device named as a file is never read.
#include "kiv/base/global_storage.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "support/event_wait.h"
#include "support/hostile_fixtures.h"
#include "support/message_box_recorder.h"
#include "support/std_stream_capture.h"
#include "window/main_window.h"
#include "window/problem_notice.h"
#include "window/settings_numbers.h"
#include "window/widget_theme.h"
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSettings>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The settings of a damaged fixture, as the window's store holds them.
void store_fixture(const QString& name)
{
    // The fixture is copied key by key into the default store, which is the one the window opens.
    // That store is cleared first, so no key of an earlier test survives beside the damaged ones.
    const QSettings damaged(kiv_test::damaged_fixture_path(name), QSettings::IniFormat);
    QSettings store;
    store.clear();
    for (const QString& key : damaged.allKeys())
        store.setValue(key, damaged.value(key));
    // Writes the copy out now instead of at some later pass of the event loop.
    store.sync();
}

} // namespace

TEST(settings_numbers, numbers_that_are_not_finite_leave_the_default)
{
    QSettings s;
    // Text that is not a finite number gives the default 0.5, while a finite number out of range
    // is clamped to the nearer limit. 1e300 does not fit a float, yet it counts as finite and
    // gives 1.0, so the range has to be applied before narrowing.
    const struct {
        const char* stored;
        float expected;
    } rows[] = {{"0.25", 0.25f}, {"nan", 0.5f}, {"inf", 0.5f}, {"-inf", 0.5f}, {"1e300", 1.0f},
                {"-3", 0.0f},    {"x", 0.5f},   {"", 0.5f}};
    for (const auto& r : rows) {
        s.setValue("value_midrange", r.stored);
        EXPECT_EQ(stored_float(s, "value_midrange", 0.5f, 0.0f, 1.0f), r.expected) << r.stored;
    }
    // A key that is absent gives the default as well.
    s.remove("value_midrange");
    EXPECT_EQ(stored_float(s, "value_midrange", 0.5f, 0.0f, 1.0f), 0.5f);

    // One bad coordinate discards the whole point: the valid 3 is not kept.
    s.setValue("view_center", QPointF(std::nan(""), 3));
    EXPECT_EQ(stored_point(s, "view_center", QPointF(0, 0)), QPointF(0, 0));
    s.setValue("view_center", QPointF(-2.5, 3));
    EXPECT_EQ(stored_point(s, "view_center", QPointF(0, 0)), QPointF(-2.5, 3));

    // The setting counts units of 2^20 bytes, so the largest budget is the highest multiple of
    // 2^20 an int64_t holds: 8796093022207 units.
    const int64_t most = (std::numeric_limits<int64_t>::max() >> 20) << 20;
    // A count too large to be shifted into bytes is capped at that budget. Negative counts, words
    // and numbers too long for 64 bits give 0.
    const struct {
        QVariant stored;
        int64_t bytes;
    } budgets[] = {{"64", int64_t(64) << 20},
                   {"9223372036854775807", most},
                   {"8796093022207", most}, // the largest that fits exactly
                   {"-5", 0},
                   {"0", 0},
                   {"many", 0},
                   {"99999999999999999999999", 0}};
    for (const auto& b : budgets) {
        s.setValue("settings_images_buffer", b.stored);
        EXPECT_EQ(stored_images_budget(s), b.bytes) << b.stored.toString().toStdString();
    }
}

TEST(settings_numbers, a_window_started_on_a_nan_black_point_and_a_huge_buffer_keeps_finite_values)
{
    store_fixture("settings_nan_black_huge_buffer.conf");
    {
        // The inner scope ends this QSettings, and with that writes its changes, before the window
        // is built and reads them.
        QSettings s;
        s.setValue("value_white_manual", "inf");
        s.setValue("view_center", "@Point(nan nan)");
        s.setValue("settings_custom_core_count_enabled", true);
        s.setValue("settings_custom_core_count", 1000000);
    }
    auto window = std::make_unique<MainWindow>();
    // Read before show(), so these values come from the constructor and not from the deferred
    // steps of the restore.
    const kiv::black_white_point_optimizer& bw = *window->bw_point_widget;
    EXPECT_EQ(bw.value_black, 0.0f);
    EXPECT_EQ(bw.value_white_manual, 1.0f);
    EXPECT_EQ(window->workflow().recent.budget, (std::numeric_limits<int64_t>::max() >> 20) << 20);
    using workers = kiv::global_storage<std::string, int>;
    // The stored 1000000 is cut to 100. The fallback of 0 makes a missing entry fail here too.
    EXPECT_EQ(workers::get("custom_core_count", 0), 100);
    // The restore's deferred steps run (zoom and centre included) and the
    // values written back are numbers.
    window->show();
    // Saving has to wait for this, or the check below would miss what the deferred steps do to the
    // values.
    ASSERT_TRUE(kiv_test::wait_for([&] { return window->restore_finished; }));
    window->save_settings();
    QSettings s;
    s.sync();
    // Qt parses "nan" and "inf" as valid doubles, so ok alone would accept them; hence the
    // separate test for a finite value.
    for (const char* key : {"value_black", "value_white", "value_black_manual", "value_white_manual", "value_midrange"}) {
        bool ok = false;
        const double v = s.value(key).toDouble(&ok);
        EXPECT_TRUE(ok && std::isfinite(v) && v >= 0 && v <= 1) << key << " = " << s.value(key).toString().toStdString();
    }
    const QPointF centre = s.value("view_center").toPointF();
    EXPECT_TRUE(std::isfinite(centre.x()) && std::isfinite(centre.y()));
}

// /dev/zero never reaches an end, so a plain read of the whole file would not return. Each fixture
// names it in a different setting, and the start must finish with no background loaded.
TEST(settings_numbers, a_device_named_as_last_background_or_theme_background_is_never_read)
{
    for (const char* fixture : {"settings_last_background_dev_zero.conf", "settings_theme_background_dev_zero.conf"}) {
        SCOPED_TRACE(fixture);
        store_fixture(fixture);
        // The recorder and the stream capture exist before the window, so boxes and messages from
        // its constructor are caught too.
        message_box_recorder boxes;
        std_stream_capture streams;
        auto window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(kiv_test::wait_for([&] { return window->restore_finished; }));
        // Any tile in the strip paints its preview: black, nothing read.
        for (int i = 0; i < window->themes.row()->count(); ++i)
            if (auto* tile = qobject_cast<widget_theme*>(window->themes.row()->itemAt(i)->widget())) {
                // The middle of the 75 x 50 preview, where a background that had been decoded
                // would show.
                EXPECT_EQ(tile->preview_image().pixel(37, 25), 0xFF000000u);
            }
        const auto out = streams.take();
        EXPECT_FALSE(window->engine().background);
        EXPECT_TRUE(window->background_path_edit->text().isEmpty());
        // The message and the notice are expected only for the last background; for the theme the
        // black preview and the empty background are what is checked.
        if (QByteArray(fixture).contains("last_background")) {
            EXPECT_TRUE(out.err.contains("Can't load /dev/zero. It is not a regular file")) << out.err.toStdString();
            // Nobody asked for the file just now: the window says so in its
            // notice strip, not in a box that would hold the start.
            EXPECT_TRUE(boxes.boxes.empty());
            // The text is worth comparing only if the strip is really shown, so a hidden one ends
            // the test here.
            ASSERT_FALSE(window->notice->isHidden());
            EXPECT_TRUE(window->notice->text().contains("/dev/zero")) << window->notice->text().toStdString();
        }
    }
}
