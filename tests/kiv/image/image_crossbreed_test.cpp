/*
 * Tests the image type that is a QImage and also carries the tags and flags of the other image
 * classes. They cover creation with and without a fill, the message raised when a size can't be
 * allocated, copying and moving, loading from a file, and multiplication by a colour. Allocation
 * failures travel through a global hook, which a small recorder takes over so that no dialog
 * opens. Pixel checks mostly read the last row or column, where a wrong size or stride would show.
 */
#include "kiv/image/image_unified.h"
#include "kiv/base/critical_box.h"
#include <gtest/gtest.h>
#include <QColor>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>

namespace {

using crossbreed = kiv::image_unified<kiv::image_crossbreed>;

// Records out-of-memory boxes instead of showing them.
struct box_recorder {
    QStringList boxes;
    box_recorder()
    {
        // The lambda holds this, so the recorder must stay where it was built while the hook is
        // set. The destructor resets the hook to null, not to an earlier one, so recorders must
        // not be nested.
        kiv::critical_box_hook = [this](const QString& title, const QString& text) { boxes << title + "|" + text; };
    }
    ~box_recorder() { kiv::critical_box_hook = nullptr; }
};

TEST(ImageCrossbreed, SizesAndTheOutOfMemoryBox)
{
    struct cas {
        int w, h;
        bool box;
    };
    // a row of 600000000 x 4 bytes is more than a QImage may hold: the box, no exception.
    const cas cases[] = {{0, 5, false}, {5, 0, false}, {0, 0, false}, {3, 2, false}, {600000000, 1, true}};
    for (const auto& c : cases) {
        // A new recorder per case starts the count at zero.
        box_recorder rec;
        crossbreed img(c.w, c.h, kiv::pixel_argb(0xff00ff00u));
        // Zero width or height yields an empty image without a message; 600000000 x 4 is
        // 2400000000 bytes, above the 2147483647 that a signed 32-bit int can hold.
        EXPECT_EQ(rec.boxes.size(), c.box ? 1 : 0) << c.w << "x" << c.h;
        if (c.box) {
            EXPECT_TRUE(img.isNull());
            // value(0) returns an empty string if no box was recorded, so the test fails cleanly
            // instead of reading past the list. The text ends with the requested width and height.
            EXPECT_EQ(rec.boxes.value(0),
                      "Out Of Memory while creating an image.|There seems to be not enough usable memory.\nYou can "
                      "work with smaller images or use a 64-bit version of this program to avoid this problem. "
                      "600000000 1");
        } else if (c.w > 0 && c.h > 0) {
            EXPECT_EQ(img.pixel(c.w - 1, c.h - 1), 0xff00ff00u);
        }
        // The image_simple part stays empty whatever the QImage holds.
        const auto& plain = static_cast<const kiv::image_simple<4, unsigned char>&>(img);
        EXPECT_EQ(plain.raw, nullptr);
        EXPECT_EQ(plain.size, 0);
    }
}

TEST(ImageCrossbreed, FillFlagAndFormat)
{
    box_recorder rec;
    crossbreed filled(4, 3, true);
    EXPECT_EQ(filled.format(), QImage::Format_ARGB32);
    EXPECT_EQ(filled.pixel(3, 2), 0xff000000u);
    crossbreed unfilled(4, 3, false);
    // Without a fill the pixels are unspecified, so the size is what can be checked.
    EXPECT_EQ(unfilled.size(), QSize(4, 3));
    crossbreed huge(600000000, 1, true);
    EXPECT_TRUE(huge.isNull());
    EXPECT_EQ(rec.boxes.size(), 1);
}

TEST(ImageCrossbreed, CopiesAreDeep)
{
    crossbreed a(3, 3, kiv::pixel_argb(0xff010203u));
    a.tags[QStringLiteral("k")] = QStringLiteral("v");
    a.is_jpeg = true;

    crossbreed copy(a);
    // QImage normally shares its buffer between copies until one is written. constBits does not
    // detach, so different addresses here prove that the copy was made at once.
    EXPECT_NE(copy.constBits(), a.constBits());
    EXPECT_EQ(copy.pixel(2, 2), 0xff010203u);
    EXPECT_TRUE(copy.is_jpeg);

    // Moving copies the pixels too: the source can still be painted.
    crossbreed moved(std::move(a));
    EXPECT_EQ(a.pixel(1, 1), 0xff010203u);
    EXPECT_EQ(moved.pixel(1, 1), 0xff010203u);
    EXPECT_EQ(moved.tags.at(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_NE(moved.constBits(), a.constBits());

    crossbreed assigned(1, 1, true);
    assigned = moved;
    EXPECT_EQ(assigned.size(), QSize(3, 3));
    EXPECT_NE(assigned.constBits(), moved.constBits());
    assigned = crossbreed();
    EXPECT_TRUE(assigned.isNull());

    QImage q(2, 2, QImage::Format_RGB32);
    q.fill(QColor(10, 20, 30));
    crossbreed from_q(q);
    EXPECT_EQ(from_q.format(), QImage::Format_ARGB32);
    // 10, 20, 30 are 0a, 14, 1e in hex, and the conversion from RGB32 sets alpha to ff.
    EXPECT_EQ(from_q.pixel(1, 1), 0xff0a141eu);
    EXPECT_NE(from_q.constBits(), q.constBits());

    const auto again = from_q.to_crossbreed();
    EXPECT_NE(again.constBits(), from_q.constBits());
    EXPECT_EQ(again.pixel(0, 0), 0xff0a141eu);
}

TEST(ImageCrossbreed, RowTraitsServeTheStripDriver)
{
    crossbreed img(17, 13, true);
    kiv::image_threaded_process<kiv::image_crossbreed>(img, QRect(0, 0, 17, 13), [](crossbreed& i, QRect r) {
        // QRect's bottom is the last row inside the rectangle, hence <=; with < the last row of a
        // strip would stay black.
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<kiv::pixel_argb*>(kiv::image_rows<kiv::image_crossbreed>::row(i, y));
            for (int x = 0; x < 17; ++x)
                row[x] = kiv::pixel_argb(0xff000000u | y);
        }
    });
    for (int y = 0; y < 13; ++y)
        EXPECT_EQ(img.pixel(16, y), 0xff000000u | y) << y;
}

TEST(ImageCrossbreed, ReadFromFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage indexed(3, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50)});
    // Each pixel holds index 1, which stands for 200, 100, 50, or c86432. Finding that colour
    // after loading shows that the palette was resolved.
    indexed.fill(1);
    const QString path = dir.filePath(QStringLiteral("palette.png"));
    ASSERT_TRUE(indexed.save(path));

    box_recorder rec;
    const crossbreed loaded(path);
    EXPECT_EQ(loaded.format(), QImage::Format_ARGB32);
    EXPECT_EQ(loaded.pixel(2, 1), 0xffc86432u);
    // An unreadable file gives a null image but no memory message, as the check below confirms.
    EXPECT_TRUE(crossbreed(dir.filePath(QStringLiteral("missing.png"))).isNull());
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST(ImageCrossbreed, MultiplyByColour)
{
    QImage q(1, 2, QImage::Format_ARGB32);
    q.setPixel(0, 0, 0xff3264c8u); // A 255, R 50, G 100, B 200
    q.setPixel(0, 1, 0x01010101u);
    // The operator is called by its full name because neither argument type belongs to namespace
    // kiv, so argument-dependent lookup wouldn't find it.
    const QImage r = kiv::operator*(q, QColor(255, 128, 0, 255));
    // blue x 0, green x 128/255 (100 -> 50.2 -> 50), red x 1, alpha x 1
    EXPECT_EQ(r.pixel(0, 0), 0xff323200u);
    // 1 x 128/255 = 0.502 rounds to 1
    EXPECT_EQ(r.pixel(0, 1), 0x01010100u);
}

} // namespace
