#include "photo_files.h"
#include "support/file_bytes.h"
#include "workflow/photo_decode.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <functional>

namespace {

using kiv_test::photo_folder;

// Only a file that holds a whole JPEG or PNG is decoded early: one still
// being copied into place lacks its end.
TEST(early_photo_decode, only_a_whole_looking_jpeg_or_png_is_decoded_early)
{
    photo_folder files;
    const QByteArray jpeg = kiv_test::file_bytes(files.picture("whole.jpg", 24, 16, qRgb(0, 180, 0), "JPEG"));
    const QByteArray png = kiv_test::file_bytes(files.picture("whole.png", 24, 16, qRgb(0, 180, 0)));
    struct row {
        const char* name;
        std::function<QString()> make;
        bool whole;
    };
    const row rows[] = {
        {"whole JPEG", [&] { return files.path("whole.jpg"); }, true},
        {"whole PNG", [&] { return files.path("whole.png"); }, true},
        {"JPEG cut short",
         [&] {
             kiv_test::write_file(files.path("half.jpg"), jpeg.left(jpeg.size() / 2));
             return files.path("half.jpg");
         },
         false},
        {"PNG cut short",
         [&] {
             kiv_test::write_file(files.path("half.png"), png.left(png.size() - 1));
             return files.path("half.png");
         },
         false},
        {"PNG with bytes after its end", [&] {
             kiv_test::write_file(files.path("tail.png"), png + "more");
             return files.path("tail.png");
         },
         false},
        {"PNG named .jpg", [&] {
             kiv_test::write_file(files.path("png.jpg"), png);
             return files.path("png.jpg");
         },
         true},
        {"text", [&] {
             kiv_test::write_file(files.path("text.jpg"), QByteArray(100, 'x'));
             return files.path("text.jpg");
         },
         false},
        {"JPEG start only", [&] {
             kiv_test::write_file(files.path("tiny.jpg"), jpeg.left(3) + "\xff\xd9");
             return files.path("tiny.jpg");
         },
         false},
        {"missing", [&] { return files.path("missing.jpg"); }, false},
        {"folder", [&] {
             QDir(files.folder()).mkdir("sub.jpg");
             return files.path("sub.jpg");
         },
         false},
    };
    for (const row& r : rows) {
        const QString path = r.make();
        EXPECT_EQ(looks_like_whole_jpeg_or_png(path), r.whole) << r.name;
        early_photo_decode early;
        early.start(path, false);
        decoded_photo photo;
        EXPECT_EQ(early.take(path, false, photo), r.whole) << r.name;
        EXPECT_EQ(bool(photo.image), r.whole) << r.name;
    }
}

// An early decode is the decode the load would make, and counts only while
// the file is what it was when it was read; the recent images come first.
TEST(early_photo_decode, counts_only_for_its_unchanged_file_and_after_the_recent_images)
{
    photo_folder files;
    recent_image_buffer nothing_recent;
    const QString a = files.picture("a.jpg", 40, 30, qRgb(0, 200, 0), "JPEG");
    const QString b = files.picture("b.png", 20, 10, qRgb(0, 0, 200));

    // Unchanged: the same pixels and stamp as a decode of the file.
    {
        early_photo_decode early;
        early.start(a, false);
        early.wait();
        const decoded_photo plain = recall_or_decode_photo(nothing_recent, a, false);
        const decoded_photo taken = recall_or_decode_photo(nothing_recent, a, false, &early);
        ASSERT_TRUE(plain.image && taken.image);
        EXPECT_FALSE(taken.from_buffer);
        EXPECT_TRUE(taken.stamp == plain.stamp);
        ASSERT_EQ(taken.image.width(), 40);
        ASSERT_EQ(taken.image.height(), 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(taken.image.get(x, y), plain.image.get(x, y)) << x << "," << y;
        decoded_photo again;
        EXPECT_FALSE(early.take(a, false, again)) << "taken once";
    }
    // Another path, or the file replaced after it was read: not taken, the file is decoded anew.
    {
        early_photo_decode early;
        early.start(a, false);
        decoded_photo other;
        EXPECT_FALSE(early.take(b, false, other));
    }
    {
        early_photo_decode early;
        early.start(a, false);
        early.wait();
        files.picture("a.jpg", 36, 30, qRgb(200, 0, 0), "JPEG");
        QFile touched(a);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        touched.close();
        const decoded_photo decoded = recall_or_decode_photo(nothing_recent, a, false, &early);
        ASSERT_TRUE(decoded.image);
        EXPECT_EQ(decoded.image.width(), 36);
        // The new file's red, not the early decode's green.
        EXPECT_GT(qRed(decoded.image.get(20, 20)), 150) << std::hex << decoded.image.get(20, 20);
        EXPECT_LT(qGreen(decoded.image.get(20, 20)), 60) << std::hex << decoded.image.get(20, 20);
    }
    // The recent images hold b: taken from there, not from the early decode.
    {
        recent_image_buffer recent;
        recent.budget = 64 << 20;
        const decoded_photo first = recall_or_decode_photo(nothing_recent, b, false);
        recent.add_image(first.image, b, first.stamp, buffered_image::photo_kind);
        early_photo_decode early;
        early.start(b, false);
        const decoded_photo decoded = recall_or_decode_photo(recent, b, false, &early);
        EXPECT_TRUE(decoded.from_buffer);
    }
}

} // namespace
