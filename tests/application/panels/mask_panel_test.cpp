/*
 * Drives the mask panel by clicking its buttons and moving its faders, dials and point knots, then
 * reads the result back from the engine, the stored settings and the text fields. Tests that need
 * pixels load a photo with a subject rectangle on a green backdrop before touching the controls.
 * Some of the panel's work runs a moment after the control changes, so those tests wait for the
 * new state instead of checking at once. The last test sets off such delayed work just before a
 * second photo is loaded and compares the outcome with an undisturbed run.
 */
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/dial.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/mask_panel.h"
#include "panels/panel_rows.h"
#include "panel_fixture.h"
#include "stepping_fixture.h"
#include "support/event_wait.h"
#include <QButtonGroup>
#include <QGraphicsItem>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <gtest/gtest.h>

using kiv_test::panel_window;

TEST(mask_panel, key_buttons_set_the_key_colour_and_store_it)
{
    panel_window w;
    kiv_test::load_photo(*w, kiv_test::subject_photo(40, 30, QRect(10, 10, 20, 10)));
    EXPECT_EQ(w->engine().key_color, 2);
    EXPECT_TRUE(w->key_colour_group->button(0)->isChecked());
    // Button ids are not key numbers: button 0 sets key 2 (green), 1 sets 3 (blue) and 2 sets 1
    // (red). The last row clicks the button that is already checked, which must stay checked and
    // keep its key.
    const struct {
        int id;
        int key;
    } cases[] = {{1, 3}, {2, 1}, {0, 2}, {0, 2}};
    for (const auto& c : cases) {
        w->key_colour_group->button(c.id)->click();
        EXPECT_EQ(w->engine().key_color, c.key) << "button " << c.id;
        EXPECT_TRUE(w->key_colour_group->button(c.id)->isChecked());
        EXPECT_EQ(w->settings.value("chromakey_color").toInt(), c.key);
        // The refresh ran with the new key: green backdrop is transparent only for green.
        ASSERT_EQ(w->engine().key_mask.width, 40);
        // Pixel 0,0 lies outside the subject rectangle, which starts at 10,10, so it shows the
        // backdrop: 0 is transparent, 255 opaque.
        EXPECT_EQ(kiv_test::key_at(*w, 0, 0), c.key == 2 ? 0 : 255) << "button " << c.id;
    }
}

TEST(mask_panel, desaturation_lattices_come_from_the_resources)
{
    panel_window w(false);
    for (const auto* lattice : {&w->engine().lut_desaturate_red, &w->engine().lut_desaturate_green, &w->engine().lut_desaturate_blue}) {
        ASSERT_EQ(lattice->size(), kiv::lut_lattice_17_size);
        // A table of the right size could still be all zeros if its resource was not read, so one
        // non-zero entry is asked for as well.
        EXPECT_TRUE(std::any_of(lattice->begin(), lattice->end(), [](uint32_t v) { return v != 0; }));
    }
    // Catches one resource being loaded for two keys.
    EXPECT_NE(w->engine().lut_desaturate_red, w->engine().lut_desaturate_green);
}

TEST(mask_panel, folding_hides_the_dial_captions)
{
    panel_window w(false);
    // A Qt widget counts as visible only when its ancestors are shown too, so both the window and
    // the host are shown before the labels are asked.
    w->show();
    w.host->show();
    EXPECT_TRUE(w->recover_colors_label->isVisible());
    w->mask_fold->set_folded(true);
    // Folding does not have to hide the captions within the call, so the event loop runs until the
    // first one is gone. The second is then checked without a wait, as both go together.
    ASSERT_TRUE(kiv_test::wait_for([&] { return !w->recover_colors_label->isVisible(); }));
    EXPECT_FALSE(w->desaturate_key_label->isVisible());
    w->mask_fold->set_folded(false);
    ASSERT_TRUE(kiv_test::wait_for([&] { return w->desaturate_key_label->isVisible(); }));
}

