// The banded composition against today's sequence of whole-image steps: the
// same pixels, sizes, names and outcomes for every background and size mode,
// on odd sizes, with 1, 3 and 8 workers, for the view and for saving.
#include "engine/compose.h"
#include "engine/compose_reference.h"
#include "kiv/base/global_storage.h"
#include <gtest/gtest.h>
#include <lcms2.h>
#include <cstring>
#include <random>
#include <string>

using kiv::pixel_argb;

namespace {

// Noise with every kind of alpha: transparent, opaque and in between.
image_qt noisy_composite(int w, int h, unsigned seed)
{
    // The seed fixes the whole sequence, so a failure can be repeated. Half the pixels have their
    // alpha forced, a quarter to 0 and a quarter to 255; the rest draw it from 0 to 255.
    // Transparent pixels get random colours too, so a step that changes or drops their hidden
    // colour shows up in the comparison.
    image_qt img(w, h, false);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<pixel_argb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const unsigned pick = rng() % 4;
            const unsigned alpha = pick == 0 ? 0u : pick == 1 ? 255u : rng() & 255u;
            row[x] = alpha << 24 | (rng() & 0xFFFFFFu);
        }
    }
    return img;
}

// A subject with opaque stretches of many lengths and places (a whole row, a
// few blocks of pixels, a stretch broken by one see-through pixel, one pixel
// short of a block) in noise of every alpha.
image_qt stretched_composite(int w, int h, unsigned seed)
{
    image_qt img = noisy_composite(w, h, seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<pixel_argb*>(img.scanLine(y));
        // Row 0 is opaque throughout. Below it the start moves about and the length grows by 5 a
        // row, cut at the image's edge: row 1 covers columns 7 to 26, row 4 columns 5 to 39.
        const int from = y == 0 ? 0 : (y * 7) % 23, to = y == 0 ? w : std::min(w, from + 15 + y * 5);
        for (int x = from; x < to; ++x)
            row[x] |= 0xFF000000u;
        // Every third row loses the lower alpha bits of one pixel, which turns 255 into 128. In
        // row 1 that is column 25, inside the stretch 7 to 26, so one opaque pixel is left behind
        // it.
        if (y % 3 == 1)
            row[std::min(w - 1, from + 17 + y)] &= 0x80FFFFFFu;
    }
    return img;
}

image_photo noisy_background(int w, int h, unsigned seed)
{
    // The alpha is random here as well, so the background is not assumed to be opaque.
    image_photo img(w, h, false);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.get(x, y) = rng();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    img.set_icc_profile(static_cast<void*>(srgb));
    cmsCloseProfile(srgb);
    return img;
}

// The border text goes into both padding and margin, so a caller need not know which of the two a
// size mode reads.
save_size_panel panel(size_mode mode, const char* x = "", const char* y = "", bool fill = false,
                      const char* border = "0", bool percent = false, bool crop_box = false)
{
    save_size_panel p;
    p.mode = mode;
    p.x_text = x;
    p.y_text = y;
    p.fill = fill;
    p.padding_text = p.margin_text = border;
    p.padding_percent = p.margin_percent = percent;
    p.use_crop_as_subject_box = crop_box;
    return p;
}

// A null image gives an empty string, so two refused compositions compare as equal instead of
// reading rows that do not exist. Rows are taken one at a time, leaving out whatever may lie
// between them in memory.
std::string pixels_of(const image_qt& img)
{
    std::string bytes;
    for (int y = 0; !img.isNull() && y < img.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(img.constScanLine(y)), static_cast<size_t>(img.width()) * 4);
    return bytes;
}
std::string pixels_of(const image_photo& img)
{
    std::string bytes;
    for (int y = 0; img.get_bitmap() && y < img.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(img.data_row(y)), static_cast<size_t>(img.width()) * 4);
    return bytes;
}

