// The window's state between runs: every value goes into the settings file
// and comes back in a new window; nothing is written while a window is being
// built; the last photo keeps its brush.
#include "application/engine/lut_test_support.h"
#include "application/workflow/photo_files.h"
#include "kiv/base/global_storage.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/dial.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/panel_values.h"
#include "support/event_wait.h"
#include "support/message_box_recorder.h"
#include "support/widget_lookup.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using flags = kiv::global_storage<std::string, bool>;

// A default-built QSettings opens the store named by the application's organization and name, the
// same one the tests read back later. It has to run before a window is built, because a new window
// restores from whatever it finds there.
void clear_store()
{
    QSettings s;
    s.clear();
    // Writes the removal out at once instead of leaving it to a later event loop pass.
    s.sync();
}

// The window's deferred restore steps (timers of 5 ms up to about 200 ms, the
// view's last) have run.
void let_restore_finish(const MainWindow& w)
{
    // A fatal assertion leaves only this function, which is why it returns void. After a timeout
    // the calling test carries on with the failure already recorded.
    ASSERT_TRUE(kiv_test::wait_for([&] { return w.restore_finished; }));
}

QPointF view_centre(MainWindow& w)
{
    // The halves are whole viewport pixels, so the point can be off by up to one pixel. At the
    // 25-fold zoom used below that is 1 / 25 = 0.04 scene units, far under the tolerance of 1 the
    // tests allow.
    const QWidget* port = w.main_view->viewport();
    return w.main_view->mapToScene(port->width() / 2, port->height() / 2);
}

// The type of the expected value picks the comparison, not the type of the stored one, since a
// value read from a settings file may come back as text. A stored "12" therefore matches an
// expected integer 12.
bool same_value(const QVariant& stored, const QVariant& expected)
{
    switch (static_cast<int>(expected.type())) {
    case QMetaType::Bool:
        return stored.toBool() == expected.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // The tolerance is relative above 1 and absolute below it: an expected 1500000 allows a
        // difference of 1500, an expected 0.2 allows 0.001. This absorbs the rounding between
        // float and double.
        return std::fabs(stored.toDouble() - expected.toDouble()) <= 1e-3 * std::max(1.0, std::fabs(expected.toDouble()));
    case QMetaType::QPointF: {
        const QPointF d = stored.toPointF() - expected.toPointF();
        return std::fabs(d.x()) < 1e-6 && std::fabs(d.y()) < 1e-6;
    }
    // Everything else, paths and the texts of edit fields included, must match exactly as text.
    default:
        return stored.toString() == expected.toString();
    }
}

// One stored value: how the first window's user sets it, what the store then
// holds, and how the second window shows it.
struct stored_case {
    // Also the label in the failure message, so that a failing row can be found in the table.
    const char* key;
    // Empty when an earlier row's change already sets this value too, as one radio button switches
    // off the others of its group.
    std::function<void(MainWindow&)> change;
    // An invalid QVariant means the value is known only at run time; the test then takes the
    // centre measured in the first window.
    QVariant expected;
    // Looks at the window's widgets, items or engine rather than at the store, so it fails if a
    // value was stored but not applied.
    std::function<bool(MainWindow&)> restored;
};

// The limit itself still counts as near.
bool near(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

} // namespace

