/*
 * Checks the buffer that keeps recently opened photos and brush layers in memory. Most tests work
 * on a plain vector of entries: store_buffered appends one and evicts from the front, and
 * find_buffered looks one up by path and kind and checks it against the file on disk. The memory
 * reading is passed in as a function, so a test can decide when the machine is short. The later
 * tests reach the same rules through recent_image_buffer, alone and inside a MainWindow, where
 * what goes in and comes out must be copies.
 */
#include "support/file_bytes.h"
#include "window/main_window.h"
#include "workflow/recent_images.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using image_photo = keying_members::image_photo;
using image_w8 = keying_members::image_w8;

// A photo entry of w x h 32-bit pixels for a file that exists.
buffered_image photo_entry(const QString& path, int w, int h, kiv::pixel_argb value = 0xff102030u)
{
    buffered_image e;
    e.image = image_photo(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            e.image.get(x, y) = value;
    e.path = path;
    // The stamp is read from disk here, so the file has to be written before the entry is made; a
    // later change to the file then makes the entry stale.
    e.stamp = file_stamp::of(path);
    e.kind = buffered_image::photo_kind;
    return e;
}

memory_reading plenty()
{
    return {int64_t(16) << 30, int64_t(8) << 30};
}

memory_reading short_of_memory()
{
    // A twentieth of 16 GiB is about 819 MiB, so 100 MiB is well below it.
    return {int64_t(16) << 30, int64_t(100) << 20}; // under a twentieth
}

std::vector<QString> paths_of(const std::vector<buffered_image>& entries)
{
    std::vector<QString> paths;
    // Reduces an entry to its file name, marked when it is a brush layer, so that one list shows
    // both order and kind: "/tmp/x/a.jpg" of kind 2 becomes "a.jpg#brush".
    for (const auto& e : entries)
        paths.push_back(e.path.mid(e.path.lastIndexOf('/') + 1) + (e.kind == 2 ? "#brush" : ""));
    return paths;
}

// Each test gets a new folder with four small files. Their content is no real image: the tests
// supply the pixels themselves, and the files matter for their path, size and modification time.
class recent_images : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
            kiv_test::write_file(path(name), "pixels");
    }
    QString path(const char* name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
};

} // namespace

TEST_F(recent_images, a_budget_of_zero_keeps_nothing)
{
    std::vector<buffered_image> entries;
    store_buffered(entries, 0, photo_entry(path("a.jpg"), 4, 4), plenty);
    store_buffered(entries, -5, photo_entry(path("a.jpg"), 4, 4), plenty);
    EXPECT_TRUE(entries.empty());
    // Put in directly, past store_buffered, so that the lookup's own check of the budget is
    // tested. A budget of 1 finds this 64-byte entry: the lookup does not compare sizes with the
    // budget.
    entries.push_back(photo_entry(path("a.jpg"), 4, 4));
    EXPECT_EQ(find_buffered(entries, 0, path("a.jpg"), 0), nullptr);
    EXPECT_NE(find_buffered(entries, 1, path("a.jpg"), 0), nullptr);
}

TEST_F(recent_images, one_entry_per_path_and_kind_in_order_of_last_insertion)
{
    std::vector<buffered_image> entries;
    const int64_t budget = 1 << 20;
    store_buffered(entries, budget, photo_entry(path("a.jpg"), 4, 4), plenty);
    store_buffered(entries, budget, photo_entry(path("b.jpg"), 4, 4), plenty);
    buffered_image brush;
    brush.layer = image_w8(4, 4, true);
    brush.path = path("a.jpg");
    brush.stamp = file_stamp::of(brush.path);
    brush.kind = buffered_image::brush_kind;
    store_buffered(entries, budget, brush, plenty);
    // Replaces the first photo of a.jpg and moves it to the end, behind b.jpg and the brush layer.
    // The layer of the same path stays, because its kind differs.
    store_buffered(entries, budget, photo_entry(path("a.jpg"), 4, 4, 0xff0000ffu), plenty);
    EXPECT_EQ(paths_of(entries), (std::vector<QString>{"b.jpg", "a.jpg#brush", "a.jpg"}));
    const buffered_image* photo = find_buffered(entries, budget, path("a.jpg"), 0);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->image.get(1, 1), 0xff0000ffu);
    EXPECT_NE(find_buffered(entries, budget, path("a.jpg"), 2), nullptr);
    EXPECT_EQ(find_buffered(entries, budget, path("c.jpg"), 0), nullptr);
    EXPECT_EQ(find_buffered(entries, budget, path("b.jpg"), 2), nullptr);
}

