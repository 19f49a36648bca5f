/*
 * Tests the driver that cuts a rectangle or a whole image into strips, runs them on pool threads
 * and returns once they have ended. A tiny image type stands in for the real ones through its own
 * `image_unified` and `image_rows` specialisations. Each test stores a worker count through a
 * guard, calls the driver with a callback that records its share, and checks the record after the
 * return. The number in the template arguments selects the driver instance, and tests that need a
 * certain pool size use separate numbers.
 */
#include "kiv/parallel/image_threaded_process.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <mutex>
#include <thread>
#include <vector>

// A small storage type of the tests' own, so the driver is tested without the
// image model: a packed 1-byte-per-pixel buffer.
struct test_image {
    int w = 0, h = 0;
    std::vector<unsigned char> pixels;
};

namespace kiv {
// Both specialisations have to stand before the first use of these templates with test_image, or
// the general versions would be instantiated instead.
template <>
class image_unified<test_image> : public test_image {
public:
    image_unified(int width, int height)
    {
        w = width;
        h = height;
        // Starting from zero lets a test count how often each byte was written.
        pixels.assign(static_cast<size_t>(width) * height, 0);
    }
};
template <>
struct image_rows<test_image> {
    static int width(const image_unified<test_image>& i) { return i.w; }
    static int height(const image_unified<test_image>& i) { return i.h; }
    static int bytes_per_pixel(const image_unified<test_image>&) { return 1; }
    // Rows lie w bytes apart without padding, so a pixel offset divided by w is a row number.
    static unsigned char* row(image_unified<test_image>& i, int y) { return i.pixels.data() + static_cast<size_t>(y) * i.w; }
};
} // namespace kiv