// One window takes all the changes in table order and is destroyed, the store is compared with the
// expected values, and then a second window built on that store is asked for each value. A row
// that fails in the first half points to saving, one that fails only in the second half to
// restoring.
TEST(settings_store, every_value_goes_into_the_file_and_comes_back_in_a_new_window)
{
    message_box_recorder boxes;
    // Declared before both windows and so destroyed after them: the second window loads the photo,
    // the background and the look again from these paths.
    kiv_test::photo_folder files;
    const QString photo = files.picture("last.png", 60, 40, qRgb(20, 200, 30));
    const QString background = files.picture("backdrop.png", 90, 60, qRgb(90, 90, 200));
    const QString look = files.path("look.cube");
    // A table with an edge of 5 has 5 x 5 x 5 = 125 entries; the restored look is recognised by
    // that edge length.
    write_text_file(look, cube_identity(5, 125));
    const QString output = files.folder() + "out/";
    // Filled by the view_center row while the first window lives, then used twice: as that row's
    // expected stored value and as the reference for the second window. The lambdas hold it by
    // reference, so it must outlive the table's use.
    QPointF stored_centre;

    // The order of the rows matters. Rows without a change rely on the row that set their value,
    // the photo is loaded before it is scaled and shifted, and the zoom comes before the centre. A
    // row inserted in between must not disturb values set above it, since they are stored only at
    // the end.
    const std::vector<stored_case> cases = {
        {"settings_file_last_photo",
         [&](MainWindow& w) {
             // The photo is 60 pixels wide, which the restored check uses to tell that the picture
             // itself was loaded again and not just its path.
             w.workflow().load_photo(photo, true, true, false);
             w.fit(false);
         },
         photo,
         [&](MainWindow& w) { return w.workflow().photo_path == photo && w.engine().working_photo().width() == 60; }},
        {"settings_file_last_background", [&](MainWindow& w) { w.load_background(background, true, true); },
         background,
         [&](MainWindow& w) { return w.background_path_edit->text() == background && w.engine().background_work.width() == 90; }},
        {"settings_file_last_scale", [](MainWindow& w) { w.scale_dial->setValue_float(150.0f); }, 1500000,
         [](MainWindow& w) {
             // 150 percent on the dial is stored as 150 x 10000 = 1500000 and comes back as a
             // photo_scale of 1.5. Both items are checked because each holds its own copy of the
             // scale.
             return near(w.main_item->photo_scale, 1.5f, 1e-4f) && near(w.external_item->photo_scale, 1.5f, 1e-4f);
         }},
        // The shift arrows move both items and show the shift.
        {"settings_file_last_offset_x",
         [](MainWindow& w) {
             // Sets both coordinates at once, so the settings_file_last_offset_y row below has no
             // change of its own and expects the -7 from here.
             w.set_photo_shift(QPoint(12, -7));
             w.update_photo_offset();
             w.shift_x_readout->setText("12");
             w.shift_y_readout->setText("-7");
         },
         12,
         [](MainWindow& w) {
             return w.main_item->photo_shift == QPoint(12, -7) && w.external_item->photo_shift == QPoint(12, -7) &&
                    w.shift_x_readout->text() == "12";
         }},
        {"settings_file_last_offset_y", nullptr, -7, [](MainWindow& w) { return w.shift_y_readout->text() == "-7"; }},
        // Written by the look chooser and the output folder button themselves.
        {"path_lut", [&](MainWindow& w) { w.settings.setValue("path_lut", look); }, look,
         [&](MainWindow& w) { return w.engine().lut_file.path == look && w.engine().lut.edge_length == 5; }},
        {"path_save", [&](MainWindow& w) { w.settings.setValue("path_save", output); }, output,
         [&](MainWindow& w) { return w.workflow().save_folder == output; }},
        {"settings_images_buffer", [](MainWindow& w) { w.settings.setValue("settings_images_buffer", 64); }, 64,
         [](MainWindow& w) { return w.workflow().recent.budget == (int64_t(64) << 20); }},
        {"chromakey_color", [](MainWindow& w) { w.key_colour_group->button(2)->click(); }, 1,
         [](MainWindow& w) { return w.engine().key_color == 1 && w.key_colour_group->button(2)->isChecked(); }},
        {"rb_output_size", [](MainWindow& w) { w.fixed_size_radio->setChecked(true); }, true,
         [](MainWindow& w) { return w.fixed_size_radio->isChecked(); }},
        {"rb_output_keep_motive", nullptr, false, [](MainWindow& w) { return !w.keep_subject_radio->isChecked(); }},
        {"rb_output_keep_size", nullptr, false, [](MainWindow& w) { return !w.keep_original_size_radio->isChecked(); }},
        {"rb_output_only_center", nullptr, false, [](MainWindow& w) { return !w.center_subject_radio->isChecked(); }},
        {"rb_output_size_percent", [](MainWindow& w) { w.padding_percent_button->setChecked(true); }, true,
         [](MainWindow& w) { return w.padding_percent_button->isChecked(); }},
        {"rb_output_size_px", nullptr, false, [](MainWindow& w) { return !w.padding_px_button->isChecked(); }},
        {"rb_output_keep_motive_percent", [](MainWindow& w) { w.margin_percent_button->setChecked(true); }, true,
         [](MainWindow& w) { return w.margin_percent_button->isChecked(); }},
        {"rb_output_keep_motive_px", nullptr, false, [](MainWindow& w) { return !w.margin_px_button->isChecked(); }},
        {"le_output_keep_motive_border", [](MainWindow& w) { w.margin_edit->setText("12"); }, "12",
         [](MainWindow& w) { return w.margin_edit->text() == "12"; }},
        {"le_output_size_border", [](MainWindow& w) { w.padding_edit->setText("7"); }, "7",
         [](MainWindow& w) { return w.padding_edit->text() == "7"; }},
        {"le_output_size_x", [](MainWindow& w) { w.size_x_edit->setText("800"); }, "800",
         [](MainWindow& w) { return w.size_x_edit->text() == "800"; }},
        {"le_output_size_y", [](MainWindow& w) { w.size_y_edit->setText("600"); }, "600",
         [](MainWindow& w) { return w.size_y_edit->text() == "600"; }},
        {"cb_output_shrink_rect_as_subject_size", [](MainWindow& w) { w.use_crop_as_subject_box->setChecked(true); },
         true, [](MainWindow& w) { return w.use_crop_as_subject_box->isChecked(); }},
        {"b_border_padding", [](MainWindow& w) { w.show_subject_box_button->setChecked(true); }, true,
         [](MainWindow& w) { return w.show_subject_box_button->isChecked(); }},
        {"brush_smoothness", [](MainWindow& w) { w.brush_smoothness_fader->set_value(1500, true); }, 1500,
         [](MainWindow& w) { return near(w.brush_smoothness_fader->value_float(), 1500, 1); }},
        {"stain_remover", [](MainWindow& w) { w.dust_fader->set_value(2000, true); }, 2000.0,
         [](MainWindow& w) { return w.remove_dust_edit->text() == "100"; }},
        {"mask_blur", [](MainWindow& w) { w.blur_fader->set_value(1000, true); }, 1000.0,
         [](MainWindow& w) { return w.mask_blur_edit->text() == "10"; }},
        {"mask_blur_alt", [](MainWindow& w) { w.blur_in_box->setChecked(true); }, true,
         [](MainWindow& w) { return w.blur_in_box->isChecked(); }},
        {"mask_enlarge", [](MainWindow& w) { w.enlarge_fader->set_value(1500, true); }, 1500.0,
         [](MainWindow& w) { return w.mask_enlarge_edit->text() == "31"; }},
        {"b_show_stain_remover", [](MainWindow& w) { w.highlight_stains_button->setChecked(true); }, true,
         [](MainWindow& w) { return w.highlight_stains_button->isChecked(); }},
        {"b_mask_border", [](MainWindow& w) { w.highlight_alpha_button->setChecked(true); }, true,
         [](MainWindow& w) { return w.highlight_alpha_button->isChecked(); }},
        {"background_type", [](MainWindow& w) { w.background_type_buttons[2]->click(); }, 2,
         [](MainWindow& w) { return w.main_view->background_type == 2; }},
        {"background_color", [](MainWindow& w) { w.brightness_dial->setValue(90000); }, 90000,
         [](MainWindow& w) { return w.brightness_dial->value() == 90000; }},
        {"fold_navigator", [](MainWindow& w) { w.navigation_fold->set_folded(true); }, true,
         [](MainWindow& w) { return w.navigation_fold->is_folded(); }},
        {"fold_photo", [](MainWindow& w) { w.photo_fold->set_folded(true); }, true,
         [](MainWindow& w) { return w.photo_fold->is_folded(); }},
        {"fold_background", [](MainWindow& w) { w.background_fold->set_folded(true); }, true,
         [](MainWindow& w) { return w.background_fold->is_folded(); }},
        {"fold_mask", [](MainWindow& w) { w.mask_fold->set_folded(true); }, true,
         [](MainWindow& w) { return w.mask_fold->is_folded(); }},
        {"fold_shadow", [](MainWindow& w) { w.manipulations_fold->set_folded(true); }, true,
         [](MainWindow& w) { return w.manipulations_fold->is_folded(); }},
        {"fold_theme", [](MainWindow& w) { w.themes.fold()->set_folded(true); }, true,
         [](MainWindow& w) { return w.themes.fold()->is_folded(); }},
        {"fold_save", [](MainWindow& w) { w.save_fold->set_folded(true); }, true,
         [](MainWindow& w) { return w.save_fold->is_folded(); }},
        {"cb_rotation_bilinear", [](MainWindow& w) { w.interpolated_pixels_box->setChecked(false); }, false,
         [](MainWindow& w) { return !w.interpolated_pixels_box->isChecked(); }},
        {"cb_rotation_correction",
         [](MainWindow& w) {
             // With its signals blocked the box changes state without running anything connected
             // to it, so this row tests only that the state is stored. The blocker ends with the
             // lambda.
             const QSignalBlocker quiet(w.auto_correct_box);
             w.auto_correct_box->setChecked(true);
         },
         true, [](MainWindow& w) { return w.auto_correct_box->isChecked(); }},
        {"dial_rotation", [](MainWindow& w) { w.rotation_dial->setValue(12500); }, 12.5,
         [](MainWindow& w) { return w.rotation_dial->value() == 12500; }},
        {"chroma_factor", [](MainWindow& w) { w.recover_colors_dial->setValue(7000); }, 7000,
         [](MainWindow& w) { return w.recover_colors_dial->value() == 7000; }},
        {"desaturate_key", [](MainWindow& w) { w.desaturate_key_dial->setValue(55000); }, 55000,
         [](MainWindow& w) { return w.desaturate_key_dial->value() == 55000; }},
        {"artificial_shadow", [](MainWindow& w) { w.shadow_box->setChecked(true); }, true,
         [](MainWindow& w) { return w.shadow_box->isChecked(); }},
        {"shadow_blur", [](MainWindow& w) { w.shadow_blur_fader->set_value(400, true); }, 400.0,
         [](MainWindow& w) { return w.shadow_blur_edit->text() == "400"; }},
        {"shadow_strength", [](MainWindow& w) { w.shadow_intensity_fader->set_value(250, true); }, 250.0,
         [](MainWindow& w) { return w.shadow_intensity_edit->text() == "250"; }},
        {"shadow_vertical_offset", [](MainWindow& w) { w.shadow_offset_fader->set_value(120, true); }, 120.0,
         [](MainWindow& w) { return w.shadow_offset_edit->text() == "120"; }},
        {"value_black", [](MainWindow& w) { w.bw_point_widget->set_value_black(0.2f); }, 0.2,
         [](MainWindow& w) { return near(w.bw_point_widget->value_black, 0.2f, 0.01f); }},
        {"value_white", [](MainWindow& w) { w.bw_point_widget->set_value_white(0.7f); }, 0.7,
         [](MainWindow& w) { return near(w.bw_point_widget->value_white, 0.7f, 0.01f); }},
        // The user's own points follow the knots the user moved.
        {"value_black_manual", nullptr, 0.2,
         [](MainWindow& w) { return near(w.bw_point_widget->value_black_manual, 0.2f, 0.01f); }},
        {"value_white_manual", nullptr, 0.7,
         [](MainWindow& w) { return near(w.bw_point_widget->value_white_manual, 0.7f, 0.01f); }},
        {"value_midrange",
         [](MainWindow& w) {
             w.bw_point_widget->set_value_midrange(0.4f);
             w.bw_point_widget->update_value_midrange_by_value();
         },
         0.4, [](MainWindow& w) { return near(w.bw_point_widget->value_midrange, 0.4f, 0.01f); }},
        // Zoomed in far enough that the view can scroll to the centre below.
        {"view_zoom", [](MainWindow& w) { w.zoom(2500); }, 25.0,
         [](MainWindow& w) { return near(static_cast<float>(w.main_view->transform().m11()), 25.0f, 1e-3f); }},
        {"view_center",
         [&](MainWindow& w) {
             kiv_test::spin(50);
             w.main_view->centerOn(QPointF(20, 15));
             // Measured after scrolling instead of assumed to be (20, 15): the scroll bars move in
             // whole pixels, so the centre reached can differ slightly, and the stored point is
             // compared to within 1e-6.
             stored_centre = view_centre(w);
         },
         QVariant(), // the scene point under the view's centre, known once the first window has it
         [&](MainWindow& w) {
             // One scene unit is 25 view pixels at this zoom, so small differences in the scroll
             // position pass while a centre that was not restored does not.
             const QPointF d = view_centre(w) - stored_centre;
             return std::fabs(d.x()) <= 1 && std::fabs(d.y()) <= 1;
         }},
    };

    // Values left by an earlier test would otherwise be restored into the first window and could
    // make a row pass without its change.
    clear_store();
    {
        MainWindow first;
        first.show();
        // The changes must wait for the deferred restore steps, which could otherwise run after
        // them and put other values in their place.
        let_restore_finish(first);
        for (const stored_case& c : cases)
            if (c.change)
                c.change(first);
        // The window's end writes the values.
    }
    // The centre the first window scrolled to is the one it stored.
    EXPECT_NEAR(stored_centre.x(), 20, 1);
    // Also shows that the view_center row ran at all: an untouched stored_centre would still be
    // (0, 0).
    EXPECT_NEAR(stored_centre.y(), 15, 1);
    // Opened after the first window is gone, because the values are written by its end.
    QSettings store;
    for (const stored_case& c : cases) {
        SCOPED_TRACE(c.key);
        // Checked before the value, since a missing key reads as false or 0 and would pass for
        // rows that expect false, such as rb_output_keep_motive.
        ASSERT_TRUE(store.contains(c.key));
        const QVariant expected = c.expected.isValid() ? c.expected : QVariant(stored_centre);
        EXPECT_TRUE(same_value(store.value(c.key), expected))
            << store.value(c.key).toString().toStdString() << " " << store.value(c.key).toDouble();
    }

    // Gets nothing but the store and the files, so whatever its checks find was restored from
    // there.
    MainWindow second;
    second.show();
    let_restore_finish(second);
    // Several rows compare what the panel shows, not the stored number: a stain_remover of 2000
    // reads "100", a mask_blur of 1000 reads "10" and a mask_enlarge of 1500 reads "31". A
    // dial_rotation stored as 12.5 puts the dial back at 12500.
    for (const stored_case& c : cases) {
        if (c.restored) {
            EXPECT_TRUE(c.restored(second)) << "restored: " << c.key << " zoom " << second.main_view->transform().m11()
                                            << " centre " << view_centre(second).x() << "," << view_centre(second).y()
                                            << " stored " << stored_centre.x() << "," << stored_centre.y();
        }
    }
}

