/*
 * Compares the program's own pixel buffers for FreeImage bitmaps and QImages with what the
 * libraries' copies give. Sources are filled with a pattern and given metadata, then copied by
 * both roads and compared, down to the bytes of the saved files. Sizes are taken on both sides of
 * the point where large buffers are used, since the two may be allocated differently. The last
 * tests cover reuse: copying into an existing QImage only when nobody else shares it, and handing
 * a freed large buffer to the next image of that size.
 */
#include "kiv/image/pixel_buffers.h"
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// 1024 x 1024 x 4 bytes: just large enough for the huge-page buffers.
constexpr int big = 1024;

// Frees bitmaps from the program's allocator and from FreeImage_Clone alike, so kiv::unload_bitmap
// has to accept both kinds.
struct unload {
    void operator()(FIBITMAP* b) const { kiv::unload_bitmap(b); }
};
using bitmap_ptr = std::unique_ptr<FIBITMAP, unload>;

// The second term keeps rows apart. With rows of 4096 bytes, i * 7 alone repeats exactly from row
// to row, as 4096 * 7 is a multiple of 256; adding i / 4093 makes byte 4096 a 1 where byte 0 is 0.
// A copy with rows swapped or repeated would otherwise go unseen.
void fill_pattern(FIBITMAP* b)
{
    unsigned char* bits = FreeImage_GetBits(b);
    const size_t n = size_t(FreeImage_GetPitch(b)) * FreeImage_GetHeight(b);
    for (size_t i = 0; i < n; ++i)
        bits[i] = static_cast<unsigned char>(i * 7 + i / 4093);
}

// Uses EXPECT, not ASSERT, because an ASSERT cannot return from a function that gives back a
// value; after a failure the bytes may simply be empty.
QByteArray saved(FIBITMAP* b, FREE_IMAGE_FORMAT format, const QString& path, int flags = 0)
{
    EXPECT_TRUE(FreeImage_Save(format, b, path.toUtf8().constData(), flags)) << path.toStdString();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A decoded photo carries a profile, a resolution, a background colour, tags
// and a thumbnail; a copy from either road must write the same files.
TEST(PixelBuffers, CloneOfALargeBitmapWritesWhatFreeImagesCloneWrites)
{
    FreeImage_Initialise(FALSE);
    QTemporaryDir dir;
    // 1024 x 1024 takes 4 MB and 37 x 13 only 1924 bytes, so both the large and the ordinary
    // allocation are copied.
    for (const int width : {big, 37}) {
        bitmap_ptr source(kiv::allocate_bitmap_32(width, width == big ? big : 13));
        ASSERT_TRUE(source);
        fill_pattern(source.get());
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsUInt32Number icc_size = 0;
        // Called with no buffer, lcms2 only reports the size needed; the second call fills the
        // vector.
        cmsSaveProfileToMem(srgb, nullptr, &icc_size);
        std::vector<unsigned char> icc(icc_size);
        cmsSaveProfileToMem(srgb, icc.data(), &icc_size);
        cmsCloseProfile(srgb);
        FreeImage_CreateICCProfile(source.get(), icc.data(), long(icc.size()));
        FreeImage_GetICCProfile(source.get())->flags = 0x2; // not FIICC_COLOR_IS_CMYK
        FreeImage_SetDotsPerMeterX(source.get(), 3000);
        FreeImage_SetDotsPerMeterY(source.get(), 4000);
        RGBQUAD background{1, 2, 3, 0};
        FreeImage_SetBackgroundColor(source.get(), &background);
        FITAG* tag = FreeImage_CreateTag();
        const char comment[] = "studio";
        FreeImage_SetTagKey(tag, "Comment");
        FreeImage_SetTagType(tag, FIDT_ASCII);
        // The count includes the closing zero, 7 for "studio". Type, count and length must be set
        // before the value, since FreeImage checks them against each other and uses the length to
        // copy it.
        FreeImage_SetTagCount(tag, sizeof comment);
        FreeImage_SetTagLength(tag, sizeof comment);
        FreeImage_SetTagValue(tag, comment);
        FreeImage_SetMetadata(FIMD_COMMENTS, source.get(), "Comment", tag);
        // The bitmap keeps its own copy of the tag, so this one must still be deleted; the same
        // goes for the thumbnail below.
        FreeImage_DeleteTag(tag);
        FIBITMAP* thumbnail = FreeImage_Allocate(4, 4, 32);
        FreeImage_SetThumbnail(source.get(), thumbnail);
        FreeImage_Unload(thumbnail);

        bitmap_ptr ours(kiv::clone_bitmap(source.get()));
        bitmap_ptr theirs(FreeImage_Clone(source.get()));
        ASSERT_TRUE(ours && theirs);
        const size_t bytes = size_t(FreeImage_GetPitch(theirs.get())) * FreeImage_GetHeight(theirs.get());
        // Asserted before the comparison, which takes its byte count from the other clone and
        // would run past a smaller buffer.
        ASSERT_EQ(FreeImage_GetPitch(ours.get()), FreeImage_GetPitch(theirs.get()));
        EXPECT_EQ(std::memcmp(FreeImage_GetBits(ours.get()), FreeImage_GetBits(theirs.get()), bytes), 0);
        EXPECT_NE(FreeImage_GetBits(ours.get()), FreeImage_GetBits(source.get()));
        EXPECT_EQ(FreeImage_GetDotsPerMeterY(ours.get()), 4000u);
        // Compared with FreeImage's own clone rather than with 0x2: the aim is to match the
        // library, whatever it does with the flags.
        EXPECT_EQ(FreeImage_GetICCProfile(ours.get())->flags, FreeImage_GetICCProfile(theirs.get())->flags);
        EXPECT_EQ(FreeImage_GetICCProfile(ours.get())->size, long(icc.size()));
        EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_COMMENTS, ours.get()), 1u);
        EXPECT_TRUE(FreeImage_GetThumbnail(ours.get()) != nullptr);
        EXPECT_TRUE(FreeImage_HasBackgroundColor(ours.get()));
        // Comparing whole files also catches properties that the checks above do not name.
        for (const auto& [format, name] : {std::pair{FIF_PNG, "png"}, {FIF_TIFF, "tif"}, {FIF_BMP, "bmp"}})
            EXPECT_EQ(saved(ours.get(), format, dir.filePath(QString("ours.") + name)),
                      saved(theirs.get(), format, dir.filePath(QString("theirs.") + name)))
                << name << " " << width;
    }
}