// Runs the composition and its reference on the same input, each with an output and a name of its
// own. The reference is chosen by background type, as it has one function for an image and one for
// the rest. Refusals are compared too: outcome, error and name must match even when no picture
// comes out.
template <class T>
void expect_same_as_reference(const image_qt& composite, const compose_state& s, const std::string& what)
{
    T fast, plain;
    QString fast_name = "n", plain_name = "n";
    const compose_result a = compose_output(fast, fast_name, composite, s);
    const compose_result b = s.background_type == background_image
                                 ? save_with_background_reference(plain, plain_name, composite, s)
                                 : save_without_background_reference(plain, plain_name, composite, s);
    EXPECT_EQ(a.ok, b.ok) << what;
    EXPECT_EQ(a.error, b.error) << what;
    EXPECT_EQ(fast_name, plain_name) << what;
    // The sizes come before the pixels, so a wrong size is reported as such. A failed ASSERT
    // leaves only this helper, and the calling loop goes on to its next case.
    ASSERT_EQ(width_of(fast), width_of(plain)) << what;
    ASSERT_EQ(height_of(fast), height_of(plain)) << what;
    EXPECT_TRUE(pixels_of(fast) == pixels_of(plain)) << what;
    // Only the photo type is asked for a profile, and only its presence is compared, not its
    // content.
    if constexpr (std::is_same<T, image_photo>::value) {
        EXPECT_EQ(fast.get_profile() != nullptr, plain.get_profile() != nullptr) << what;
    }
}

// Sets the worker count for as long as the object lives. It needs a named variable, since a
// temporary would put the count back at once. The destructor writes 0, not the earlier value, so
// these objects should not be nested.
struct set_workers {
    explicit set_workers(int n) { kiv::global_storage<std::string, int>::set("custom_core_count", n); }
    ~set_workers() { kiv::global_storage<std::string, int>::set("custom_core_count", 0); }
};

} // namespace

TEST(compose_bands, plain_backgrounds_give_the_plain_sequences_pixels)
{
    const image_qt composite = noisy_composite(37, 23, 1);
    // Built from two corner points, both inside the box: the first is 26 x 17. The second reaches
    // past the left, right and bottom edges of the 37 x 23 composite, and the third covers it
    // exactly.
    const QRect boxes[] = {QRect(QPoint(5, 3), QPoint(30, 19)), QRect(QPoint(-4, 2), QPoint(40, 25)),
                           QRect(QPoint(0, 0), QPoint(36, 22))};
    const save_size_panel panels[] = {
        panel(size_mode::keep_original),
        panel(size_mode::keep_subject, "", "", false, "3"),
        panel(size_mode::keep_subject, "", "", false, "10", true),
        panel(size_mode::center_subject),
        panel(size_mode::specific, "61", "41", true, "2"),
        panel(size_mode::specific, "61", "41", false, "5", true),
        panel(size_mode::specific, "9", "70", true),
        panel(size_mode::specific, "17", "", false, "1"),
        panel(size_mode::specific, "20", "20", true, "10"), // the border leaves no room: refused
        panel(size_mode::keep_subject, "", "", false, "2", false, true),
    };
    for (int workers : {1, 3, 8}) {
        set_workers use(workers);
        for (int mode : {background_transparent, background_white, background_black})
            for (bool whiten : {false, true})
                for (const QRect& box : boxes)
                    for (size_t p = 0; p < std::size(panels); ++p) {
                        compose_state s;
                        s.background_type = mode;
                        s.size = panels[p];
                        s.subject_box = box;
                        // The halves make rounding matter to the last panel, the one that takes
                        // this rectangle as its box: 2.5 becomes 3, 1.5 becomes 2, and the size
                        // becomes 31 x 18.
                        s.crop_rect = QRectF(2.5, 1.5, 30.5, 17.5);
                        s.fill_transparent_with_white = whiten;
                        const std::string what = "workers " + std::to_string(workers) + " mode " +
                                                 std::to_string(mode) + " whiten " + std::to_string(whiten) +
                                                 " panel " + std::to_string(p) + " box " +
                                                 std::to_string(box.left());
                        expect_same_as_reference<image_qt>(composite, s, what + " view");
                        expect_same_as_reference<image_photo>(composite, s, what + " save");
                    }
    }
}