// The first part looks at the store straight after the constructor. The second calls save_settings
// under each combination of the two conditions that can hold it back.
TEST(settings_store, nothing_is_written_before_construction_completes_or_while_the_last_files_reload)
{
    clear_store();
    MainWindow w;
    // Right after construction the store holds none of the window's own keys.
    for (const char* key : {"settings_file_last_photo", "view_zoom", "view_center", "rb_output_keep_motive",
                            "fold_theme", "fold_save", "chromakey_color", "background_type", "value_midrange"})
        EXPECT_FALSE(w.settings.contains(key)) << key;
    // The flag belongs to the whole program, so one left set by the constructor would also
    // suppress later saves, as the {true, true, false} case shows.
    EXPECT_FALSE(flags::get("sv_dont_save_settings", false));

    // Saving needs both a completed construction and no reload in progress; the last row is the
    // only one that writes and proves that the others are not empty for some different reason.
    const struct {
        bool complete;
        bool reloading;
        bool writes;
    } cases[] = {{false, false, false}, {true, true, false}, {false, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.complete << c.reloading);
        // Each case starts from an empty store, so a key that is found was written by this call.
        // QSettings objects of one process share the data of a store, so the window's own settings
        // object sees the clearing too.
        clear_store();
        w.construction_complete = c.complete;
        if (c.reloading)
            flags::set("sv_dont_save_settings", true);
        w.save_settings();
        // Removed before the checks, so that the flag reaches neither the next case nor the save
        // at the window's end.
        flags::erase("sv_dont_save_settings");
        EXPECT_EQ(w.settings.contains("background_type"), c.writes);
        EXPECT_EQ(w.settings.contains("fold_mask"), c.writes);
    }
}

