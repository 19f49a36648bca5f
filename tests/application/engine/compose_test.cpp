/*
 * Checks the composition of a cut-out subject with a plain or picture background, from single
 * steps such as border width, flattening and centring up to whole outputs. Small pictures with
 * known colours are composed under a given state, and sizes, names, errors and single pixels are
 * compared with values worked out by hand. Edges are mostly checked on both sides, so a shift by
 * one pixel fails. The last test ties the two output types together: what the view shows must be,
 * byte for byte, what is saved.
 */
#include "engine/compose.h"
#include "kiv/image/image_unified.h"
#include "support/screenshot.h"
#include <gtest/gtest.h>
#include <lcms2.h>
#include <algorithm>
#include <cstring>
#include <vector>

using kiv::pixel_argb;

namespace {

// Nothing is masked, so each channel must be 0 to 255; a larger one would spill into its
// neighbour.
pixel_argb argb(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }

// There is no bounds check, so assert the output's size before reading pixels near its edge.
pixel_argb at(const image_qt& img, int x, int y) { return reinterpret_cast<const pixel_argb*>(img.constScanLine(y))[x]; }

// A transparent composite with an opaque subject filling the box.
image_qt composite_with_subject(int w, int h, QRect box, pixel_argb subject = argb(255, 200, 100, 0))
{
    // The box's right and bottom are its last pixels, not one past them, hence the <= in both
    // loops. The box must lie inside the image, as the rows are written directly. Everything
    // outside stays fully transparent black.
    image_qt img(w, h, pixel_argb(0));
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            reinterpret_cast<pixel_argb*>(img.scanLine(y))[x] = subject;
    return img;
}

// Sets just the two values nearly every test needs; the rest keep their defaults, which several
// tests build on.
compose_state state_for(int mode, QRect box)
{
    compose_state s;
    s.background_type = mode;
    s.subject_box = box;
    return s;
}

// Fills in the padding only. Tests of the keep_subject mode set margin_text themselves.
save_size_panel specific(const char* x, const char* y, bool fill, const char* padding = "0", bool percent = false)
{
    save_size_panel p;
    p.mode = size_mode::specific;
    p.x_text = x;
    p.y_text = y;
    p.fill = fill;
    p.padding_text = padding;
    p.padding_percent = percent;
    return p;
}

// The profile handle is closed once it has been set, so it must not be used after that.
image_photo srgb_photo(int w, int h)
{
    image_photo photo(w, h, pixel_argb(0xFF808080u));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    photo.set_icc_profile(static_cast<void*>(srgb));
    cmsCloseProfile(srgb);
    return photo;
}

} // namespace

