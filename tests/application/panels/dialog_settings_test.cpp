/*
 * Checks the settings dialog against a real MainWindow: a test prepares the stored settings, edits
 * the dialog's widgets, clicks OK or closes it, then looks at the store, the message boxes and the
 * values the program took over. The window must settle before the store is cleared, or its
 * start-up steps would write into the emptied store. A dialog is made after the store is prepared,
 * because it reads its starting values from there. The static helpers for worker counts and the
 * memory line are called without a dialog, and the last test reads pixels from a saved picture.
 */
#include "kiv/base/global_storage.h"
#include "kiv/ui/language.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/label.h"
#include "kiv/widgets/qt_hybrid.h"
#include "panels/dialog_settings.h"
#include "support/event_wait.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/screenshot.h"
#include "window/main_window.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <thread>

namespace {

// The window's deferred start-up steps store its own values; they have run
// before a test looks at what the dialog stored.
void settle(MainWindow& window)
{
    // A timeout is reported as a failure, but the test carries on.
    EXPECT_TRUE(kiv_test::wait_for([&] { return window.restore_finished; }));
}

} // namespace

namespace {

int hardware_threads()
{
    // The standard allows hardware_concurrency() to return 0 when the number is unknown; the
    // result is then 1, so it can always serve as an expected worker count.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void clear_store(MainWindow& window)
{
    // Both stores are emptied: the window's own, and the companion's, whose "metadata" fills the
    // dialog's colour field selector. Fields left there by an earlier run would otherwise show up
    // in the next dialog.
    window.settings.clear();
    QSettings companion(QSettings::NativeFormat, QSettings::UserScope, "Norvath", "Tarnell");
    companion.clear();
}

} // namespace

TEST(dialog_settings, the_entry_checks_refuse_with_their_messages_and_store_nothing)
{
    struct case_t {
        const char* what;
        // Run on a freshly made dialog before OK is clicked; it spoils one entry and leaves the
        // others at their defaults, so one message is expected.
        std::function<void(sv_dialog_settings&)> edit;
        QString title;
        QString text;
    };
    // The limits are tried from outside: -1 and 42 for a compression of 0 to 9, and 0 for a
    // quality of 1 to 100. The suffix "/../x" breaks two rules at once and expects the message
    // about "/", so the slash has to be tested before the dots.
    const std::vector<case_t> cases{
        {"no format",
         [](sv_dialog_settings& d) {
             // All four are cleared because an empty store leaves PNG checked.
             for (auto* box : {d.png_box, d.jpeg_box, d.tiff_box, d.bmp_box})
                 box->setChecked(false);
         },
         "Invalid Selection", "You need to select at least one output format."},
        {"compression not a number", [](sv_dialog_settings& d) { d.png_compression_edit->setText("high"); },
         "Invalid PNG Compression Setting",
         "PNG Compression Strength Setting not recognized.\nEnter a number between 0 and 9."},
        {"compression empty", [](sv_dialog_settings& d) { d.png_compression_edit->setText(""); },
         "Invalid PNG Compression Setting",
         "PNG Compression Strength Setting not recognized.\nEnter a number between 0 and 9."},
        {"quality 0", [](sv_dialog_settings& d) { d.jpeg_quality_edit->setText("0"); }, "Invalid JPEG Quality Setting",
         "JPEG Quality Setting not recognized.\nEnter a number between 1 and 100."},
        {"quality not a number", [](sv_dialog_settings& d) { d.jpeg_quality_edit->setText("best"); },
         "Invalid JPEG Quality Setting", "JPEG Quality Setting not recognized.\nEnter a number between 1 and 100."},
        {"compression above 9", [](sv_dialog_settings& d) { d.png_compression_edit->setText("42"); },
         "Invalid PNG Compression Setting",
         "PNG Compression Strength Setting not recognized.\nEnter a number between 0 and 9."},
        {"compression below 0", [](sv_dialog_settings& d) { d.png_compression_edit->setText("-1"); },
         "Invalid PNG Compression Setting",
         "PNG Compression Strength Setting not recognized.\nEnter a number between 0 and 9."},
        {"suffix leading upwards", [](sv_dialog_settings& d) { d.postfix_edit->setText("/../x"); },
         "Invalid Suffix Setting",
         "The output postfix must not contain \"/\".\nEnter a suffix without \"/\", \"..\" or control characters."},
        {"suffix with a folder", [](sv_dialog_settings& d) { d.postfix_edit->setText("_a/b"); },
         "Invalid Suffix Setting",
         "The output postfix must not contain \"/\".\nEnter a suffix without \"/\", \"..\" or control characters."},
        {"suffix with dots", [](sv_dialog_settings& d) { d.postfix_edit->setText("_.."); },
         "Invalid Suffix Setting",
         "The output postfix must not contain \"..\".\nEnter a suffix without \"/\", \"..\" or control characters."},
    };
    MainWindow window;
    settle(window);
    for (const case_t& c : cases) {
        // Cleared for each case, so that any key found after the click was written by this dialog.
        clear_store(window);
        sv_dialog_settings dialog(&window, window.settings, window.workflow().recent);
        c.edit(dialog);
        // Made after the edit and anew for each case, so it counts only the boxes that the OK
        // click brings up.
        message_box_recorder boxes(QMessageBox::Ok);
        dialog.ok_button->click();
        // Stops the test when the count is wrong, since the next lines read boxes[0].
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical) << c.what;
        EXPECT_EQ(boxes.boxes[0].title, c.title) << c.what;
        EXPECT_EQ(boxes.boxes[0].text, c.text) << c.what;
        EXPECT_TRUE(window.settings.allKeys().isEmpty()) << c.what;
        EXPECT_NE(dialog.result(), int(QDialog::Accepted)) << c.what;
    }
}

