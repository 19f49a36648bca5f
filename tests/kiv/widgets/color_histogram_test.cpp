/*
 * Checks the histogram that suggests black and white points for keying out a backdrop. For a
 * colour photo each pixel is reduced to its key excess, the amount by which the key channel
 * exceeds the mean of the other two, and counted in bin 255 - excess; 8-bit data is counted by its
 * value in the same way. The bins are then scaled so that the largest is 1. Most tests build tiny
 * photos with known proportions, run one calculation and compare the bins and both points with
 * values worked out by hand.
 */
#include "kiv/widgets/color_histogram.h"
#include "kiv/base/global_storage.h"
#include "support/log_capture.h"
#include "support/std_stream_capture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using photo = kiv::image_unified<kiv::image_freeimage>;

// Takes the channels in the order blue, green, red and makes an opaque pixel. Each value must lie
// within 0 to 255, as a larger one would spill into the next channel.
kiv::pixel_argb bgr(int b, int g, int r)
{
    return 0xff000000u | (static_cast<kiv::pixel_argb>(r) << 16) | (static_cast<kiv::pixel_argb>(g) << 8) |
           static_cast<kiv::pixel_argb>(b);
}

// A one-row photo of the given pixels.
photo row_photo(const std::vector<kiv::pixel_argb>& pixels)
{
    photo image(static_cast<int>(pixels.size()), 1, false);
    for (size_t x = 0; x < pixels.size(); ++x)
        image.get(static_cast<int>(x), 0) = pixels[x];
    return image;
}

// count pixels of each green key excess (green = excess, red = blue = 0).
photo green_photo(const std::vector<std::pair<int, int>>& excess_counts)
{
    std::vector<kiv::pixel_argb> pixels;
    for (const auto& ec : excess_counts)
        pixels.insert(pixels.end(), static_cast<size_t>(ec.second), bgr(0, ec.first, 0));
    return row_photo(pixels);
}

TEST(color_histogram, backdrop_and_subject_give_the_points_and_normalised_bins)
{
    // 70 % backdrop at excess 200, 30 % subject at excess 10.
    const photo image = green_photo({{200, 70}, {10, 30}});
    kiv::color_histogram h;
    // The calculation writes to the standard streams, so the capture has to start before it.
    // Taking the output ends up in a string that is checked at the end.
    std_stream_capture capture;
    h.calculate_chroma(image, 2);
    const QByteArray out = capture.take().out;

    // The backdrop falls in bin 255 - 200 = 55 and the subject in bin 255 - 10 = 245. The points
    // lie five bins inside these peaks, at 55 + 5 = 60 and 245 - 5 = 240, divided by 255.
    EXPECT_FLOAT_EQ(h.suggested_white, 240.0f / 255.0f);
    EXPECT_FLOAT_EQ(h.suggested_black, 60.0f / 255.0f);
    ASSERT_EQ(h.bins.size(), 256u);
    EXPECT_EQ(h.bins[55], 1.0f);
    // Scaling divides by the largest share: the backdrop's 0.7 becomes 1 and the subject's 0.3
    // becomes 0.3 / 0.7.
    EXPECT_FLOAT_EQ(h.bins[245], 0.3f / 0.7f);
    for (int j = 0; j < 256; ++j) {
        if (j != 55 && j != 245) {
            EXPECT_EQ(h.bins[j], 0.0f) << j;
        }
    }
    EXPECT_TRUE(out.contains("<- histogram calculation")) << out.constData();
}

TEST(color_histogram, rows_counted_on_any_number_of_workers_give_the_same_histogram)
{
    // 7 rows of backdrop (excess 200) over 3 rows of subject (excess 10), 33
    // pixels wide: the proportions of the one-row case above, cut into bands.
    photo image(33, 10, false);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 33; ++x)
            image.get(x, y) = y < 7 ? bgr(0, 200, 0) : bgr(0, 10, 0);
    // Ten rows do not divide evenly by 3 or 8, so the bands differ in height, and a row lost or
    // counted twice at a border would change the proportions.
    for (const int workers : {1, 3, 8}) {
        kiv::global_storage<std::string, int>::set("custom_core_count", workers);
        kiv::color_histogram h;
        std_stream_capture capture;
        h.calculate_chroma(image, 2);
        capture.take();
        // The setting is global, so it is removed before the checks and can't affect the tests
        // that follow.
        kiv::global_storage<std::string, int>::erase("custom_core_count");
        EXPECT_FLOAT_EQ(h.suggested_white, 240.0f / 255.0f) << workers << " workers";
        EXPECT_FLOAT_EQ(h.suggested_black, 60.0f / 255.0f) << workers << " workers";
        EXPECT_EQ(h.bins[55], 1.0f) << workers << " workers";
        EXPECT_FLOAT_EQ(h.bins[245], 0.3f / 0.7f) << workers << " workers";
    }
}