// A first window with a few unusual values fills the store, and the keys and values are noted
// before the second window is built. Its constructor sets widgets while restoring, and none of
// that may find its way back into the store.
TEST(settings_store, building_a_window_leaves_every_stored_value_as_it_was)
{
    message_box_recorder boxes;
    kiv_test::photo_folder files;
    const QString photo = files.picture("p.png", 60, 40, qRgb(20, 200, 30));
    clear_store();
    {
        MainWindow first;
        first.workflow().load_photo(photo, true, true, false);
        first.zoom(300);
        first.brush_smoothness_fader->set_value(1200, true);
        first.fixed_size_radio->setChecked(true);
        first.size_x_edit->setText("640");
    }
    QSettings store;
    const QStringList keys = store.allKeys();
    // A copy taken before the second window exists; reading the values afterwards would compare
    // the store with itself.
    std::map<QString, QVariant> before;
    for (const QString& key : keys)
        before[key] = store.value(key);
    // Guards against an empty snapshot, with which the comparison loop below would pass without
    // checking anything.
    ASSERT_TRUE(before.count("settings_file_last_photo"));

    MainWindow second;
    EXPECT_EQ(second.workflow().photo_path, photo);
    // Brings pending writes of the second window into the comparison.
    second.settings.sync();
    // The same list means that no key was added and none removed; the loop then covers changed
    // values.
    EXPECT_EQ(second.settings.allKeys(), keys);
    for (const auto& [key, value] : before)
        EXPECT_TRUE(same_value(second.settings.value(key), value)) << key.toStdString();
}