TEST(dialog_settings, ok_stores_every_option_and_never_a_zero_worker_count)
{
    MainWindow window;
    settle(window);
    clear_store(window);
    // A profile that is neither sRGB nor Adobe RGB: both radios stay unchecked, and OK then stores
    // "invalid" in its place.
    window.settings.setValue("d50_fallback_profile", "displayp3");
    window.settings.setValue("settings_grid_size", 30.0);
    // The test changes nothing that belongs to this key, so it must still be "raw" after OK.
    window.settings.setValue("settings_file_filter", "raw");
    window.settings.setValue("settings_format_png_compression", 42); // edited by hand
    // The companion's colour fields fill the selector.
    {
        QSettings companion(QSettings::NativeFormat, QSettings::UserScope, "Norvath", "Tarnell");
        QJsonArray fields;
        // Only the two fields of type 5 may reach the selector. "Name", of type 4, is left out, so
        // the count is 2 and index 1 is "Bag", not "Name".
        fields.append(QJsonObject{{"display_name", "Shirt"}, {"code", "shirt"}, {"type", 5}});
        fields.append(QJsonObject{{"display_name", "Name"}, {"code", "name"}, {"type", 4}});
        fields.append(QJsonObject{{"display_name", "Bag"}, {"code", "bag"}, {"type", 5}});
        companion.setValue("metadata", QString::fromUtf8(QJsonDocument(fields).toJson()));
    }
    sv_dialog_settings dialog(&window, window.settings, window.workflow().recent);
    EXPECT_FALSE(dialog.srgb_radio->isChecked());
    EXPECT_FALSE(dialog.adobe_radio->isChecked());
    EXPECT_TRUE(dialog.png_box->isChecked());
    EXPECT_EQ(dialog.postfix_edit->text(), "_mv");
    EXPECT_EQ(dialog.png_compression_edit->text(), "9"); // held to 0-9 when read

    dialog.png_compression_edit->setText("0");
    dialog.jpeg_box->setChecked(true);
    dialog.jpeg_quality_edit->setText("85");
    dialog.postfix_edit->setText("_keyed");
    dialog.wheel_speed_edit->setText("700");
    dialog.custom_core_box->setChecked(true);
    // Custom counts are switched on with 0 typed, the case in the test's name: the stored count
    // must be the number of hardware threads. The empty buffer on the next line is accepted too
    // and stored as 0.
    dialog.core_count_edit->setText("0");
    dialog.buffer_edit->setText("");
    dialog.companion_box->setChecked(true);
    dialog.companion_combo->setCurrentIndex(1);
    dialog.grid_size_edit->setText("77"); // typed, not the fader: not stored
    // No box is expected here: the zero worker count and the empty buffer are corrected silently,
    // not refused like a bad compression or quality.
    message_box_recorder boxes;
    dialog.ok_button->click();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));

    QSettings& s = window.settings;
    EXPECT_EQ(s.value("settings_format_png_compression").toInt(), 0);
    EXPECT_TRUE(s.value("settings_format_jpeg").toBool());
    EXPECT_EQ(s.value("settings_format_jpeg_quality").toInt(), 85);
    EXPECT_EQ(s.value("settings_file_postfix").toString(), "_keyed");
    EXPECT_EQ(s.value("settings_mouse_wheel_speed").toInt(), 700);
    EXPECT_TRUE(s.value("settings_custom_core_count_enabled").toBool());
    EXPECT_EQ(s.value("settings_custom_core_count").toInt(), hardware_threads());
    EXPECT_EQ(s.value("settings_images_buffer").toInt(), 0);
    EXPECT_EQ(s.value("d50_fallback_profile").toString(), "invalid");
    EXPECT_EQ(s.value("lang").toString(), kiv::get_language_suffix("lang"));
    // The field's code is stored, not the display name "Bag".
    EXPECT_EQ(s.value("tn_color_metadata").toString(), "bag");
    EXPECT_TRUE(s.value("pick_tn_color_metadata").toBool());
    EXPECT_FLOAT_EQ(s.value("settings_grid_size").toFloat(), 30.0f);
    // The store held no grid colours, so OK writes the defaults, opaque grey and opaque white.
    // They are read with toUInt because, with the alpha byte at FF, they do not fit a signed
    // 32-bit int.
    EXPECT_EQ(s.value("settings_grid_color_1").toUInt(), 0xFF808080u);
    EXPECT_EQ(s.value("settings_grid_color_2").toUInt(), 0xFFFFFFFFu);
    EXPECT_EQ(s.value("settings_file_filter").toString(), "raw");
    EXPECT_EQ(dialog.companion_combo->count(), 2);
}