TEST_F(recent_images, eviction_keeps_the_budget_from_the_oldest_on)
{
    // Each 16 x 16 photo takes 1024 bytes; brush layers count their own bytes.
    const struct {
        // Also steers the test: a row whose name contains "layer" starts with a brush layer for
        // d.jpg, so renaming a row can change what it checks.
        const char* what;
        int64_t budget;
        int last_side;
        std::vector<QString> expected;
    } table[] = {
        {"room for three", 3 * 1024, 16, {"a.jpg", "b.jpg", "c.jpg"}},
        {"room for two", 2 * 1024, 16, {"b.jpg", "c.jpg"}},
        {"one larger than the budget is kept alone", 2 * 1024, 64, {"c.jpg"}},
        // 256 + 3 x 1024 is over the budget: the layer (the oldest) goes.
        {"a layer counts", 3 * 1024, 16, {"a.jpg", "b.jpg", "c.jpg"}},
    };
    for (const auto& row : table) {
        std::vector<buffered_image> entries;
        if (std::string(row.what).find("layer") != std::string::npos) {
            buffered_image brush;
            // One byte per pixel, 256 in all. With a and b the total is 2304, within 3072; c
            // brings it to 3328, and dropping the layer leaves exactly 3072, which is still
            // allowed.
            brush.layer = image_w8(16, 16, true);
            brush.path = path("d.jpg");
            brush.stamp = file_stamp::of(brush.path);
            brush.kind = buffered_image::brush_kind;
            store_buffered(entries, row.budget, brush, plenty);
        }
        store_buffered(entries, row.budget, photo_entry(path("a.jpg"), 16, 16), plenty);
        store_buffered(entries, row.budget, photo_entry(path("b.jpg"), 16, 16), plenty);
        store_buffered(entries, row.budget, photo_entry(path("c.jpg"), row.last_side, row.last_side), plenty);
        EXPECT_EQ(paths_of(entries), row.expected) << row.what;
        // The newest entry is left out of the sum because it is kept even when it exceeds the
        // budget alone, as the 64 x 64 photo of 16384 bytes does against 2048.
        EXPECT_LE(buffered_bytes(entries) - entries.back().bytes(), row.budget) << row.what;
    }
}

TEST_F(recent_images, short_memory_evicts_until_the_machine_has_enough_again)
{
    // At 1 GiB the budget never forces anything out here, since each photo takes 256 bytes; what
    // goes, goes because of the memory reading.
    const int64_t budget = int64_t(1) << 30;
    std::vector<buffered_image> entries;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        store_buffered(entries, budget, photo_entry(path(name), 8, 8), plenty);

    // Memory stays short: everything goes, the newest is still kept.
    auto always_short = entries;
    store_buffered(always_short, budget, photo_entry(path("d.jpg"), 8, 8), short_of_memory);
    EXPECT_EQ(paths_of(always_short), (std::vector<QString>{"d.jpg"}));

    // Short until one entry is freed: only the oldest goes.
    int readings = 0;
    auto recovers = entries;
    // The first reading is short and the later ones are not, so this passes only if memory is read
    // again after each eviction.
    store_buffered(recovers, budget, photo_entry(path("d.jpg"), 8, 8),
                   [&readings] { return readings++ == 0 ? short_of_memory() : plenty(); });
    EXPECT_EQ(paths_of(recovers), (std::vector<QString>{"b.jpg", "c.jpg", "d.jpg"}));

    // Figures that cannot be read evict nothing.
    auto unknown = entries;
    store_buffered(unknown, budget, photo_entry(path("d.jpg"), 8, 8), [] { return memory_reading{}; });
    EXPECT_EQ(unknown.size(), 4u);
    // Holds on a machine that really is short of memory too: it rules out just the case of being
    // called short with no installed figure.
    EXPECT_FALSE(memory_is_short(system_memory_reading()) && system_memory_reading().installed == 0);

    // The window's buffer reads the memory it is given: photos and brush
    // layers stored together stay while it is plenty, and go when short.
    for (const bool is_short : {false, true}) {
        recent_image_buffer buffer;
        buffer.budget = budget;
        buffer.memory = is_short ? short_of_memory : plenty;
        buffer.add_image(photo_entry(path("a.jpg"), 8, 8).image, path("a.jpg"), file_stamp::of(path("a.jpg")),
                         buffered_image::photo_kind);
        buffer.add_brush(image_w8(8, 8, false), path("b.jpg"), file_stamp::of(path("b.jpg")).modified);
        EXPECT_EQ(buffer.holds_photo(path("a.jpg")), !is_short);
        // When short, adding the layer evicts the photo and the layer remains alone as the newest
        // entry.
        EXPECT_EQ(buffer.entries.size(), is_short ? 1u : 2u);
    }
}

