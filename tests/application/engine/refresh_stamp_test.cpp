// A stroke's refresh renews only the part of the key mask and the preview
// around the stroke and keeps the rest; whatever changed before it, the result
// must be what a whole refresh makes.
#include "engine/update_images.h"
#include "kiv/base/global_storage.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "lut_test_support.h"
#include "support/keying_photo.h"
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>

using namespace kiv_test;

namespace {

constexpr int photo_w = 90, photo_h = 60;
const QRect stroke_area(QPoint(40, 24), QPoint(51, 33));

std::string flat_cube(double grey)
{
    std::string text = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        text += std::to_string(grey) + " " + std::to_string(grey * 0.8) + " " + std::to_string(grey * 0.6) + "\n";
    return text;
}

// Sets a control's value as a writer that does not refresh would.
void set_quietly(QAbstractSlider* slider, int value)
{
    const QSignalBlocker block(slider);
    slider->setValue(value);
}

void set_quietly(QLineEdit* edit, const QString& text)
{
    const QSignalBlocker block(edit);
    edit->setText(text);
}

// The window's own controls set to options that reach every step: the crop,
// enlarge and blur of the mask, polygons, a look at half strength, spill
// suppression and desaturation, "auto correct".
void prepare(MainWindow& w, const QString& look)
{
    load_photo(w, noisy_photo(photo_w, photo_h, 21));
    w.shrink_mask_box->setChecked(true);
    w.engine().crop_rect = {3.5, 2.5, 80, 50};
    set_quietly(w.mask_enlarge_edit, "2");
    set_quietly(w.mask_blur_edit, "3");
    w.engine().polygons = {polygon_item{{{0.6f, 0.1f}, {0.9f, 0.4f}}, false}};
    w.engine().polygon_layer_stale = true;
    w.engine().load_lut(look);
    set_quietly(w.lut_intensity_dial, 50000);
    set_quietly(w.recover_colors_dial, 5000);
    set_quietly(w.desaturate_key_dial, 30000);
    w.engine().view_mode = 3;
    const QSignalBlocker block(w.auto_correct_box); // checked without its own refresh
    w.auto_correct_box->setChecked(true);
}

void paint(MainWindow& w, int turn)
{
    for (int y = stroke_area.top(); y <= stroke_area.bottom(); ++y)
        std::memset(w.engine().brush_layer.row(y) + stroke_area.left(), (y + turn) % 2 ? 40 : 230,
                    static_cast<size_t>(stroke_area.width()));
}

template <class T>
T pick(int round, T a, T b, T c)
{
    return round % 3 == 0 ? a : round % 3 == 1 ? b : c;
}

struct change {
    const char* input;
    std::function<void(MainWindow&, int round, const QTemporaryDir&)> apply;
};

// Every whole-image input of the key mask and of the pictures, changed the
// way a writer that does not refresh changes it; each round changes it again
// (to a value other than the last round's and the prepared one).
const std::vector<change>& changes()
{
    static const std::vector<change> c = {
        {"key colour", [](MainWindow& w, int, const QTemporaryDir&) { w.engine().key_color = w.engine().key_color == 2 ? 1 : 2; }},
        {"black point", [](MainWindow& w, int round, const QTemporaryDir&) {
             w.bw_point_widget->disable_notifier();
             w.bw_point_widget->set_value_black(pick(round, 0.15f, 0.25f, 0.1f));
             w.bw_point_widget->enable_notifier();
         }},
        {"white point", [](MainWindow& w, int round, const QTemporaryDir&) {
             w.bw_point_widget->disable_notifier();
             w.bw_point_widget->set_value_white(pick(round, 0.8f, 0.9f, 0.85f));
             w.bw_point_widget->enable_notifier();
         }},
        {"midrange point", [](MainWindow& w, int round, const QTemporaryDir&) {
             w.bw_point_widget->disable_notifier();
             w.bw_point_widget->set_value_midrange(pick(round, 0.3f, 0.6f, 0.4f));
             w.bw_point_widget->enable_notifier();
         }},
        {"crop rectangle", [](MainWindow& w, int round, const QTemporaryDir&) {
             // Through the subject (columns 19 .. 71, rows 11 .. 49).
             w.engine().crop_rect = {pick(round, 30.0, 24.5, 27.0), 16, pick(round, 30.0, 40.0, 35.0), 20};
         }},
        {"working photo turned by the border shrink", [](MainWindow& w, int round, const QTemporaryDir&) {
             // What "auto correct" measured; the exact border shrink 200 ms
             // after a refresh turns the working photo by it.
             w.engine().rotation_correction = pick(round, 4.0f, -3.0f, 2.0f);
             w.engine().border_shrink(false, true);
         }},
        {"working photo's pixels written", [](MainWindow& w, int round, const QTemporaryDir&) {
             // Through the engine, the only writer; far from the stroke, so
             // that only a mask made anew shows them.
             auto written = w.engine().working_photo().copy();
             for (int y = 5; y < 15; ++y)
                 for (int x = 5; x < 25; ++x)
                     written.get(x, y) = pick(round, 0xff0000ffu, 0xff808080u, 0xffff0000u);
             w.engine().set_working_photo(std::move(written));
         }},
        {"mask shift", [](MainWindow& w, int round, const QTemporaryDir&) {
             // As a brush file's record does; moves the crop through the subject.
             w.engine().mask_shift_x = pick(round, 15, 18, 21);
             w.engine().mask_shift_y = -12;
         }},
        {"polygons drawn outside a refresh", [](MainWindow& w, int round, const QTemporaryDir&) {
             // As a brush file's loader does.
             w.engine().polygons.push_back(polygon_item{{{0.05f + 0.01f * round, 0.5f}, {0.3f, 0.9f}}, round % 2 == 0});
             w.engine().polygon_layer_stale = true;
             w.engine().update_polygons();
         }},
        {"polygons", [](MainWindow& w, int round, const QTemporaryDir&) {
             // As pasting markings does. (The drawn list is kept per process,
             // so the other window must be told to draw.)
             w.engine().polygons.push_back(polygon_item{{{0.4f, 0.05f + 0.01f * round}, {0.8f, 0.3f}, {0.5f, 0.45f}}, true});
             w.engine().polygon_layer_stale = true;
         }},
        {"stain sizes", [](MainWindow& w, int round, const QTemporaryDir&) {
             // Off ("0") in the second round, so that the changes after this one
             // stroke both with and without stain removal.
             set_quietly(w.remove_dust_edit, pick(round, "4", "0", "9"));
             set_quietly(w.remove_holes_edit, pick(round, "4", "0", "2"));
         }},
        {"look strength", [](MainWindow& w, int round, const QTemporaryDir&) {
             set_quietly(w.lut_intensity_dial, pick(round, 80000, 20000, 65000));
         }},
        {"another look", [](MainWindow& w, int round, const QTemporaryDir& dir) {
             const QString path = dir.filePath(QString("look%1.cube").arg(round));
             write_text_file(path, flat_cube(0.2 + 0.05 * round));
             const QSignalBlocker block(w.lut_path_edit);
             w.engine().load_lut(path);
         }},
        {"recover colours", [](MainWindow& w, int round, const QTemporaryDir&) {
             set_quietly(w.recover_colors_dial, pick(round, 9000, 3000, 6000));
         }},
        {"desaturate key", [](MainWindow& w, int round, const QTemporaryDir&) {
             set_quietly(w.desaturate_key_dial, pick(round, 100000, 60000, 80000));
         }},
        {"mask enlarge and blur", [](MainWindow& w, int round, const QTemporaryDir&) {
             set_quietly(w.mask_enlarge_edit, pick(round, "1", "3", "4"));
             set_quietly(w.mask_blur_edit, pick(round, "1", "4", "2"));
         }},
        {"a new photo of the same size", [](MainWindow& w, int round, const QTemporaryDir&) {
             load_photo(w, noisy_photo(photo_w, photo_h, static_cast<uint32_t>(50 + round)));
         }},
        {"view mode", [](MainWindow& w, int, const QTemporaryDir&) { w.engine().view_mode = w.engine().view_mode == 3 ? 1 : 3; }},
    };
    return c;
}

struct build_setting {
    bool sse2;
    int workers;
};

TEST(refresh_stamp, a_stroke_after_any_whole_image_change_equals_a_whole_refresh)
{
    QTemporaryDir dir;
    const QString look = dir.filePath("look.cube");
    write_text_file(look, flat_cube(0.5));
    // Two windows with one history: one ends each round with a stroke's
    // refresh, the other with a whole refresh.
    MainWindow by_stroke;
    MainWindow whole;
    for (MainWindow* w : {&by_stroke, &whole})
        prepare(*w, look);

    std::vector<build_setting> settings = {{true, 1}, {true, 8}};
    if (__builtin_cpu_supports("avx2"))
        settings.insert(settings.end(), {{false, 1}, {false, 8}});
    int turn = 0;
    for (size_t round = 0; round < settings.size(); ++round) {
        const build_setting& s = settings[round];
        kiv::global_storage<std::string, bool>::set("simd_force_sse2", s.sse2);
        kiv::global_storage<std::string, int>::set("custom_core_count", s.workers);
        for (const change& c : changes()) {
            ++turn;
            for (MainWindow* w : {&by_stroke, &whole}) {
                w->engine().update_images(); // both current
                c.apply(*w, static_cast<int>(round), dir);
                paint(*w, turn);
            }
            auto request = by_stroke.engine().default_update_request();
            request->area = stroke_area;
            by_stroke.engine().update_images(std::move(request));
            whole.engine().update_images();
            const std::string what = std::string(c.input) + (s.sse2 ? ", SSE2, " : ", AVX2, ") +
                                     std::to_string(s.workers) + " workers, view mode " +
                                     std::to_string(whole.engine().view_mode);
            EXPECT_EQ(bytes_of(by_stroke.engine().key_mask), bytes_of(whole.engine().key_mask)) << what;
            EXPECT_EQ(pixels_of(by_stroke.engine().preview), pixels_of(whole.engine().preview)) << what;
        }
    }
    kiv::global_storage<std::string, bool>::erase("simd_force_sse2");
    kiv::global_storage<std::string, int>::erase("custom_core_count");
}

TEST(refresh_stamp, a_stroke_keeps_the_rest_only_while_its_inputs_hold)
{
    QTemporaryDir dir;
    const QString look = dir.filePath("look.cube");
    write_text_file(look, flat_cube(0.5));
    MainWindow w;
    prepare(w, look);
    for (int view_mode : {1, 3}) {
        w.engine().view_mode = view_mode;
        w.engine().update_images();
        // Marks far from the stroke, which only a whole refresh overwrites.
        auto mark = [&w] {
            w.engine().key_mask.data[0] = 77;
            reinterpret_cast<uint32_t*>(w.engine().preview.bits())[0] = 0x12345678u;
        };
        auto marked = [&w] {
            return w.engine().key_mask.data[0] == 77 && reinterpret_cast<const uint32_t*>(w.engine().preview.constBits())[0] == 0x12345678u;
        };
        auto stroke = [&w](int turn) {
            paint(w, turn);
            auto request = w.engine().default_update_request();
            request->area = stroke_area;
            w.engine().update_images(std::move(request));
        };
        mark();
        stroke(1);
        EXPECT_TRUE(marked()) << "view mode " << view_mode;
        stroke(2);
        EXPECT_TRUE(marked()) << "view mode " << view_mode;

        w.engine().key_color = w.engine().key_color == 2 ? 3 : 2; // the mask's input
        stroke(3);
        EXPECT_FALSE(marked()) << "view mode " << view_mode;
        mark();
        set_quietly(w.recover_colors_dial, slider_value(w.recover_colors_dial) + 1000); // the picture's input
        stroke(4);
        EXPECT_EQ(w.engine().key_mask.data[0], 77) << "view mode " << view_mode; // the mask's rest was kept
        EXPECT_NE(reinterpret_cast<const uint32_t*>(w.engine().preview.constBits())[0], 0x12345678u) << "view mode " << view_mode;
    }
}

} // namespace