TEST(dialog_settings, worker_counts_and_buffer_values_are_brought_into_range)
{
    struct case_t {
        QString typed;
        int stored;
    };
    const int hw = hardware_threads();
    // Anything below 1 or not a number falls back to the hardware thread count, and 250 is cut to
    // 100. A valid count is not held to the hardware: "4" must give 4 even on a machine with two
    // threads.
    for (const case_t& c : std::vector<case_t>{{"4", 4}, {"1", 1}, {"0", hw}, {"-3", hw}, {"", hw}, {"x", hw}, {"250", 100}})
        EXPECT_EQ(sv_dialog_settings::valid_core_count(c.typed), c.stored) << c.typed.toStdString();

    MainWindow window;
    settle(window);
    // For the buffer, 0 is a valid value and also the fallback for negative, empty or unreadable
    // text.
    for (const case_t& c : std::vector<case_t>{{"512", 512}, {"0", 0}, {"-5", 0}, {"", 0}, {"lots", 0}}) {
        clear_store(window);
        sv_dialog_settings dialog(&window, window.settings, window.workflow().recent);
        dialog.buffer_edit->setText(c.typed);
        dialog.ok_button->click();
        EXPECT_EQ(window.settings.value("settings_images_buffer").toInt(), c.stored) << c.typed.toStdString();
    }
}

TEST(dialog_settings, memory_line_shows_the_planned_use_and_survives_a_missing_figure)
{
    const uint64_t mb = 1048576;
    struct case_t {
        uint64_t physical, available, used;
        QString buffer;
        uint64_t buffered;
        QString expected_tail;
    };
    // The planned use is the memory used now, less what the buffer already holds, plus the typed
    // buffer size: 400 - 200 + 1000 = 1200 MB, and 1200 of 8000 is 15%. The third case gives 400 -
    // 500 + 0 = -100 MB, so the sum must be signed although the inputs are not; -1.25% is shown as
    // -1%. With no memory available there is nothing to divide by, and the percentage becomes "?".
    const std::vector<case_t> cases{
        {16000 * mb, 8000 * mb, 400 * mb, "1000", 200 * mb, "it would use 1200 MB which is 15% of the available memory."},
        {16000 * mb, 8000 * mb, 400 * mb, "", 0, "it would use 400 MB which is 5% of the available memory."},
        {16000 * mb, 8000 * mb, 400 * mb, "0", 500 * mb, "it would use -100 MB which is -1% of the available memory."},
        {16000 * mb, 0, 400 * mb, "100", 0, "it would use 500 MB which is ?% of the available memory."},
    };
    for (const case_t& c : cases) {
        const QString text = sv_dialog_settings::memory_stats_text(c.physical, c.available, c.used, c.buffer, c.buffered);
        // Only the start and the end of the text are compared; wording between them may change
        // without failing the test.
        EXPECT_TRUE(text.endsWith(c.expected_tail)) << text.toStdString();
        EXPECT_TRUE(text.startsWith(QString("Currently a total of %1 MB of %2 MB physical memory are available.\n")
                                        .arg(c.available / mb)
                                        .arg(c.physical / mb)))
            << text.toStdString();
    }
}