TEST(settings_store, first_start_keeps_the_green_key_and_fits_the_view)
{
    clear_store();
    MainWindow w;
    w.show();
    let_restore_finish(w);
    // The defaults of an empty store: key colour 2 goes with button 0 of the group, just as button
    // 2 goes with the stored value 1 in the table above.
    EXPECT_EQ(w.engine().key_color, 2);
    EXPECT_TRUE(w.key_colour_group->button(0)->isChecked());
    EXPECT_TRUE(w.workflow().photo_path.isEmpty());
    EXPECT_TRUE(w.keep_subject_radio->isChecked());
    EXPECT_TRUE(w.margin_px_button->isChecked());
    EXPECT_TRUE(w.padding_px_button->isChecked());
    EXPECT_TRUE(w.size_x_edit->text().isEmpty());
}

// The zoom of an empty view is the fit of nothing (10000 %): a run without a
// photo must neither keep it for the next photo nor put a stored one on nothing.
TEST(settings_store, zoom_and_centre_are_kept_and_restored_only_with_a_photo)
{
    clear_store();
    {
        MainWindow empty;
        empty.show();
        ASSERT_TRUE(kiv_test::wait_for([&] { return empty.restore_finished; }));
        // Called directly on a finished window, so that saving is certainly allowed. The fold_mask
        // key shows that it wrote, and the two view keys are then missing because there is no
        // photo.
        empty.save_settings();
        EXPECT_TRUE(empty.settings.contains("fold_mask"));
        EXPECT_FALSE(empty.settings.contains("view_zoom"));
        EXPECT_FALSE(empty.settings.contains("view_center"));
    }
    // The window's end has saved once more, and that save must leave the view keys out as well.
    QSettings store;
    EXPECT_FALSE(store.contains("view_zoom"));
    EXPECT_FALSE(store.contains("view_center"));

    // A zoom stored with a photo is not put on an empty window.
    store.setValue("view_zoom", 25.0f);
    // Both values are put in by hand, as a run with a photo would leave them, but with no
    // settings_file_last_photo beside them.
    store.setValue("view_center", QPointF(20, 15));
    store.sync();
    MainWindow w;
    w.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return w.restore_finished; }));
    // The stored zoom would give a factor of 25. The fit of an empty view gives 100, which is 75
    // away.
    EXPECT_GT(std::fabs(w.main_view->transform().m11() - 25.0), 1.0);
    EXPECT_EQ(w.zoom_list->lineEdit()->text(), "");
}