TEST(mask_panel, dial_text_field_moves_the_dial)
{
    panel_window w(false);
    w->recover_colors_edit->setText("7.5");
    w->recover_colors_edit->text_changed("7.5");
    // The dial counts in thousandths: 7.5 in the field is 7500 on the dial, and 42000 on the dial
    // reads 42.0.
    EXPECT_EQ(w->recover_colors_dial->value(), 7500);
    w->desaturate_key_dial->setValue(42000);
    EXPECT_EQ(w->desaturate_key_edit->text(), "42.0");
}

TEST(mask_panel, log_rows_show_their_numbers_and_stop_at_the_cap)
{
    // The texts follow 10^(v/1000) cut to a whole number and held at the cap: 2500 gives 316.2, so
    // 316, and 3000 gives 1000, so 999 in a row capped there. Position 0 is the exception: it
    // reads 0, though the power would give 1.
    const struct {
        float v;
        int cap;
        const char* text;
    } cases[] = {{0, 999, "0"},       {1, 999, "1"},        {1000, 999, "10"},  {2000, 999, "100"},
                 {2500, 999, "316"},  {3000, 999, "999"},   {2999, 999, "997"}, {1000, 100, "10"},
                 {2000, 100, "100"},  {1999, 100, "99"},    {500, 100, "3"}};
    for (const auto& c : cases)
        EXPECT_EQ(log_row_text(c.v, c.cap), c.text) << c.v << " cap " << c.cap;

    panel_window w(false);
    const struct {
        kiv::fader* fader;
        QLineEdit* edit;
        float v;
        const char* text;
    } rows[] = {{w->dust_fader, w->remove_dust_edit, 3000, "999"}, {w->dust_fader, w->remove_dust_edit, 0, "0"},
                {w->hole_fader, w->remove_holes_edit, 1000, "10"}, {w->enlarge_fader, w->mask_enlarge_edit, 2000, "100"},
                {w->blur_fader, w->mask_blur_edit, 1500, "31"}};
    for (const auto& r : rows) {
        r.fader->set_value(r.v, true);
        EXPECT_EQ(r.edit->text(), r.text) << r.v;
        int pos = 0;
        QString text = r.edit->text();
        // What a fader writes must also pass the field's own validator. Without the cap, the top
        // of the dust row would write 1000, which a range of 0 to 999 refuses.
        EXPECT_EQ(r.edit->validator()->validate(text, pos), QValidator::Acceptable);
    }
    // The rows that store themselves do so at every change.
    EXPECT_FLOAT_EQ(w->settings.value("hole_remover").toFloat(), 1000.0f);
    EXPECT_FLOAT_EQ(w->settings.value("mask_enlarge").toFloat(), 2000.0f);
    EXPECT_FLOAT_EQ(w->settings.value("mask_blur").toFloat(), 1500.0f);
    // The dust fader was moved twice above, yet nothing is stored under this key, unlike the three
    // rows before.
    EXPECT_FALSE(w->settings.contains("stain_remover"));
}

TEST(mask_panel, fields_refuse_what_their_rows_do_not_allow)
{
    strict_int_validator v(0, 999, nullptr);
    strict_int_validator offset(10, 200, nullptr);
    // A line edit drops a key whose result is Invalid and lets typing go on after Intermediate. So
    // 5 must pass as unfinished in a range from 10, since 50 may follow, while no further digit
    // can bring 201 back under 200. Empty text is unfinished too, or the field could not be
    // cleared.
    const struct {
        const QValidator* validator;
        const char* text;
        QValidator::State state;
    } cases[] = {{&v, "999", QValidator::Acceptable}, {&v, "1000", QValidator::Invalid},
                 {&v, "abc", QValidator::Invalid},    {&v, "-1", QValidator::Invalid},
                 {&v, "", QValidator::Intermediate},  {&offset, "5", QValidator::Intermediate},
                 {&offset, "201", QValidator::Invalid}, {&offset, "200", QValidator::Acceptable}};
    for (const auto& c : cases) {
        QString text = c.text;
        int pos = 0;
        EXPECT_EQ(c.validator->validate(text, pos), c.state) << c.text;
    }

    // Typing into the dust field: the refused key leaves the field as it was.
    panel_window w(false);
    QLineEdit* edit = w->remove_dust_edit;
    edit->setText("");
    // insert() passes through the validator as typing does: 998 fits, but adding 7 would make
    // 9987, over the row's top of 999.
    edit->insert("998");
    edit->insert("7");
    EXPECT_EQ(edit->text(), "998");
}