TEST(dialog_settings, closing_without_ok_still_applies_the_stored_worker_count_and_buffer)
{
    MainWindow window;
    settle(window);
    clear_store(window);
    window.settings.setValue("settings_custom_core_count_enabled", true);
    window.settings.setValue("settings_custom_core_count", 0); // from an older, damaged store
    window.settings.setValue("settings_images_buffer", 64);
    // The answer is arranged before the dialog opens, because the checks right after
    // open_settings_dialog() need it closed by then.
    kiv_test::answer_modal<sv_dialog_settings>([](sv_dialog_settings* d) { d->reject(); });
    window.open_settings_dialog();
    // The stored 0 takes effect as the hardware thread count. The default of -1 would show that no
    // count had been put there at all.
    EXPECT_EQ((kiv::global_storage<std::string, int>::get("custom_core_count", -1)), hardware_threads());
    // The setting is in megabytes and the budget in bytes: 64 becomes 67108864.
    EXPECT_EQ(window.workflow().recent.budget, int64_t(64) << 20);
    EXPECT_EQ(window.settings.value("settings_custom_core_count").toInt(), 0); // nothing written

    // The same path with a valid count, this time closed with OK: 3 is applied as it stands.
    window.settings.setValue("settings_custom_core_count", 3);
    kiv_test::answer_modal<sv_dialog_settings>([](sv_dialog_settings* d) { d->ok_button->click(); });
    window.open_settings_dialog();
    EXPECT_EQ((kiv::global_storage<std::string, int>::get("custom_core_count", -1)), 3);
}

// Checked on the picture read back from the file: the dialog's grey, the
// tick in the checked "PNG" box and none in the "BMP" box, and the two
// transparency grid colours (grey and white from an empty store) in their
// swatches.
TEST(dialog_settings, screenshot)
{
    MainWindow window;
    settle(window);
    // With an empty store the dialog shows its defaults, which the expected boxes and swatch
    // colours below rely on.
    clear_store(window);
    sv_dialog_settings dialog(&window, window.settings, window.workflow().recent);
    dialog.show();
    const QImage shot = kiv_test::saved_screenshot(dialog.grab().toImage());
    ASSERT_FALSE(shot.isNull()) << "nothing read back from " << qPrintable(kiv_test::screenshot_path());
    // The picture must match the dialog pixel for pixel, since widget positions are used directly
    // as picture coordinates.
    ASSERT_EQ(shot.width(), dialog.width());
    ASSERT_EQ(shot.height(), dialog.height());
    // mapTo gives the position within the dialog even for a widget nested in other widgets, where
    // its own pos() would be relative to its parent.
    const auto in_dialog = [&dialog](const QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
    // The brightest grey in a check box's square (its left 20 pixels).
    const auto brightest_in_box = [&](const QWidget* box) {
        const QRect r = in_dialog(box);
        int most = 0;
        // Thirteen rows around the middle of the box, from 6 above to 6 below; the brightest pixel
        // is enough to find a light tick wherever its strokes run.
        for (int y = r.center().y() - 6; y <= r.center().y() + 6; ++y)
            for (int x = r.left(); x < r.left() + 20; ++x)
                most = std::max(most, qGray(shot.pixel(x, y)));
        return most;
    };
    const QColor grey(47, 47, 47);
    EXPECT_TRUE(kiv_test::pixel_near(shot, {1, 1}, grey, 0));
    EXPECT_TRUE(kiv_test::pixel_near(shot, {shot.width() - 2, shot.height() - 2}, grey, 0));
    // The states are settled first, so that a wrong default is not mistaken for a drawing error.
    ASSERT_TRUE(dialog.png_box->isChecked());
    ASSERT_FALSE(dialog.bmp_box->isChecked());
    // The two limits lie well apart: a tick must exceed 200, while an empty box must stay below
    // 120, which leaves room for a frame brighter than the dialog's grey of 47.
    EXPECT_GT(brightest_in_box(dialog.png_box), 200);
    EXPECT_LT(brightest_in_box(dialog.bmp_box), 120);
    // 128 is the 0x80 of the default grey 0xFF808080; a tolerance of 0 demands the exact colour.
    EXPECT_TRUE(kiv_test::pixel_near(shot, in_dialog(dialog.grid_swatch_1).center(), {128, 128, 128}, 0));
    EXPECT_TRUE(kiv_test::pixel_near(shot, in_dialog(dialog.grid_swatch_2).center(), {255, 255, 255}, 0));
}