// With settings_reopen off the stored values fall into two groups: the photo, its shift and scale
// and the key colour stay at their defaults, while the brush smoothness and the folds are
// restored.
TEST(settings_store, without_reopening_no_file_comes_back_but_the_panel_values_do)
{
    message_box_recorder boxes;
    kiv_test::photo_folder files;
    // The file really exists, so an empty photo path later comes from the setting and not from a
    // photo that could not be found.
    const QString photo = files.picture("p.png", 60, 40, qRgb(20, 200, 30));
    clear_store();
    {
        QSettings s;
        s.setValue("settings_reopen", false);
        s.setValue("chromakey_color", 1);
        s.setValue("settings_file_last_photo", photo);
        s.setValue("settings_file_last_offset_x", 30);
        // Would be a scale of 2000000 / 1000000 = 2, clearly different from the 1 expected below.
        s.setValue("settings_file_last_scale", 2000000);
        s.setValue("brush_smoothness", 1500);
        s.setValue("fold_mask", true);
    }
    MainWindow w;
    w.show();
    let_restore_finish(w);
    // The stored 1 is ignored and the default 2 stays.
    EXPECT_EQ(w.engine().key_color, 2);
    EXPECT_TRUE(w.workflow().photo_path.isEmpty());
    EXPECT_EQ(w.main_item->photo_shift, QPoint(0, 0));
    EXPECT_FLOAT_EQ(w.main_item->photo_scale, 1.0f);
    EXPECT_NEAR(w.brush_smoothness_fader->value_float(), 1500, 1);
    EXPECT_TRUE(w.mask_fold->is_folded());
}

