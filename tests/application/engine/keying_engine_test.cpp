// The keying engine on its own: no window, no widget; its inputs are set as a
// value and it reports through its signals.
#include "engine/keying_engine.h"
#include "lut_test_support.h"
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <type_traits>
#include <utility>

namespace {

using image_photo = keying_members::image_photo;

constexpr kiv::pixel_argb green = 0xff00ff00u;
constexpr kiv::pixel_argb grey = 0xff808080u;
const QRect subject(10, 8, 20, 14);

image_photo subject_photo(int w, int h)
{
    image_photo photo(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            photo.get(x, y) = subject.contains(x, y) ? grey : green;
    return photo;
}

// An engine with the subject photo as its loaded and working photo, showing the composite.
void load(keying_engine& engine)
{
    engine.photo = subject_photo(40, 30);
    engine.set_working_photo(engine.photo);
    engine.view_mode = 3;
}

int alpha_at(const keying_engine& engine, int x, int y)
{
    return static_cast<int>(engine.preview.constScanLine(y)[4 * x + 3]);
}

} // namespace

TEST(keying_engine, refreshes_without_a_window_and_says_so)
{
    const int widgets_before = QApplication::allWidgets().size();
    keying_engine engine;
    load(engine);
    QSignalSpy begins(&engine, &keying_engine::refresh_begins);
    QSignalSpy settings(&engine, &keying_engine::settings_due);
    QSignalSpy preview(&engine, &keying_engine::preview_refreshed);
    QSignalSpy images(&engine, &keying_engine::images_changed);
    QSignalSpy output(&engine, &keying_engine::output_view_composed);

    engine.update_images();

    EXPECT_EQ(QApplication::allWidgets().size(), widgets_before);
    ASSERT_EQ(engine.preview.width(), 40);
    ASSERT_EQ(engine.preview.height(), 30);
    EXPECT_EQ(alpha_at(engine, 2, 2), 0);     // backdrop keyed out
    EXPECT_EQ(alpha_at(engine, 20, 15), 255); // subject kept
    EXPECT_EQ(begins.count(), 1);
    EXPECT_EQ(settings.count(), 1); // a whole refresh asks for the settings to be stored
    EXPECT_EQ(preview.count(), 1);
    EXPECT_GE(images.count(), 1);
    EXPECT_EQ(output.count(), 0); // only the output view composes its picture

    engine.view_mode = 4;
    engine.update_images();
    EXPECT_EQ(output.count(), 1);
}

TEST(keying_engine, reads_its_inputs_from_the_value_or_from_the_source)
{
    struct row {
        const char* name;
        std::function<void(keying_inputs&)> set;
        QPoint probe;
        int alpha; // at the probe after the refresh
    };
    const row rows[] = {
        {"defaults keep the subject's edge", [](keying_inputs&) {}, QPoint(10, 15), 255},
        {"enlarge grows the backdrop into the subject", [](keying_inputs& in) { in.enlarge = 3; }, QPoint(10, 15), 0},
        {"the crop cuts the subject off",
         [](keying_inputs& in) { in.crop_on = true; },
         QPoint(25, 15), 0},
    };
    for (const bool through_source : {false, true}) {
        for (const row& r : rows) {
            keying_engine engine;
            load(engine);
            engine.crop_rect = {0, 0, 20, 30}; // the left half; applies only while crop_on
            keying_inputs in;
            r.set(in);
            if (through_source)
                engine.input_source = [in] { return in; };
            else
                engine.inputs() = in;
            engine.update_images();
            EXPECT_EQ(alpha_at(engine, r.probe.x(), r.probe.y()), r.alpha)
                << r.name << (through_source ? " (source)" : " (value)");
        }
    }
}

TEST(keying_engine, the_source_is_asked_anew_by_every_refresh)
{
    keying_engine engine;
    load(engine);
    int enlarge = 0;
    engine.input_source = [&enlarge] {
        keying_inputs in;
        in.enlarge = enlarge;
        return in;
    };
    engine.update_images();
    EXPECT_EQ(alpha_at(engine, 10, 15), 255);
    enlarge = 3;
    engine.update_images();
    EXPECT_EQ(alpha_at(engine, 10, 15), 0);
    EXPECT_EQ(engine.inputs().enlarge, 3);
}

TEST(keying_engine, a_look_file_is_reported_loaded_or_refused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("good.cube");
    const QString damaged = dir.filePath("damaged.cube");
    write_text_file(good, cube_identity(2, 8));
    write_text_file(damaged, cube_identity(2, 5)); // ends early

    keying_engine engine;
    engine.inputs().look_path_field = true;
    QSignalSpy loaded(&engine, &keying_engine::look_loaded);
    QSignalSpy refused(&engine, &keying_engine::look_refused);

    engine.load_lut(good);
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), good);
    EXPECT_EQ(refused.count(), 0);

    engine.inputs().look_path = good; // the panel shows the loaded look's path
    engine.load_lut(damaged);
    EXPECT_EQ(loaded.count(), 1);
    ASSERT_EQ(refused.count(), 1);
    EXPECT_FALSE(refused.at(0).at(0).toString().isEmpty());
    EXPECT_EQ(engine.lut_file.path, good); // the look stays the good file's
}