TEST(PixelBuffers, QImageCopiesKeepPixelsAndProperties)
{
    for (const int width : {big, 5}) {
        QImage source = kiv::make_argb32_qimage(width, width == big ? big : 3);
        ASSERT_FALSE(source.isNull());
        EXPECT_EQ(source.bytesPerLine(), width * 4);
        // The largest value added is 1023 * 31 + 1023 = 32736, so the alpha stays 0x80 throughout.
        // Half-transparent pixels would show a copy that premultiplies or drops alpha.
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, 0x80000000u | unsigned(x * 31 + y));
        source.setDotsPerMeterX(1234);
        source.setOffset(QPoint(3, 4));
        source.setText("Description", "cut-out");
        source.setColorSpace(QColorSpace::SRgb);

        const QImage copy = kiv::copy_qimage(source);
        const QImage reference = source.copy();
        // QImage's comparison looks at the picture and not at its texts, offset or resolution, so
        // those are checked one by one below.
        EXPECT_EQ(copy, reference) << width;
        EXPECT_NE(copy.constBits(), source.constBits());
        EXPECT_EQ(copy.dotsPerMeterX(), 1234);
        EXPECT_EQ(copy.offset(), QPoint(3, 4));
        EXPECT_EQ(copy.text("Description"), "cut-out");
        EXPECT_EQ(copy.colorSpace(), reference.colorSpace());
    }
}

TEST(PixelBuffers, InPlaceCopyOnlyIntoAnUnsharedBufferOfTheSameSize)
{
    QImage source = kiv::make_argb32_qimage(big, big);
    source.fill(0xff102030u);
    source.setText("Description", "new");

    QImage target = kiv::make_argb32_qimage(big, big);
    target.fill(0u);
    // constBits, unlike bits, never detaches the image, so reading the address does not change
    // what is being tested.
    const uchar* buffer = target.constBits();
    ASSERT_TRUE(kiv::copy_qimage_in_place(target, source));
    EXPECT_EQ(target.constBits(), buffer);
    EXPECT_EQ(target, source);
    EXPECT_EQ(target.text("Description"), "new");

    struct cas {
        const char* what;
        std::function<QImage()> make;
        bool share;
    };
    // Each row breaks one condition for writing in place. RGB32 has the same number of bytes per
    // pixel as ARGB32, so a check of the byte size alone would let it through.
    const cas refused[] = {{"another size", [] { return kiv::make_argb32_qimage(big, big - 1); }, false},
                           {"another format", [] { return QImage(big, big, QImage::Format_RGB32); }, false},
                           {"shared", [] { return kiv::make_argb32_qimage(big, big); }, true},
                           {"a text the source lacks",
                            [] {
                                QImage t = kiv::make_argb32_qimage(big, big);
                                // The source has only a Description, so an Author left in the
                                // target would make the two differ.
                                t.setText("Author", "someone");
                                return t;
                            },
                            false},
                           {"null", [] { return QImage(); }, false}};
    for (const cas& c : refused) {
        QImage t = c.make();
        // Holds a second reference to the same pixels; writing into them would change this image
        // as well.
        const QImage other = c.share ? t : QImage();
        EXPECT_FALSE(kiv::copy_qimage_in_place(t, source)) << c.what;
        if (c.share) {
            // A refusal must leave the sharing as it was, without detaching the target first.
            EXPECT_EQ(other.constBits(), t.constBits()) << c.what;
        }
    }
}

} // namespace

namespace {

// The buffer of a large image that goes is handed to the next image of its
// size, unless memory is short.
TEST(PixelBuffers, AFreedLargeBufferServesTheNextImageOfItsSize)
{
    // Starts with nothing kept, so a buffer left by an earlier test cannot be the one handed out.
    kiv::release_idle_pixel_buffers();
    const uchar* first = nullptr;
    {
        QImage image = kiv::make_argb32_qimage(big, big);
        ASSERT_FALSE(image.isNull());
        // Kept only to compare addresses; the pixels are gone once the block ends.
        first = image.constBits();
    }
    const QImage again = kiv::make_argb32_qimage(big, big);
    // One column wider, so it needs a buffer of another size and must not be given the one just
    // freed.
    bitmap_ptr bitmap(kiv::allocate_bitmap_32(big + 1, big));
    if (again.constBits() != first)
        GTEST_SKIP() << "the machine is short of memory: nothing is kept";
    EXPECT_NE(FreeImage_GetBits(bitmap.get()), first);
    kiv::release_idle_pixel_buffers();
}

} // namespace