TEST(settings_store, the_last_photo_comes_back_with_its_brush_and_the_brush_file_is_kept)
{
    message_box_recorder boxes;
    kiv_test::photo_folder files;
    const QString photo = files.picture("p.png", 60, 40, qRgb(20, 200, 30));
    const QString brush = brush_file_path(photo);
    // The same 60 x 40 as the photo, filled with one value that is neither 0 nor 255, so an empty
    // or a full layer cannot be taken for it.
    keying_members::image_w8 layer(60, 40, false);
    std::memset(layer.data, 40, static_cast<size_t>(layer.size));
    ASSERT_TRUE(write_brush_file(brush, layer, "").ok);
    clear_store();
    {
        QSettings s;
        // The only key in the store, so the test also relies on files being reopened when
        // settings_reopen is absent.
        s.setValue("settings_file_last_photo", photo);
    }
    const auto all_forty = [](const keying_members::image_w8& l) {
        // The size is compared first, so the loop never reads past the end of a smaller or empty
        // layer.
        if (l.width != 60 || l.height != 40)
            return false;
        for (int64_t i = 0; i < 60 * 40; ++i)
            if (l.data[i] != 40)
                return false;
        return true;
    };
    {
        MainWindow w;
        w.show();
        let_restore_finish(w);
        EXPECT_EQ(w.workflow().photo_path, photo);
        EXPECT_TRUE(all_forty(w.engine().brush_layer));
    }
    keying_members::image_w8 kept;
    // Read from disk after the window has ended, which shows that neither loading nor closing
    // emptied or replaced the brush file.
    kept.load(brush, true, false, true);
    EXPECT_TRUE(all_forty(kept));
}

