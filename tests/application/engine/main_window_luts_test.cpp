// The window's colour-table members: a look loaded through the LUT path field,
// the ICC table from the photo's transform and the identity reset.
#include "engine/lut_icc.h"
#include "kiv/image/icc.h"
#include "support/std_stream_capture.h"
#include "lut_test_support.h"
#include "support/message_box_recorder.h"
#include "window/main_window.h"
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <cstring>
#include <functional>

namespace {

std::string flat_cube(const char* grey)
{
    std::string text = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        text += std::string(grey) + " " + grey + " " + grey + "\n";
    return text;
}

TEST(main_window_luts, a_look_loads_through_the_path_field_and_a_damaged_one_keeps_it)
{
    QTemporaryDir dir;
    message_box_recorder boxes(QMessageBox::Ok);
    MainWindow window;
    QLineEdit& field = *window.lut_path_edit; // the photo panel's look path
    EXPECT_EQ(window.engine().lut_full[0x123456], 0xFF123456u); // the identity look

    const QString good = dir.filePath("grey.cube");
    write_text_file(good, flat_cube("0.5"));
    window.engine().load_lut(good);
    EXPECT_EQ(field.text(), good);
    EXPECT_EQ(window.engine().lut_full[0x123456], 0xFF808080u);

    const QString bad = dir.filePath("bad.kivlut");
    write_text_file(bad, "[]");
    window.engine().load_lut(bad);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_EQ(boxes.boxes[0].text, "ERROR while loading KIVLUT: The file is not a lookup table.");
    EXPECT_EQ(field.text(), good);
    EXPECT_EQ(window.engine().lut_full[0x123456], 0xFF808080u);
}

TEST(main_window_luts, the_icc_table_follows_the_photo_and_resets_to_the_identity)
{
    MainWindow window;
    uint32_t* words = reinterpret_cast<uint32_t*>(window.engine().icc_lut.data);
    words[0x00FF00] = 0;
    window.engine().update_icc_lut(); // no photo, no transform: the identity
    EXPECT_EQ(words[0x00FF00], 0xFF00FF00u);

    kiv::icc_lut_image copy(4096, 4096, false);
    keying_engine::neutral_icc_lut(copy);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(copy.data)[0xABCDEF], 0xFFABCDEFu);
}

// A shoot's photos share their profiles: the table of the last photo stays
// while the next photo's transform is made from the same profiles (also when a
// profile made in memory carries another date) and nobody wrote into it; a
// photo with another profile, or a table changed behind its back, makes it again.
TEST(main_window_luts, the_icc_table_is_kept_for_photos_of_the_same_profiles)
{
    MainWindow window;
    auto photo_with = [](cmsHPROFILE profile) {
        keying_members::image_photo p(4, 4, false);
        p.set_icc_profile(static_cast<void*>(profile));
        cmsCloseProfile(profile);
        cmsHPROFILE srgb = kiv::create_srgb_profile();
        p.create_transform(srgb);
        cmsCloseProfile(srgb);
        return p;
    };
    auto builds = [&] {
        std_stream_capture capture;
        window.engine().update_icc_lut();
        return capture.take().out.count("<- calculating icc_profile_lut");
    };
    uint32_t* words = reinterpret_cast<uint32_t*>(window.engine().icc_lut.data);
    const struct {
        const char* what;
        std::function<void()> change;
        int builds;
    } steps[] = {
        {"first photo", [&] { window.engine().photo = photo_with(kiv::load_adobe_rgb_profile()); }, 1},
        {"next photo, same profiles", [&] { window.engine().photo = photo_with(kiv::load_adobe_rgb_profile()); }, 0},
        {"table written behind its back", [&] { words[0x123456] ^= 1u; }, 1},
        {"photo in sRGB", [&] { window.engine().photo = photo_with(kiv::create_srgb_profile()); }, 1},
        {"another sRGB photo", [&] { window.engine().photo = photo_with(kiv::create_srgb_profile()); }, 0},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(builds(), step.builds) << step.what;
        kiv::icc_lut_image fresh = kiv::make_icc_lut();
        kiv::update_icc_lut(fresh, window.engine().photo.get_icc_profile_transform());
        EXPECT_EQ(std::memcmp(fresh.data, window.engine().icc_lut.data, kiv::lut_full_count * 4), 0) << step.what;
    }
}

} // namespace