TEST(mask_panel, brush_smoothness_shows_the_edge_width_and_stores_the_slider)
{
    // The same power of ten as the log rows, but held between 1 and 100: 750 gives 5.6, so 5, and
    // 2100 gives 125.9, so 100. Position 0 gives 1 here, not 0.
    const struct {
        float v;
        int width;
    } cases[] = {{100, 1}, {750, 5}, {1000, 10}, {1500, 31}, {2000, 100}, {0, 1}, {2100, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(smoothness_width(c.v), c.width) << c.v;

    panel_window w(false);
    EXPECT_EQ(w->brush_smoothness_edit->text(), "5");
    w->brush_smoothness_fader->set_value(2000, true);
    EXPECT_EQ(w->brush_smoothness_edit->text(), "100");
    w->brush_smoothness_fader->set_value(100, true);
    EXPECT_EQ(w->brush_smoothness_edit->text(), "1");
    w->brush_smoothness_fader->set_value(1234.6f, true);
    // The slider's position is stored, not the width shown, and it is rounded to the nearest whole
    // number rather than cut.
    EXPECT_EQ(w->settings.value("brush_smoothness").toInt(), 1235);
}

TEST(mask_panel, at_most_one_tool_is_checked)
{
    panel_window w;
    QButtonGroup* tools = w->tool_group;
    ASSERT_EQ(tools->buttons().size(), 7);
    // An exclusive Qt group would not let a click uncheck the checked button. The group is
    // therefore not exclusive, and the panel has to uncheck the other tools itself.
    EXPECT_FALSE(tools->exclusive());
    EXPECT_EQ(tools->checkedId(), -1);
    auto checked = [&] {
        // Gathers every checked button, because checkedId() gives a single id and would hide a
        // second tool left on.
        std::vector<int> ids;
        for (QAbstractButton* b : tools->buttons())
            if (b->isChecked())
                ids.push_back(tools->id(b));
        return ids;
    };
    // Start from a polygon and node in use, so that the reset to -1 at the end can be seen.
    w->current_polygon = 2;
    w->selected_node = 1;
    // Each click: the tool clicked and what is left checked afterwards.
    const struct {
        int id;
        std::vector<int> after;
    } clicks[] = {{2, {2}}, {0, {0}}, {0, {}}, {3, {3}}, {4, {4}}, {5, {5}}, {6, {6}}, {1, {1}}, {1, {}}};
    // The rows are one sequence on the same window, each starting from what the last left: the
    // second click on tool 0 switches it off, and the click on 3 then starts with no tool.
    for (const auto& c : clicks) {
        tools->button(c.id)->click();
        EXPECT_EQ(checked(), c.after) << "after clicking " << c.id;
    }
    // A polygon tool ends the polygon editing.
    EXPECT_EQ(w->current_polygon, -1);
    EXPECT_EQ(w->selected_node, -1);
}

TEST(mask_panel, markings_copy_paste_and_clear)
{
    panel_window w(false);
    kiv_test::load_photo(*w, kiv_test::subject_photo(40, 20, QRect(10, 5, 20, 10)));
    // The brush layer gets the photo's size here, so this has to come before any write into it.
    w->engine().update_images();
    ASSERT_EQ(w->engine().brush_layer.width, 40);
    w->engine().brush_layer.data[0] = 0;
    // Polygon points are fractions of the photo, which is why the paste can keep them unchanged on
    // a photo twice as large.
    w->engine().polygons = {polygon_item{{{0.1f, 0.1f}, {0.5f, 0.5f}}, true}};
    w->mask_cell.copy_markings();

    // Paste onto a photo of another size: the layer is scaled, the polygons copied.
    kiv_test::load_photo(*w, kiv_test::subject_photo(80, 40, QRect(20, 10, 40, 20)));
    w->engine().update_images();
    w->engine().polygons.clear();
    // Lowered first, so that only the paste can raise it.
    w->workflow().brush_modified = false;
    w->mask_cell.paste_markings();
    EXPECT_TRUE(w->workflow().brush_modified);
    ASSERT_EQ(w->engine().brush_layer.width, 80);
    ASSERT_EQ(w->engine().brush_layer.height, 40);
    // Scaling may blend the single marked pixel with its neutral neighbours, so the test asks for
    // less than 127 and not for exactly 0.
    EXPECT_LT(w->engine().brush_layer.data[0], 127);
    // Row 20, column 40 is the middle of the 80 by 40 layer, far from the marked corner, and must
    // still be neutral.
    EXPECT_EQ(w->engine().brush_layer.data[80 * 20 + 40], 127);
    ASSERT_EQ(w->engine().polygons.size(), 1u);
    EXPECT_FLOAT_EQ(w->engine().polygons[0].points[1].x, 0.5f);

    // Clear: a neutral layer of the photo's size and no polygons.
    w->workflow().brush_modified = false;
    w->mask_cell.clear_markings();
    EXPECT_TRUE(w->workflow().brush_modified);
    EXPECT_TRUE(w->engine().polygons.empty());
    ASSERT_EQ(w->engine().brush_layer.width, 80);
    EXPECT_TRUE(std::all_of(w->engine().brush_layer.data, w->engine().brush_layer.data + 80 * 40, [](unsigned char v) { return v == 127; }));
}

TEST(mask_panel, markings_with_empty_clipboard_or_without_photo)
{
    // Relies on a new window starting with nothing copied.
    panel_window w(false);
    // An empty clipboard replaces the polygons and keeps the layer.
    kiv_test::load_photo(*w, kiv_test::subject_photo(10, 10, QRect(2, 2, 5, 5)));
    w->engine().update_images();
    w->engine().brush_layer.data[3] = 200;
    w->engine().polygons = {polygon_item{{{0.5f, 0.5f}}, false}};
    w->mask_cell.paste_markings();
    EXPECT_TRUE(w->engine().polygons.empty());
    EXPECT_EQ(w->engine().brush_layer.data[3], 200);
    // The flag is raised even though the brush layer kept its pixels, since the polygons did
    // change.
    EXPECT_TRUE(w->workflow().brush_modified);

    // No photo: clearing leaves an empty layer.
    panel_window empty(false);
    empty->engine().polygons = {polygon_item{{{0.5f, 0.5f}}, false}};
    empty->mask_cell.clear_markings();
    EXPECT_EQ(empty->engine().brush_layer.data, nullptr);
    EXPECT_TRUE(empty->engine().polygons.empty());
}

TEST(mask_panel, shrink_mask_places_the_crop_unless_it_was_set_by_hand)
{
    panel_window w(false);
    kiv_test::load_photo(*w, kiv_test::subject_photo(1000, 500, QRect(300, 100, 400, 300)));
    w->shrink_mask_box->click();
    EXPECT_TRUE(w->settings.value("shrink_mask").toBool());
    // A reference into the engine, so the checks after each later click see the current crop.
    const crop_rectangle& c = w->engine().crop_rect;
    // The subject spans 300 to 700 across and 100 to 400 down. The crop runs from 97 to 901 and
    // from 46 to 453, leaving about 200 pixels at the sides and over 50 above and below, still
    // inside the photo.
    EXPECT_EQ(c.x, 97);
    EXPECT_EQ(c.y, 46);
    EXPECT_EQ(c.width, 804);
    EXPECT_EQ(c.height, 407);

    w->shrink_mask_box->click(); // off: the whole photo
    EXPECT_FALSE(w->settings.value("shrink_mask").toBool());
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.width, 1000);
    EXPECT_EQ(c.height, 500);

    // With this flag up, checking the box again must leave the whole-photo crop from the step
    // before.
    w->engine().crop_placed = true; // dragged by hand
    w->shrink_mask_box->click();
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.width, 1000);
    EXPECT_EQ(c.height, 500);
}