// Outside the engine the working photo is read only: no member to assign or
// to write through, and its reader hands out const pixels. Writes go through
// set_working_photo, which leaves a new serial (the stroke refresh table
// writes it so and checks that the mask is made anew).
template <class T, class = void>
struct working_photo_reachable : std::false_type {};
template <class T>
struct working_photo_reachable<T, std::void_t<decltype(std::declval<T&>().photo_rotated)>> : std::true_type {};
static_assert(!working_photo_reachable<keying_engine>::value, "the working photo is the engine's own");
static_assert(std::is_same<decltype(std::declval<photo_reader>().row(0)), const unsigned char*>::value,
              "rows are read only");
static_assert(std::is_same<decltype(std::declval<photo_reader>().pixels().data), const kiv::pixel_argb*>::value,
              "pixels are read only");

// The working images are turned again only when what they are turned from or
// by changed, or when they were replaced; a turn that would copy the same
// pixels is left out, and what is left always matches the loaded photo.
TEST(keying_engine, working_images_are_turned_again_only_when_something_changed)
{
    keying_engine engine;
    load(engine);
    image_photo mask(40, 30, false);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            mask.get(x, y) = x < 20 ? 0xff000000u : 0xffffffffu;
    struct row {
        const char* name;
        std::function<void(keying_engine&)> change;
        bool turned;
    };
    const row rows[] = {
        {"first turn", [](keying_engine&) {}, true},
        {"nothing changed", [](keying_engine&) {}, false},
        {"the dial at 90 degrees", [](keying_engine& e) { e.inputs().rotation = 90000; }, true},
        {"nothing changed at 90", [](keying_engine&) {}, false},
        {"interpolated pixels", [](keying_engine& e) { e.inputs().interpolated_pixels = true; }, true},
        {"the dial back at 0", [](keying_engine& e) { e.inputs().rotation = 0; }, true},
        {"a correction", [](keying_engine& e) { e.rotation_correction = 0.5f; }, true},
        {"the correction gone", [](keying_engine& e) { e.rotation_correction = 0.0f; }, true},
        {"nothing changed again", [](keying_engine&) {}, false},
        {"another photo", [](keying_engine& e) { e.photo = subject_photo(40, 30); }, true},
        {"a mask", [&mask](keying_engine& e) { e.mask_photo = mask; }, true},
        {"the working photo replaced", [](keying_engine& e) { e.set_working_photo(subject_photo(40, 30)); }, true},
        {"the working photo emptied", [](keying_engine& e) { e.set_working_photo(image_photo()); }, true},
        {"nothing changed at the end", [](keying_engine&) {}, false},
    };
    for (const row& r : rows) {
        r.change(engine);
        const std::uint64_t before = engine.working_photo().serial();
        engine.rotate_working_photo();
        EXPECT_EQ(engine.working_photo().serial() != before, r.turned) << r.name;
        ASSERT_EQ(engine.working_photo().width(), 40) << r.name; // turned within its own frame
        ASSERT_EQ(engine.working_photo().height(), 30) << r.name;
        if (engine.working_rotation == 0.0f) {
            EXPECT_EQ(engine.working_photo().pixel(20, 15), engine.photo.get(20, 15)) << r.name;
            EXPECT_EQ(engine.mask_file.width, engine.mask_photo ? 40 : 0) << r.name;
        }
    }
    EXPECT_EQ(engine.mask_file.data[0], 0);
    EXPECT_EQ(engine.mask_file.data[39], 255);
}