TEST(compose_bands, image_background_gives_the_plain_sequences_pixels)
{
    const image_qt composite = noisy_composite(31, 19, 3);
    const image_photo working = noisy_background(31, 19, 4);
    const image_photo background = noisy_background(47, 29, 5);
    struct placement {
        float scale;
        QPoint shift;
    };
    // Scale 1 puts the composite on the frame unscaled (photo width 47) or
    // scaled (photo width 31); above 1 a cut of it is enlarged.
    const placement placements[] = {{1.0f, QPoint(0, 0)}, {1.0f, QPoint(-7, 5)}, {0.6f, QPoint(9, -3)},
                                    {2.5f, QPoint(-20, -11)}, {1.7f, QPoint(4, 6)}};
    const save_size_panel panels[] = {panel(size_mode::keep_original), panel(size_mode::specific, "30", "30", true)};
    for (int workers : {1, 3, 8}) {
        set_workers use(workers);
        for (int photo_width : {47, 31})
            for (const placement& at : placements)
                for (size_t p = 0; p < std::size(panels); ++p) {
                    // Alternates whitening over the cases instead of doubling them: each placement
                    // has it with one panel and not with the other. The subtraction needs the loop
                    // variable to be a reference into the array. It also tells the two placements
                    // at scale 1 apart in the message, which does not give the shift.
                    const bool whiten = (static_cast<size_t>(&at - placements) + p) % 2 == 1;
                    compose_state s;
                    s.background_type = background_image;
                    s.size = panels[p];
                    // The state holds plain pointers, so both photos are declared outside the
                    // loops and outlive it.
                    s.background = &background;
                    s.background_work_size = QSize(47, 29);
                    s.background_blur = 2;
                    s.photo_width = photo_width;
                    s.photo_scale = at.scale;
                    s.photo_shift = at.shift;
                    s.background_path = "/b/beach.night.jpg";
                    s.fill_transparent_with_white = whiten;
                    s.working_photo = &working;
                    const std::string what = "workers " + std::to_string(workers) + " photo width " +
                                             std::to_string(photo_width) + " scale " + std::to_string(at.scale) +
                                             " whiten " + std::to_string(whiten) + " panel " + std::to_string(p);
                    expect_same_as_reference<image_qt>(composite, s, what + " view");
                    expect_same_as_reference<image_photo>(composite, s, what + " save");
                    }
    }
}

// Where the subject is opaque the background is not read: the same pixels as
// the plain sequence, wherever the opaque stretches begin and end.
TEST(compose_bands, opaque_stretches_over_an_image_give_the_plain_sequences_pixels)
{
    const int w = 101, h = 19;
    const image_qt composite = stretched_composite(w, h, 6);
    const image_photo working = noisy_background(w, h, 7);
    const image_photo background = noisy_background(w, h, 8);
    for (int workers : {1, 3, 8}) {
        set_workers use(workers);
        // The photo is as wide as the background, so nothing is scaled and the shift alone moves
        // the stretches. With (-3, 2) the first three columns fall off the left, while the last
        // three columns and the top two rows show only background.
        for (const QPoint shift : {QPoint(0, 0), QPoint(5, 0), QPoint(-3, 2)}) {
            compose_state s;
            s.background_type = background_image;
            s.size = panel(size_mode::keep_original);
            s.background = &background;
            s.background_work_size = QSize(w, h);
            s.photo_width = w;
            s.photo_shift = shift;
            s.background_path = "/b/studio.jpg";
            s.working_photo = &working;
            const std::string what = "workers " + std::to_string(workers) + " shift " + std::to_string(shift.x());
            expect_same_as_reference<image_qt>(composite, s, what + " view");
            expect_same_as_reference<image_photo>(composite, s, what + " save");
        }
    }
}

TEST(compose_bands, the_view_keeps_its_buffer_between_refreshes)
{
    const image_qt composite = noisy_composite(37, 23, 6);
    compose_state s;
    s.background_type = background_white;
    // Must live across the calls: the second one finds an image of the right size here and is
    // expected to write into the same memory.
    image_qt view;
    QString name;
    ASSERT_TRUE(compose_output(view, name, composite, s).ok);
    // The const accessor matters, because QImage's bits() may detach a shared image and so change
    // the address being checked.
    const uchar* buffer = view.constBits();
    ASSERT_TRUE(compose_output(view, name, composite, s).ok);
    EXPECT_EQ(view.constBits(), buffer);
    // A view image someone else still holds is left to them.
    const QImage held = static_cast<const QImage&>(view);
    ASSERT_TRUE(compose_output(view, name, composite, s).ok);
    // Copying a QImage shares its pixels, so at the last call two images use one buffer. The
    // composition has to move to another buffer, or it would draw over the held copy.
    EXPECT_NE(view.constBits(), held.constBits());
}