// The photo fitted into a picture background comes back to the pixel after a
// restart: a 500 x 375 photo over an 1800 x 1200 picture, scaled by the photo
// panel's fit button to fill the picture's height, fills it again, in the
// views and so in every saved output.
TEST(settings_store, the_photo_s_placement_over_a_picture_comes_back_to_the_pixel)
{
    message_box_recorder boxes;
    kiv_test::photo_folder files;
    const QString photo = files.picture("p.png", 500, 375, qRgb(200, 60, 50));
    const QString wall = files.picture("wall.png", 1800, 1200, qRgb(70, 150, 160));
    // The photo's bottom edge on the picture, in the picture's pixels.
    const auto photo_bottom = [](MainWindow& w) {
        // A photo_scale of 1 makes the photo as wide as the picture, so r is picture pixels per
        // photo pixel. With a scale of 0.8889, r is 0.8889 x 1800 / 500 = 3.2 and the height 375 x
        // 3.2 = 1200.
        const double r =
            w.main_item->photo_scale * w.engine().background_work.width() / w.engine().working_photo().width();
        return w.main_item->photo_shift.y() + w.engine().working_photo().height() * r;
    };
    clear_store();
    // Kept outside the blocks, so that the second window can be compared with the first after that
    // one is gone.
    float scale = 0;
    QPoint shift;
    {
        MainWindow first;
        first.show();
        let_restore_finish(first);
        first.workflow().load_photo(photo, true, true, false);
        first.load_background(wall, true, true);
        QTest::mouseClick(first.background_type_buttons[3], Qt::LeftButton);
        QAbstractButton* fit =
            kiv_test::button_with_tooltip(first, "Fit the foreground image into the background image");
        ASSERT_NE(fit, nullptr);
        // The click needs a visible button, which may take a moment after the background type has
        // changed.
        ASSERT_TRUE(kiv_test::wait_for([&] { return fit->isVisible(); }));
        QTest::mouseClick(fit, Qt::LeftButton);
        scale = first.main_item->photo_scale;
        shift = first.main_item->photo_shift;
        // The width shares are 500 / 1800 = 0.2778 and the height shares 375 / 1200 = 0.3125;
        // their quotient is 0.8889.
        ASSERT_NEAR(scale, (500.0 / 1800.0) / (375.0 / 1200.0), 1e-4); // 88.9 %
        ASSERT_NEAR(photo_bottom(first), 1200.0, 0.5);
    } // the window's end stores the settings
    {
        MainWindow second;
        second.show();
        let_restore_finish(second);
        // Stops here if the picture did not come back, since photo_bottom calculates with its
        // width.
        ASSERT_EQ(second.engine().background_work.height(), 1200);
        // Whole percents would not do: 0.89 puts the bottom edge at 1201.5 and 0.88 at 1188, both
        // outside the half pixel allowed below. A difference of 1e-5 moves it by only about 0.01
        // pixels.
        EXPECT_NEAR(second.main_item->photo_scale, scale, 1e-5);
        EXPECT_NEAR(second.external_item->photo_scale, scale, 1e-5);
        EXPECT_EQ(second.main_item->photo_shift, shift);
        EXPECT_NEAR(photo_bottom(second), 1200.0, 0.5) << "scale " << second.main_item->photo_scale;
    }

    // A value stored before in whole percent reads as it always did.
    QSettings().setValue("settings_file_last_scale", 880000);
    // 880000 / 1000000 gives 0.88. The value is stored after the second window has ended, because
    // that window's own save would have replaced it.
    MainWindow third;
    third.show();
    let_restore_finish(third);
    EXPECT_NEAR(third.main_item->photo_scale, 0.88f, 1e-6);
}