TEST(mask_panel, aspect_ratio_fields_store_their_numbers)
{
    panel_window w(false);
    EXPECT_EQ(w->aspect_numerator_edit->text(), "4");
    EXPECT_EQ(w->aspect_denominator_edit->text(), "3");
    // Setting the text is enough to store the number; no editing-finished step is needed.
    w->aspect_numerator_edit->setText("2.5");
    EXPECT_DOUBLE_EQ(w->settings.value("aspect_ratio_numerator").toDouble(), 2.5);
    w->aspect_ratio_box->click();
    w->shrink_mask_box->click();
    EXPECT_TRUE(w->settings.value("cb_aspect_ratio").toBool());

    // The next window's panel starts from the stored texts and box states.
    panel_window again(false, false);
    EXPECT_EQ(again->aspect_numerator_edit->text(), "2.5");
    EXPECT_TRUE(again->aspect_ratio_box->isChecked());
    EXPECT_TRUE(again->shrink_mask_box->isChecked());
}

TEST(mask_panel, points_moved_by_hand_become_the_manual_points)
{
    panel_window w(false);
    kiv::black_white_point_optimizer& bw = *w->bw_point_widget;
    w->auto_optimize_box->click();
    EXPECT_TRUE(w->settings.value("auto_optimize").toBool());
    bw.histogram.suggested_black = 0.2f;
    bw.histogram.suggested_white = 0.8f;
    // The suggested points are taken over when the box is switched on. It was already on when they
    // changed, so it has to go off and on again.
    w->auto_optimize_box->click(); // off
    w->auto_optimize_box->click(); // on: the suggested points
    EXPECT_NEAR(bw.value_black, 0.2f, 0.01f);
    EXPECT_NEAR(bw.value_white, 0.8f, 0.01f);

    // A hand move unchecks the box; the points become the manual ones.
    bw.left_knot()->setPos(bw.track_start + 0.1 * bw.track_length(), 0);
    // The widget reports the knot's new place a moment later, so the box is still checked right
    // after setPos().
    ASSERT_TRUE(kiv_test::wait_for([&] { return !w->auto_optimize_box->isChecked(); }));
    EXPECT_NEAR(bw.value_black_manual, 0.1f, 0.01f);
    EXPECT_NEAR(bw.value_black, 0.1f, 0.01f);

    // On and off again: back to the manual points.
    w->auto_optimize_box->click();
    EXPECT_NEAR(bw.value_black, 0.2f, 0.01f);
    w->auto_optimize_box->click();
    EXPECT_NEAR(bw.value_black, 0.1f, 0.01f);
    // White was never moved by hand, yet switching off must bring back its manual value too, not
    // leave the suggested 0.8.
    EXPECT_NEAR(bw.value_white, bw.value_white_manual, 0.01f);
}