namespace {

using image = kiv::image_unified<test_image>;
using int_store = kiv::global_storage<std::string, int>;

// Must not be nested: the destructor erases the entry, so the end of an inner guard would also
// remove the count of the outer one.
struct core_count_guard {
    explicit core_count_guard(int n) { int_store::set("custom_core_count", n); }
    ~core_count_guard() { int_store::erase("custom_core_count"); }
};

// Returns the rectangles the driver handed out, in a fixed order. Strips arrive from several
// threads, so recording takes a lock, and their order depends on timing, so they are sorted by top
// and then by left, which suits both rows and columns. Reading the list without the lock relies on
// the driver having waited for all strips.
std::vector<QRect> strips_of(image& img, QRect area, bool by_columns)
{
    std::vector<QRect> seen;
    std::mutex m;
    kiv::image_threaded_process<test_image, 0>(img, area, [&](image&, QRect r) {
        std::lock_guard<std::mutex> g(m);
        seen.push_back(r);
    }, by_columns);
    std::sort(seen.begin(), seen.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    return seen;
}

TEST(ImageThreadedProcess, StripSplits)
{
    // Every case runs with 4 workers first so the pool is made with 4.
    struct cas {
        int n;
        QRect area;
        bool by_columns;
        std::vector<QRect> expected;
    };
    // Strips get the whole quotient and the last one also takes the remainder: 1003 / 4 is 250,
    // which leaves 253 for the last. By columns, a width of 8 gives four strips of 2, starting at
    // the area's own left edge 7. The area from x = 5 to x = 4 has width 0 and gets no call at
    // all.
    const std::vector<cas> cases = {
        {4, QRect(0, 0, 10, 1003), false,
         {QRect(0, 0, 10, 250), QRect(0, 250, 10, 250), QRect(0, 500, 10, 250), QRect(0, 750, 10, 253)}},
        {4, QRect(0, 0, 10, 3), false, {QRect(0, 0, 10, 3)}},                       // N > rows: one call
        {4, QRect(QPoint(5, 0), QPoint(4, 9)), false, {}},                          // right < left
        {4, QRect(7, 2, 8, 5), true,                                                 // columns of a sub-rectangle
         {QRect(7, 2, 2, 5), QRect(9, 2, 2, 5), QRect(11, 2, 2, 5), QRect(13, 2, 2, 5)}},
        {1, QRect(0, 0, 10, 1003), false, {QRect(0, 0, 10, 1003)}},
    };
    image img(16, 1003);
    for (const auto& c : cases) {
        core_count_guard guard(c.n);
        EXPECT_EQ(strips_of(img, c.area, c.by_columns), c.expected)
            << "n=" << c.n << " by_columns=" << c.by_columns;
    }
}

TEST(ImageThreadedProcess, StoredCountBelowOneRunsOneStrip)
{
    image img(4, 100);
    // Zero and negative counts must still process the whole area, in a single strip.
    for (int n : {0, -3}) {
        core_count_guard guard(n);
        EXPECT_EQ(strips_of(img, QRect(0, 0, 4, 100), false), std::vector<QRect>{QRect(0, 0, 4, 100)});
    }
}

TEST(ImageThreadedProcess, StripsRunOnWorkersNotTheCaller)
{
    core_count_guard guard(1);
    image img(4, 4);
    std::thread::id seen;
    // With one strip there is a single write to seen, so it needs no lock. Even then the work has
    // to leave the calling thread. Instance 1 is also used by the nested test, again with one
    // worker.
    kiv::image_threaded_process<test_image, 1>(img, QRect(0, 0, 4, 4),
                                               [&](image&, QRect) { seen = std::this_thread::get_id(); });
    EXPECT_NE(seen, std::this_thread::get_id());
}

TEST(ImageThreadedProcess, OverlappingCallsEachWaitForTheirOwnStrips)
{
    core_count_guard guard(3);
    image a(8, 300), b(8, 301);
    // Adds one to each byte instead of setting it, so a skipped row shows as 0 and a row done
    // twice as 2. Strips cover separate rows, so the additions need no lock. The short sleep keeps
    // strips unfinished for a while, and a call that returned too early would find zeros.
    auto fill = [](image& img) {
        kiv::image_threaded_process<test_image, 0>(img, QRect(0, 0, img.w, img.h), [](image& im, QRect r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    im.pixels[static_cast<size_t>(y) * im.w + x] += 1;
        });
        // When the call returns, every byte of this image must be written once.
        return std::all_of(img.pixels.begin(), img.pixels.end(), [](unsigned char v) { return v == 1; });
    };
    for (int round = 0; round < 20; ++round) {
        // Each round has to start from zero because fill only adds.
        std::fill(a.pixels.begin(), a.pixels.end(), 0);
        std::fill(b.pixels.begin(), b.pixels.end(), 0);
        bool ok_a = false, ok_b = false;
        std::thread other([&] { ok_b = fill(b); });
        ok_a = fill(a);
        // The join comes before the checks for two reasons: ok_b is written by the other thread,
        // and a failing ASSERT returns from the test, where destroying an unjoined thread would
        // end the program.
        other.join();
        ASSERT_TRUE(ok_a);
        ASSERT_TRUE(ok_b);
    }
}

TEST(ImageThreadedProcess, RectangleOnlyForm)
{
    core_count_guard guard(4);
    // Atomic because several workers add at once. The heights 250 + 250 + 250 + 253 must add up to
    // every row.
    std::atomic<int> rows{0};
    kiv::image_threaded_process(QRect(0, 0, 3, 1003), [&](QRect r) { rows += r.height(); });
    EXPECT_EQ(rows, 1003);
}

TEST(ImageThreadedProcess, PixelRangeForm)
{
    struct cas {
        int n, rows;
        std::vector<std::pair<int, int>> expected; // first row, row count
    };
    // With fewer rows than workers this form differs from the rectangle form: 3 / 5 is 0, so four
    // calls get empty ranges and the last gets all 3 rows, instead of one call in total.
    const std::vector<cas> cases = {
        {4, 1003, {{0, 250}, {250, 250}, {500, 250}, {750, 253}}},
        {5, 3, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 3}}},
    };
    for (const auto& c : cases) {
        core_count_guard guard(c.n);
        image img(7, c.rows);
        std::vector<std::pair<int, int>> seen;
        std::mutex m;
        kiv::image_threaded_process<test_image, 0>(
            img, [&](image& im, kiv::unified_pixel_iterator<test_image> b, kiv::unified_pixel_iterator<test_image> e,
                     unsigned int offset) {
                // The offset counts pixels from the start of the image. The second range of the
                // first case starts at 250 * 7 = 1750, and dividing by the width gives back row
                // 250.
                EXPECT_EQ(b.ptr - b.row0, static_cast<std::ptrdiff_t>(offset));
                EXPECT_EQ(b.width, im.w);
                std::lock_guard<std::mutex> g(m);
                seen.emplace_back(static_cast<int>(offset) / im.w, static_cast<int>(e.ptr - b.ptr) / im.w);
            });
        std::sort(seen.begin(), seen.end());
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected) << "n=" << c.n;
    }
}