// With a single value there is no second peak to place a point by, so both suggestions must keep
// what they held before. Pure green has excess 255 and lands in bin 0, grey has excess 0 and lands
// in bin 255, so both ends of the range are covered.
TEST(color_histogram, uniform_photo_keeps_previous_suggestions_and_ends_quickly)
{
    struct row {
        const char* what;
        kiv::pixel_argb pixel;
        float white, black;
    };
    const row rows[] = {
        {"pure key, points apart", bgr(0, 255, 0), 0.8f, 0.3f},
        {"pure key, points equal", bgr(0, 255, 0), 0.5f, 0.5f},
        {"grey, points equal", bgr(90, 90, 90), 0.5f, 0.5f},
        {"grey, fresh", bgr(90, 90, 90), 0.0f, 0.0f},
    };
    for (const row& r : rows) {
        const photo image = row_photo(std::vector<kiv::pixel_argb>(64, r.pixel));
        kiv::color_histogram h;
        h.suggested_white = r.white;
        h.suggested_black = r.black;
        std_stream_capture capture;
        h.calculate_chroma(image, 2);
        capture.take();
        EXPECT_EQ(h.suggested_white, r.white) << r.what;
        EXPECT_EQ(h.suggested_black, r.black) << r.what;
    }
}

TEST(color_histogram, key_index_chooses_the_channel)
{
    // Blue 200, green 100, red 0: excess 150 for blue, 0 for green and red.
    struct row {
        int key;
        int value;
    };
    // Key 1 stands for red and 2 for green; any other number in the table, even -1, selects blue.
    // The blue excess is 200 - (100 + 0) / 2 = 150, while green gives 100 - 100 = 0 and red is
    // negative, which counts as 0.
    const row rows[] = {{0, 150}, {3, 150}, {-1, 150}, {1, 0}, {2, 0}};
    const photo image = row_photo({bgr(200, 100, 0)});
    const photo red = row_photo({bgr(0, 0, 180)});
    for (const row& r : rows) {
        kiv::color_histogram h;
        std_stream_capture capture;
        h.calculate_chroma(image, r.key);
        capture.take();
        EXPECT_GT(h.bins[255 - r.value], 0.0f) << "key " << r.key;
    }
    kiv::color_histogram h;
    std_stream_capture capture;
    h.calculate_chroma(red, 1);
    capture.take();
    EXPECT_GT(h.bins[255 - 180], 0.0f);
}

TEST(color_histogram, small_excesses_round_toward_zero)
{
    // Green key: v = -1, -2 and 1 count as 0, v = 2 as 1.
    const photo image = row_photo({bgr(0, 0, 1), bgr(1, 0, 1), bgr(0, 1, 1), bgr(0, 1, 0)});
    kiv::color_histogram h;
    std_stream_capture capture;
    h.calculate_chroma(image, 2);
    capture.take();
    ASSERT_GT(h.bins[255], 0.0f);
    EXPECT_FLOAT_EQ(h.bins[254] / h.bins[255], 1.0f / 3.0f);
    EXPECT_EQ(h.bins[253], 0.0f);
}

TEST(color_histogram, rare_values_are_raised_to_the_floor)
{
    // 8-bit grey (floor 0.005): value 200 x 7000, 10 x 2900, 100 x 20, 150 x 5, 220 x 75.
    std::vector<kiv::pixel_w> bytes;
    // The counts add up to 10000, so the shares are 0.7, 0.29, 0.002, 0.0005 and 0.0075. After
    // division by 0.7, only 0.002 lands between 0.001 and the floor, at about 0.0029, and is
    // lifted to 0.005.
    const std::pair<int, int> counts[] = {{200, 7000}, {10, 2900}, {100, 20}, {150, 5}, {220, 75}};
    for (const auto& c : counts)
        bytes.insert(bytes.end(), static_cast<size_t>(c.second), static_cast<kiv::pixel_w>(c.first));
    kiv::color_histogram h;
    h.calculate_w8({bytes.data(), static_cast<int>(bytes.size()) / 100, 100, 0});

    EXPECT_FLOAT_EQ(h.suggested_white, 240.0f / 255.0f);
    EXPECT_FLOAT_EQ(h.suggested_black, 60.0f / 255.0f);
    EXPECT_EQ(h.bins[55], 1.0f);
    EXPECT_FLOAT_EQ(h.bins[245], 0.29f / 0.7f);
    EXPECT_EQ(h.bins[155], 0.005f);                   // 0.002 / 0.7, raised
    EXPECT_FLOAT_EQ(h.bins[105], 0.0005f / 0.7f);     // below 0.001: kept
    EXPECT_FLOAT_EQ(h.bins[35], 0.0075f / 0.7f);      // above the floor: kept
    // Goes through all bins to make sure that no value is left in the gap between 0.001 and the
    // floor.
    for (float b : h.bins)
        EXPECT_FALSE(b >= 0.001f && b < 0.005f) << b;
}

TEST(color_histogram, nothing_to_count_leaves_everything_as_it_was)
{
    kiv::color_histogram h;
    // Values other than the defaults are set first, so that a calculation which cleared the bins
    // or the points before noticing the empty input would be caught.
    h.bins[7] = 0.25f;
    h.suggested_white = 0.9f;
    h.suggested_black = 0.2f;
    const std::vector<float> before = h.bins;

    h.calculate_w8({nullptr, 0, 0, 0});
    const photo empty;
    h.calculate_chroma(empty, 2);
    {
        // An 8-bit photo is refused before any pixel is read.
        log_capture log;
        const photo grey(8, 8, kiv::pixel_w(200));
        h.calculate_chroma(grey, 2);
        EXPECT_EQ(log.matching("32-bit").size(), 1);
    }
    EXPECT_EQ(h.bins, before);
    EXPECT_EQ(h.suggested_white, 0.9f);
    EXPECT_EQ(h.suggested_black, 0.2f);
}

} // namespace