TEST(border_size, percent_and_pixels_by_mode)
{
    // Gives padding and margin the same value, so a row tests the mode's rule and not the choice
    // of field.
    auto with = [](size_mode mode, const char* value, bool percent, const char* x = "", const char* y = "") {
        save_size_panel p;
        p.mode = mode;
        p.x_text = x;
        p.y_text = y;
        p.padding_text = p.margin_text = value;
        p.padding_percent = p.margin_percent = percent;
        return p;
    };
    // The 300 x 100 box has aspect 3, above 2, so its border is 10 % of 1000; the 100 x 300 box
    // takes 10 % of 500. A pixel value that is not a whole number, such as 1.5, counts as no
    // border. For keep_subject, 5 % of the longer side 401 is 20.05, giving 20.
    struct {
        save_size_panel panel;
        QRect box;
        int expected;
    } cases[] = {
        // X:1000 x Y:500 holds aspect 2: a wide box is bound by X, a tall one by Y.
        {with(size_mode::specific, "10", true, "1000", "500"), QRect(0, 0, 300, 100), 100},
        {with(size_mode::specific, "10", true, "1000", "500"), QRect(0, 0, 100, 300), 50},
        // Without a valid size the percentage is of the box's longer side.
        {with(size_mode::specific, "10", true, "abc", "500"), QRect(0, 0, 100, 300), 30},
        {with(size_mode::specific, "12", false), QRect(0, 0, 100, 300), 12},
        {with(size_mode::specific, "1.5", false), QRect(0, 0, 100, 300), 0},
        {with(size_mode::keep_subject, "5", true), QRect(0, 0, 401, 201), 20},
        {with(size_mode::keep_subject, "7", false), QRect(0, 0, 401, 201), 7},
        {with(size_mode::keep_original, "7", false), QRect(0, 0, 401, 201), 0},
        {with(size_mode::center_subject, "7", true), QRect(0, 0, 401, 201), 0},
        // Absurd typed numbers stay inside int.
        {with(size_mode::keep_subject, "1e300", true), QRect(0, 0, 401, 201), 1 << 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(border_size(c.box, c.panel), c.expected)
            << c.panel.padding_text.toStdString() << " " << c.box.width() << "x" << c.box.height();
}

TEST(compose_placement, flattening_and_whitening)
{
    image_qt img(3, 1, false);
    auto* p = reinterpret_cast<pixel_argb*>(img.scanLine(0));
    const pixel_argb source[3] = {argb(128, 200, 100, 0), argb(0, 9, 9, 9), argb(1, 9, 9, 9)};
    std::memcpy(p, source, sizeof(source));
    // Three copies, so that each flattening starts from the same pixels and the original is still
    // untouched for the whitening below.
    image_qt white = img, black = img, clear = img;
    flatten_onto(white, 0xFFFFFFFFu);
    flatten_onto(black, 0xFF000000u);
    // Red is 200 * 128 / 255 + 255 * 127 / 255, about 227.4, so 227. On black the second term is
    // gone and about 100.4 gives 100.
    EXPECT_EQ(at(white, 0, 0), argb(255, 227, 177, 127));
    EXPECT_EQ(at(black, 0, 0), argb(255, 100, 50, 0));
    // With alpha 0 the pixel's own colour has no weight, so the result is exactly the canvas
    // colour.
    EXPECT_EQ(at(white, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(black, 1, 0), 0xFF000000u);
    // A transparent colour keeps the channels and makes the pixel opaque.
    flatten_onto(clear, 0x00000000u);
    EXPECT_EQ(at(clear, 0, 0), argb(255, 200, 100, 0));
    // Whitening changes the colour of pixels with alpha 0 and leaves their alpha at 0. Alpha 1 is
    // already enough to be left alone.
    whiten_transparent(img);
    EXPECT_EQ(at(img, 0, 0), source[0]);
    EXPECT_EQ(at(img, 1, 0), 0x00FFFFFFu);
    EXPECT_EQ(at(img, 2, 0), source[2]);
}

TEST(compose_placement, border_and_centring)
{
    image_qt img(100, 50, argb(128, 200, 100, 0));
    image_qt framed = add_border(img, 10, background_white, false);
    // The border is added on both sides: 100 + 2 * 10 by 50 + 2 * 10.
    ASSERT_EQ(framed.width(), 120);
    ASSERT_EQ(framed.height(), 70);
    EXPECT_EQ(at(framed, 9, 9), 0xFFFFFFFFu);
    // Blended onto white, keeping its own alpha.
    EXPECT_EQ(at(framed, 10, 10), argb(128, 227, 177, 127));
    // The image fills columns 10 to 109 and rows 10 to 59, so this is its last pixel and the next
    // check is the first one of the border beyond.
    EXPECT_EQ(at(framed, 109, 59), argb(128, 227, 177, 127));
    EXPECT_EQ(at(framed, 110, 60), 0xFFFFFFFFu);
    // A transparent border has nothing to blend with, so the image's pixels pass unchanged.
    // Whitening shows in the border: white, but still with alpha 0.
    image_qt clear = add_border(img, 10, background_transparent, true);
    EXPECT_EQ(at(clear, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(at(clear, 10, 10), argb(128, 200, 100, 0));
    // A border of 0 must hand back the image at its own size.
    EXPECT_EQ(add_border(img, 0, background_black, false).width(), 100);

    // Each pixel carries its row in green and its column in blue, so a moved pixel tells where it
    // came from.
    image_qt numbered(20, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x)
            reinterpret_cast<pixel_argb*>(numbered.scanLine(y))[x] = argb(255, 0, y, x);
    // Moves the content 5 columns right on a canvas of the same size. Column 5 then holds the old
    // column 0 and column 19 the old 14, while the 5 columns set free take the canvas colour.
    image_qt moved = center_image(numbered, 5, 0, canvas_colour(background_black));
    ASSERT_EQ(moved.width(), 20);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(at(moved, x, 2), 0xFF000000u);
    EXPECT_EQ(at(moved, 5, 2), argb(255, 0, 2, 0));
    EXPECT_EQ(at(moved, 19, 2), argb(255, 0, 2, 14)); // columns 15..19 are lost
}

TEST(compose, output_sizes_by_size_mode)
{
    const QRect box(100, 100, 200, 400);
    const image_qt composite = composite_with_subject(600, 600, box);
    save_size_panel keep_subject;
    keep_subject.mode = size_mode::keep_subject;
    keep_subject.margin_text = "7";
    save_size_panel center;
    center.mode = size_mode::center_subject;
    // The box is 200 x 400. Fitting it into 1000 x 1000 is bound by the height, factor 2.5, giving
    // 500 x 1000; filling widens the canvas to the full size. With 10 pixels of padding the room
    // is 980 x 980, so the subject becomes 490 x 980 before the border goes on. Without an X there
    // is no target size, and only the border is added: 200 + 6 by 400 + 6.
    struct {
        const char* what;
        save_size_panel panel;
        QSize expected;
    } cases[] = {
        {"keep original", save_size_panel(), QSize(600, 600)},
        {"centre", center, QSize(600, 600)},
        {"keep subject", keep_subject, QSize(214, 414)},
        {"fit", specific("1000", "1000", false), QSize(500, 1000)},
        {"fill", specific("1000", "1000", true), QSize(1000, 1000)},
        {"fit with padding", specific("1000", "1000", false, "10"), QSize(490 + 20, 980 + 20)},
        {"fill with padding", specific("1000", "800", true, "10"), QSize(1000, 800)},
        {"no size", specific("", "1000", true, "3"), QSize(206, 406)},
    };
    for (const auto& c : cases) {
        compose_state s = state_for(background_white, box);
        s.size = c.panel;
        image_qt out;
        QString name;
        const compose_result r = save_without_background(out, name, composite, s);
        EXPECT_TRUE(r.ok) << c.what << " " << r.error.toStdString();
        EXPECT_EQ(QSize(out.width(), out.height()), c.expected) << c.what;
    }
}

TEST(compose, fill_centres_the_fitted_subject)
{
    const QRect box(100, 100, 200, 400);
    compose_state s = state_for(background_black, box);
    s.size = specific("1000", "1000", true);
    image_qt out;
    QString name;
    ASSERT_TRUE(save_without_background(out, name, composite_with_subject(600, 600, box), s).ok);
    // The 500 x 1000 subject stands at x = 250 on the black canvas.
    EXPECT_EQ(at(out, 249, 500), 0xFF000000u);
    EXPECT_EQ(at(out, 250, 500), argb(255, 200, 100, 0));
    EXPECT_EQ(at(out, 749, 500), argb(255, 200, 100, 0));
    EXPECT_EQ(at(out, 750, 500), 0xFF000000u);
}

TEST(compose, padding_fits_the_subject_inside_the_border)
{
    // X = Y = 100 with 10 px: the subject is fitted into 80 x 80, then the border added.
    const QRect box(20, 20, 50, 50);
    compose_state s = state_for(background_white, box);
    s.size = specific("100", "100", false, "10");
    image_qt out;
    QString name;
    ASSERT_TRUE(save_without_background(out, name, composite_with_subject(90, 90, box), s).ok);
    ASSERT_EQ(out.width(), 100);
    ASSERT_EQ(out.height(), 100);
    // The 50 x 50 box is enlarged by 1.6 to 80 x 80 and stands at 10 to 89. Its outermost pixels
    // must have the exact subject colour, with nothing of the transparent surroundings mixed in by
    // the scaling.
    EXPECT_EQ(at(out, 9, 50), 0xFFFFFFFFu);
    EXPECT_EQ(at(out, 10, 50), argb(255, 200, 100, 0));
    EXPECT_EQ(at(out, 89, 89), argb(255, 200, 100, 0));
    EXPECT_EQ(at(out, 90, 90), 0xFFFFFFFFu);
}

TEST(compose, centring_a_centred_box_keeps_the_composite)
{
    // An odd side has a middle pixel: columns 40 to 60 have their centre at 50, half of 100. The
    // shift is therefore 0 both ways, and the output must equal the input in every pixel, the
    // half-transparent ones included.
    const QRect box(40, 20, 21, 21); // centre (50, 30) of a 100 x 60 composite
    const image_qt composite = composite_with_subject(100, 60, box, argb(200, 1, 2, 3));
    compose_state s = state_for(background_transparent, box);
    s.size.mode = size_mode::center_subject;
    s.append_background_name = false;
    image_qt out;
    QString name;
    ASSERT_TRUE(save_without_background(out, name, composite, s).ok);
    EXPECT_TRUE(static_cast<const QImage&>(out) == static_cast<const QImage&>(composite));
}

TEST(compose, name_parts_of_the_background)
{
    const QRect box(0, 0, 4, 4);
    const image_qt composite = composite_with_subject(8, 8, box);
    // The last check of this test covers a picture background, which adds its file's name where
    // these add a fixed word.
    struct {
        int mode;
        bool append;
        const char* expected;
    } cases[] = {
        {background_white, true, "photo_white_background"},
        {background_white, false, "photo"},
        {background_black, true, "photo_black_background"},
        {background_transparent, true, "photo_transparent_background"},
    };
    for (const auto& c : cases) {
        compose_state s = state_for(c.mode, box);
        s.append_background_name = c.append;
        image_qt out;
        QString name = "photo";
        ASSERT_TRUE(save_without_background(out, name, composite, s).ok);
        EXPECT_EQ(name.toStdString(), c.expected);
    }
    // The folder and only the last suffix are dropped, so a dot inside the name survives. A name
    // with neither comes back as it is.
    EXPECT_EQ(background_base_name("/photos/backs/beach.night.jpg").toStdString(), "beach.night");
    EXPECT_EQ(background_base_name("studio").toStdString(), "studio");

    const image_photo background(20, 20, pixel_argb(0xFF336699u));
    compose_state s = state_for(background_image, box);
    s.background = &background;
    s.background_work_size = QSize(20, 20);
    // Needed although only the name is checked: a picture background is refused while the photo's
    // width is unknown.
    s.photo_width = 8;
    s.background_path = "/photos/backs/beach.night.jpg";
    image_qt out;
    QString name = "photo";
    ASSERT_TRUE(compose_output(out, name, composite, s).ok);
    EXPECT_EQ(name.toStdString(), "photo_beach.night");
}

TEST(compose, transparent_background_whitens_only_fully_transparent_pixels)
{
    image_qt composite(2, 1, false);
    reinterpret_cast<pixel_argb*>(composite.scanLine(0))[0] = argb(0, 10, 20, 30);
    // Alpha 1 is the nearest case that must not be whitened; it looks just as empty but still
    // carries a colour.
    reinterpret_cast<pixel_argb*>(composite.scanLine(0))[1] = argb(1, 10, 20, 30);
    compose_state s = state_for(background_transparent, QRect(0, 0, 2, 1));
    s.fill_transparent_with_white = true;
    image_qt out;
    QString name;
    ASSERT_TRUE(save_without_background(out, name, composite, s).ok);
    EXPECT_EQ(at(out, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(at(out, 1, 0), argb(1, 10, 20, 30));
}

TEST(compose, box_outside_the_composite_takes_the_background)
{
    // The crop rectangle as subject box reaches 10 pixels past the left edge.
    const image_qt composite = composite_with_subject(40, 20, QRect(0, 0, 40, 20));
    compose_state s = state_for(background_transparent, QRect(0, 0, 40, 20));
    s.size.mode = size_mode::keep_subject;
    s.size.use_crop_as_subject_box = true;
    s.crop_rect = QRectF(-10, 0, 30, 20);
    s.append_background_name = false;
    image_qt out;
    QString name;
    ASSERT_TRUE(save_without_background(out, name, composite, s).ok);
    ASSERT_EQ(out.width(), 30);
    // The output starts at the composite's column -10, so output column 9 is column -1, outside,
    // and column 10 is column 0, the subject's first.
    EXPECT_EQ(at(out, 9, 5), 0x00000000u);
    EXPECT_EQ(at(out, 10, 5), argb(255, 200, 100, 0));
    // The same geometry with an opaque canvas: the strip outside the composite must turn white
    // instead of staying transparent.
    s.background_type = background_white;
    ASSERT_TRUE(save_without_background(out, name, composite, s).ok);
    EXPECT_EQ(at(out, 9, 5), 0xFFFFFFFFu);
}

TEST(compose, crop_rectangle_as_subject_box_rounds_halves_up)
{
    compose_state s;
    s.size.use_crop_as_subject_box = true;
    s.crop_rect = QRectF(10.5, 20.4, 30.5, 40.5);
    // Position and size are rounded, not the far corner: 10.5 becomes 11 and the width 30.5
    // becomes 31, so the last column is 11 + 31 - 1 = 41. Rounding the lower edge itself, 20.4 +
    // 40.5 = 60.9, would give 61 and not 60.
    EXPECT_EQ(composition_box(s), QRect(QPoint(11, 20), QPoint(41, 60)));
    s.crop_rect = QRectF(-2.5, -2.6, 10, 10);
    // Halves go up for negative numbers too: -2.5 becomes -2, while -2.6 is nearer to -3.
    EXPECT_EQ(composition_box(s), QRect(QPoint(-2, -3), QPoint(7, 6)));
    // With the option off the crop rectangle, still set from above, must have no influence.
    s.size.use_crop_as_subject_box = false;
    s.subject_box = QRect(1, 2, 3, 4);
    EXPECT_EQ(composition_box(s), QRect(1, 2, 3, 4));
}

TEST(compose, refuses_what_it_cannot_compose)
{
    const QRect box(10, 10, 50, 50);
    const image_qt composite = composite_with_subject(80, 80, box);
    struct {
        const char* what;
        compose_state state;
        const char* error;
    } cases[] = {
        {"padding of half the size", state_for(background_white, box), compose_error_border_too_big},
        {"padding of 50 %", state_for(background_white, box), compose_error_border_too_big},
        {"negative padding", state_for(background_white, box), compose_error_negative_border},
        {"negative margin", state_for(background_black, box), compose_error_negative_border},
        {"no background image", state_for(background_image, box), compose_error_no_background},
    };
    // The states are completed by index, so the order here must match the table. A border of 50 on
    // both sides of 100 leaves no room, and 50 % of 100 comes to the same border. The last row
    // needs nothing more, as no background has been set.
    cases[0].state.size = specific("100", "100", false, "50");
    cases[1].state.size = specific("100", "100", true, "50", true);
    cases[2].state.size = specific("100", "100", true, "-5");
    cases[3].state.size.mode = size_mode::keep_subject;
    cases[3].state.size.margin_text = "-2";
    for (auto& c : cases) {
        image_photo out;
        QString name = "photo";
        const compose_result r = compose_output(out, name, composite, c.state);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error.toStdString(), c.error) << c.what;
        // A refusal must leave the caller's name as it was and give the output no profile, so
        // neither is touched before the checks have passed.
        EXPECT_EQ(name.toStdString(), "photo") << c.what;
        EXPECT_EQ(out.get_profile(), nullptr) << c.what;
    }

    // A background whose photo width is unknown would divide by zero.
    const image_photo background(20, 20, pixel_argb(0xFF336699u));
    compose_state s = state_for(background_image, box);
    s.background = &background;
    s.background_work_size = QSize(20, 20);
    image_qt out;
    QString name;
    EXPECT_EQ(save_with_background(out, name, composite, s).error.toStdString(), compose_error_no_photo);
    // With the width known the scale is the next thing refused, which keeps the two errors apart.
    s.photo_width = 80;
    s.photo_scale = 0;
    EXPECT_EQ(save_with_background(out, name, composite, s).error.toStdString(), compose_error_bad_scale);
    // The state still holds the zero scale, but that has no part in a plain background; the null
    // composite is what gets reported.
    EXPECT_EQ(save_without_background(out, name, image_qt(), s).error.toStdString(), compose_error_no_composite);
}

TEST(compose, image_background_places_the_scaled_photo)
{
    // A 300 x 200 background and a photo 150 wide: scale 1 doubles the
    // composite and puts it at the top-left corner.
    const image_qt composite = composite_with_subject(150, 100, QRect(0, 0, 75, 100));
    const image_photo background(300, 200, pixel_argb(0xFF0000FFu));
    // The box is left empty, as the whole composite is placed by scale and shift and no box is
    // needed here.
    compose_state s = state_for(background_image, QRect());
    s.background = &background;
    s.background_work_size = QSize(300, 200);
    s.photo_width = 150;
    s.append_background_name = false;
    image_qt out;
    QString name;
    ASSERT_TRUE(save_with_background(out, name, composite, s).ok);
    ASSERT_EQ(out.width(), 300);
    ASSERT_EQ(out.height(), 200);
    EXPECT_EQ(at(out, 10, 10), argb(255, 200, 100, 0));
    // Output pixels map back by half: column 140 is composite column 70, inside the subject's 0 to
    // 74. Column 160 is column 80, transparent, so the blue background shows.
    EXPECT_EQ(at(out, 140, 190), argb(255, 200, 100, 0));
    EXPECT_EQ(at(out, 160, 10), 0xFF0000FFu);

    // Scale 2 with a shift of (-300, -200): the cut starts at the composite's
    // (75, 50), so the subject's right edge (column 74) lies just left of the frame.
    s.photo_scale = 2;
    s.photo_shift = QPoint(-300, -200);
    ASSERT_TRUE(save_with_background(out, name, composite, s).ok);
    EXPECT_EQ(at(out, 5, 5), 0xFF0000FFu);
    // The total factor is 300 / 150 * 2 = 4, so the cut now starts at composite column 200 / 4 =
    // 50. The subject's edge lands at 75 * 4 - 200 = 100, between the two columns checked next.
    s.photo_shift = QPoint(-200, 0);
    ASSERT_TRUE(save_with_background(out, name, composite, s).ok);
    EXPECT_EQ(at(out, 10, 10), argb(255, 200, 100, 0));
    EXPECT_EQ(at(out, 290, 10), 0xFF0000FFu);

    // "X:" fits the whole picture into X x Y.
    s.photo_scale = 1;
    s.photo_shift = QPoint();
    s.size = specific("150", "150", true);
    ASSERT_TRUE(save_with_background(out, name, composite, s).ok);
    EXPECT_EQ(QSize(out.width(), out.height()), QSize(150, 100));
}

TEST(compose, screenshot_of_the_output_view)
{
    // A soft-edged subject over a blurred background picture, for a person to look at.
    image_qt composite(160, 120, pixel_argb(0));
    for (int y = 20; y < 110; ++y)
        for (int x = 50; x < 110; ++x) {
            // Distance to the nearest edge of the subject, 0 on its outermost pixels. The alpha
            // grows by 40 a pixel: 0, 40, 80 and so on up to 240 at distance 6, then 255 from 7
            // on. The opaque middle therefore starts at column 57 and row 27.
            const int edge = std::min(std::min(x - 50, 109 - x), std::min(y - 20, 109 - y));
            const unsigned alpha = static_cast<unsigned>(std::min(255, edge * 40));
            reinterpret_cast<pixel_argb*>(composite.scanLine(y))[x] = argb(alpha, 220, 90, 40);
        }
    image_photo background(320, 240, false);
    // Red follows the column and green the row, so the colour expected at any output pixel can be
    // worked out from its position alone.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            background.get(x, y) = argb(255, x * 255 / 319, y * 255 / 239, 160);
    compose_state s = state_for(background_image, QRect(50, 20, 60, 90));
    s.background = &background;
    s.background_work_size = QSize(320, 240);
    s.background_blur = 4;
    s.photo_width = 160;
    s.photo_scale = 0.8f;
    s.photo_shift = QPoint(40, 30);
    image_qt out;
    QString name;
    ASSERT_TRUE(save_with_background(out, name, composite, s).ok);
    EXPECT_TRUE(kiv_test::save_screenshot(out));
    // The points below lie anywhere in 320 x 240, so a wrong size has to stop the test first.
    ASSERT_EQ(out.size(), QSize(320, 240));

    // Twice the photo's width spans the background, at 0.8: composite pixel
    // (x, y) lands at (40 + 1.6 x, 30 + 1.6 y). The subject's opaque middle
    // (composite 57..102 x 27..102) covers output 131..203 x 73..193.
    const QColor subject(220, 90, 40);
    // Mapped back, these are about composite (79, 64), (59, 29) and (100, 100): the middle and two
    // opposite corners of the opaque part. The tolerance leaves room for rounding in blending and
    // scaling.
    for (const QPoint p : {QPoint(167, 133), QPoint(134, 76), QPoint(200, 190)})
        EXPECT_TRUE(kiv_test::pixel_near(out, p, subject, 3));
    // Elsewhere the background shows unchanged: outside the photo, on its
    // transparent part and just beside the subject's soft edge. Its blur
    // keeps a linear ramp as it is, away from the picture's borders.
    for (const QPoint p : {QPoint(20, 20), QPoint(100, 100), QPoint(280, 40), QPoint(40, 200), QPoint(250, 120),
                           QPoint(116, 133), QPoint(167, 58)})
        EXPECT_TRUE(kiv_test::pixel_near(out, p, QColor(p.x() * 255 / 319, p.y() * 255 / 239, 160), 4));
}

TEST(compose, view_and_saved_file_show_the_same_pixels)
{
    const QRect box(5, 3, 20, 30);
    image_qt composite = composite_with_subject(40, 40, box, argb(150, 90, 180, 30));
    const image_photo working = srgb_photo(40, 40);
    const image_photo background = srgb_photo(80, 80);
    save_size_panel keep_subject;
    keep_subject.mode = size_mode::keep_subject;
    keep_subject.margin_text = "10";
    keep_subject.margin_percent = true;
    const save_size_panel panels[] = {save_size_panel(), keep_subject, specific("64", "48", true, "4"),
                                      specific("64", "48", false, "10", true)};
    // Sixteen cases, each background with each panel. The picture and its settings are set for all
    // of them, and the background type decides whether they are used.
    for (int mode : {background_transparent, background_white, background_black, background_image})
        for (const auto& panel : panels) {
            compose_state s = state_for(mode, box);
            s.size = panel;
            s.working_photo = &working;
            s.background = &background;
            s.background_work_size = QSize(80, 80);
            s.background_blur = 2;
            s.photo_width = 40;
            image_qt view;
            image_photo saved;
            // The names start equal, so a difference afterwards comes from the composition.
            QString view_name = "a", saved_name = "a";
            ASSERT_TRUE(compose_output(view, view_name, composite, s).ok);
            ASSERT_TRUE(compose_output(saved, saved_name, composite, s).ok);
            EXPECT_EQ(view_name, saved_name);
            ASSERT_EQ(view.width(), saved.width()) << mode;
            ASSERT_EQ(view.height(), saved.height()) << mode;
            // Compared row by row, since the two image types need not space their rows alike in
            // memory. The size checks above must come first, because both images are read with the
            // view's width and height.
            for (int y = 0; y < view.height(); ++y)
                ASSERT_EQ(std::memcmp(view.constScanLine(y), saved.data_row(y), static_cast<size_t>(view.width()) * 4), 0)
                    << "mode " << mode << " row " << y;
            // The saved photo has to carry a colour profile with every background, not only with a
            // picture.
            EXPECT_NE(saved.get_profile(), nullptr);
        }
}