// Runs f on another thread and fails (instead of hanging the suite) when it
// does not return in time.
template <class F>
void finishes_in_time(F f)
{
    // Shared with the detached thread, which may still need the promise after this function has
    // stopped waiting.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    std::thread([f, done] {
        f();
        done->set_value();
    }).detach();
    if (future.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the driver call never returned";
        // Returning is not an option here: f holds references to the caller's locals, and the
        // stuck thread would go on using them after they were gone.
        std::abort();
    }
}

// One instance per worker count: a pool keeps the count of its first call.
template <int V>
void nested_calls_complete(int workers)
{
    // Each outer strip makes both inner calls, and each of those covers 10 rows however it is
    // split, so both sums reach 10 * workers, 80 with 8. With one worker the outer strip occupies
    // the only thread, so inner strips that were queued and waited for would never start.
    core_count_guard guard(workers);
    image outer(100, 100), inner(10, 10);
    std::atomic<int> inner_rows{0}, inner_pixel_rows{0};
    finishes_in_time([&] {
        kiv::image_threaded_process<test_image, V>(outer, QRect(0, 0, 100, 100), [&](image&, QRect) {
            // The same instance (same pool) again, and the pixel-range form.
            kiv::image_threaded_process<test_image, V>(inner, QRect(0, 0, 10, 10),
                                                       [&](image&, QRect r) { inner_rows += r.height(); });
            kiv::image_threaded_process<test_image, V>(
                inner, [&](image& im, kiv::unified_pixel_iterator<test_image> b,
                           kiv::unified_pixel_iterator<test_image> e, unsigned int) {
                    inner_pixel_rows += static_cast<int>(e.ptr - b.ptr) / im.w;
                });
        });
    });
    EXPECT_EQ(inner_rows, 10 * workers) << workers << " workers";
    EXPECT_EQ(inner_pixel_rows, 10 * workers) << workers << " workers";
}

TEST(ImageThreadedProcess, NestedCallsRunInlineAndComplete)
{
    nested_calls_complete<1>(1);
    nested_calls_complete<102>(2);
    nested_calls_complete<108>(8);
}

template <int V>
void band_exception_reaches_caller(int workers)
{
    core_count_guard guard(workers);
    image img(10, 64);
    std::atomic<int> ended{0};
    auto throwing_band = [&](image&, QRect r) {
        // Just one strip starts at row 0, so one band throws. The others sleep first and end
        // later, so a driver that passed the failure on at once would leave ended below the worker
        // count.
        if (r.top() == 0) {
            ++ended;
            throw std::bad_alloc();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++ended;
    };
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // arguments.
    EXPECT_THROW((kiv::image_threaded_process<test_image, V>(img, QRect(0, 0, 10, 64), throwing_band)),
                 std::bad_alloc);
    EXPECT_EQ(ended, workers) << "every band ends before the caller hears of the failure";

    std::atomic<int> failed_ranges{0};
    auto throwing_range = [&](image&, kiv::unified_pixel_iterator<test_image> b,
                              kiv::unified_pixel_iterator<test_image>, unsigned int) {
        // 64 rows are enough for every worker count used here, so no range is empty and just one
        // begins at row0. Another exception type than above shows that the thrown type is passed
        // on.
        if (b.ptr == b.row0) {
            ++failed_ranges;
            throw std::runtime_error("band failed");
        }
    };
    EXPECT_THROW((kiv::image_threaded_process<test_image, V>(img, throwing_range)), std::runtime_error);
    EXPECT_EQ(failed_ranges, 1);

    // The pool still works afterwards.
    std::atomic<int> rows{0};
    // A kept exception must not surface again here, and no strip may be lost.
    kiv::image_threaded_process<test_image, V>(img, QRect(0, 0, 10, 64), [&](image&, QRect r) { rows += r.height(); });
    EXPECT_EQ(rows, 64);
}

TEST(ImageThreadedProcess, BandExceptionReachesTheCallerAfterAllBands)
{
    // These instance numbers appear nowhere else in these tests, so each pool is made with the
    // count given here.
    band_exception_reaches_caller<201>(1);
    band_exception_reaches_caller<202>(2);
    band_exception_reaches_caller<208>(8);
}

} // namespace