TEST(mask_panel, a_point_move_right_after_a_midrange_move_is_ignored)
{
    panel_window w(false);
    kiv::black_white_point_optimizer& bw = *w->bw_point_widget;
    w->auto_optimize_box->click();
    // Calls the panel's handler directly: it unchecks the box and starts a busy time during which
    // point moves are not taken as manual points.
    w->mask_cell.optimizer_midrange_moved();
    EXPECT_FALSE(w->auto_optimize_box->isChecked());
    EXPECT_TRUE(w->mask_cell.optimizer_busy());
    const float manual = bw.value_black_manual;
    bw.left_knot()->setPos(bw.track_start + 0.3 * bw.track_length(), 0);
    // Runs the event loop so that the knot's late report can arrive while the panel is busy;
    // checking at once would prove nothing.
    kiv_test::spin(30);
    EXPECT_EQ(bw.value_black_manual, manual);
    ASSERT_TRUE(kiv_test::wait_for([&] { return !w->mask_cell.optimizer_busy(); }));
    // A place other than the ignored 0.3, so that reaching 0.25 shows this move was taken and not
    // the earlier one arriving late.
    bw.left_knot()->setPos(bw.track_start + 0.25 * bw.track_length(), 0);
    ASSERT_TRUE(kiv_test::wait_for([&] { return std::fabs(bw.value_black_manual - 0.25f) < 0.01f; }));
}