TEST_F(recent_images, a_changed_or_removed_file_is_not_served_from_the_buffer)
{
    const int64_t budget = 1 << 20;
    std::vector<buffered_image> entries;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        store_buffered(entries, budget, photo_entry(path(name), 4, 4), plenty);
    ASSERT_NE(find_buffered(entries, budget, path("a.jpg"), 0), nullptr);

    // Touched: a new modification time.
    QFile a(path("a.jpg"));
    // ReadWrite does not truncate, so the size stays the same and the modification time alone
    // differs.
    ASSERT_TRUE(a.open(QIODevice::ReadWrite));
    ASSERT_TRUE(a.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    a.close();
    EXPECT_EQ(find_buffered(entries, budget, path("a.jpg"), 0), nullptr);

    // Rewritten with other content but the same modification time (a copy
    // that keeps times): the size tells.
    const QDateTime before = QFileInfo(path("b.jpg")).lastModified();
    // Twelve bytes in place of six.
    kiv_test::write_file(path("b.jpg"), "other pixels");
    QFile b(path("b.jpg"));
    ASSERT_TRUE(b.open(QIODevice::ReadWrite));
    ASSERT_TRUE(b.setFileTime(before, QFileDevice::FileModificationTime));
    b.close();
    // Without equal times the lookup below could miss because of the time, and the size check
    // would go untested.
    ASSERT_EQ(QFileInfo(path("b.jpg")).lastModified(), before);
    EXPECT_EQ(find_buffered(entries, budget, path("b.jpg"), 0), nullptr);

    ASSERT_TRUE(QFile::remove(path("c.jpg")));
    EXPECT_EQ(find_buffered(entries, budget, path("c.jpg"), 0), nullptr);
    // Stale entries stay until replaced or evicted.
    EXPECT_EQ(entries.size(), 3u);
}

TEST_F(recent_images, the_window_hands_out_deep_copies_with_tags_and_flags)
{
    MainWindow window;
    window.workflow().recent.budget = 1 << 20;
    buffered_image source = photo_entry(path("a.jpg"), 6, 5, 0xff445566u);
    source.image.tags["Orientation"] = "Rotate 90 CW";
    source.image.is_jpeg = true;
    window.workflow().recent.add_image(source.image, source.path, source.stamp, 0);
    source.image.get(0, 0) = 0; // the buffer holds its own copy

    file_stamp stamp;
    // The stamp is filled in by the call, with the one stored beside the photo.
    image_photo first = window.workflow().recent.image(path("a.jpg"), stamp, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(0, 0), 0xff445566u);
    EXPECT_EQ(first.tags["Orientation"], "Rotate 90 CW");
    EXPECT_TRUE(first.is_jpeg);
    EXPECT_EQ(stamp.modified, QFileInfo(path("a.jpg")).lastModified());
    first.get(1, 1) = 0; // and hands out copies
    EXPECT_EQ(window.workflow().recent.image(path("a.jpg"), stamp, 0).get(1, 1), 0xff445566u);

    image_w8 layer(3, 2, true);
    // In a layer 3 wide, index 4 is the second pixel of the second row (1 x 3 + 1).
    layer.data[4] = 200;
    window.workflow().recent.add_brush(layer, path("a.jpg"), QFileInfo(path("a.jpg")).lastModified());
    QDateTime modified;
    const image_w8 back = window.workflow().recent.brush(path("a.jpg"), modified);
    ASSERT_EQ(back.width, 3);
    EXPECT_EQ(back.data[4], 200);
    EXPECT_TRUE(modified.isValid());
    // The photo and the layer share a path but count as two entries.
    EXPECT_EQ(window.workflow().recent.entries.size(), 2u);
    EXPECT_TRUE(window.workflow().recent.holds_photo(path("a.jpg")));
    EXPECT_FALSE(window.workflow().recent.holds_photo(path("b.jpg")));

    // A budget of zero also stops lookups of what was stored earlier; the caller gets an empty
    // image, which tests false.
    window.workflow().recent.budget = 0;
    EXPECT_FALSE(window.workflow().recent.image(path("a.jpg"), stamp, 0));
}