// The point widget tells of a knot's move a moment after it, and the panel
// refreshes a moment after the move's handling; "Auto Optimize" refreshes
// 10 ms after its click. Such work set off on the first photo just before a
// load replaces it is dropped: the second photo shows what its own brush file
// and "Auto Optimize" give it, refreshed only as its load refreshes it (as
// when nothing was done before the load).
TEST(mask_panel, work_set_off_just_before_a_load_does_not_act_on_the_next_photo)
{
    using kiv_test::mouse;
    // Presses, moves in two steps and releases on the viewport, where a graphics view takes its
    // mouse input. grip is the offset from the knot's origin to the spot pressed, in scene units;
    // dx is in viewport pixels.
    const auto knot_drag = [](kiv::black_white_point_optimizer& bw, QGraphicsItem* knot, QPointF grip, int dx) {
        QWidget* v = bw.viewport();
        const QPoint from = bw.mapFromScene(knot->pos() + grip);
        const QPoint to = from + QPoint(dx, 0);
        mouse(v, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(v, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(v, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(v, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    };
    struct shown {
        bool auto_optimize;
        float black, white, black_manual, white_manual, midrange;
        int refreshes;
    };
    // The row with nothing done must stay first: its outcome is what the other rows are compared
    // with.
    const struct {
        const char* row;
        std::function<void(MainWindow&)> act;
    } rows[] = {
        {"nothing done", [](MainWindow&) {}},
        {"the black knot dragged",
         [&](MainWindow& w) { knot_drag(*w.bw_point_widget, w.bw_point_widget->left_knot(), {0, 50}, 40); }},
        {"the white knot dragged",
         [&](MainWindow& w) { knot_drag(*w.bw_point_widget, w.bw_point_widget->right_knot(), {0, 50}, -40); }},
        {"the midrange knot dragged",
         [&](MainWindow& w) { knot_drag(*w.bw_point_widget, w.bw_point_widget->midrange, {0, 7}, -15); }},
        {"Auto Optimize clicked off",
         [](MainWindow& w) { QTest::mouseClick(w.auto_optimize_box, Qt::LeftButton); }},
    };
    shown expected{};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        // Every row gets its own window, so no timer or manual point carries over from the row
        // before. Auto Optimize is on from the start, so a knot move that got through would show
        // by unchecking it.
        kiv_test::stepping_window w([](QSettings& s) { s.setValue("auto_optimize", true); });
        ASSERT_TRUE(w->auto_optimize_box->isChecked());
        // The action runs on the first photo right before the load, and the count covers refreshes
        // of the second photo.
        const int refreshes = w.refreshes_of_the_second_after([&] { row.act(*w.window); });
        const kiv::black_white_point_optimizer& bw = *w->bw_point_widget;
        const shown second{w->auto_optimize_box->isChecked(), bw.value_black, bw.value_white, bw.value_black_manual,
                           bw.value_white_manual, bw.value_midrange, refreshes};
        if (&row == &rows[0]) {
            expected = second;
            EXPECT_TRUE(second.auto_optimize);
            continue;
        }
        // In the last row the box was clicked off on the first photo, and must still end as in the
        // undisturbed run.
        EXPECT_EQ(second.auto_optimize, expected.auto_optimize);
        EXPECT_EQ(second.black, expected.black);
        EXPECT_EQ(second.white, expected.white);
        // A late knot report acting on the second photo would write the dragged place into the
        // manual points.
        EXPECT_EQ(second.black_manual, expected.black_manual);
        EXPECT_EQ(second.white_manual, expected.white_manual);
        EXPECT_EQ(second.midrange, expected.midrange);
        // A delayed refresh that outlived the load would show as a higher count, even if all the
        // values agree.
        EXPECT_EQ(second.refreshes, expected.refreshes);
    }
}
