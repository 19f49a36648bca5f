// The picture of a PNG, JPEG or TIFF file, as the metadata tool must leave it:
// the installed exiftool writing the tags a save writes (a photo's camera and
// position tags, the size, the orientation, a brush record) changes nothing
// of it, in any layout; garbage written into its header, its middle or near
// its end always shows.
#include "kiv/metadata/exiftool.h"
#include "kiv/metadata/picture_fingerprint.h"
#include "support/file_bytes.h"
#include "support/tiff_fixture.h"

#include <QColorSpace>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Fills the rows from a linear congruential generator, so a seed gives the same picture in each
// run. The top byte is used because the low bits of such a generator repeat after short periods.
// Seed 1 gives 1103527590 first, whose top byte is 65.
QImage noise(int w, int h, QImage::Format format, unsigned seed)
{
    QImage image(w, h, format);
    // An indexed image needs a colour table before it is saved; index i stands for grey i.
    if (format == QImage::Format_Indexed8) {
        QVector<QRgb> ramp(256);
        for (int i = 0; i < 256; ++i)
            ramp[i] = qRgb(i, i, i);
        image.setColorTable(ramp);
    }
    unsigned v = seed;
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.bytesPerLine(); ++x) {
            v = v * 1103515245u + 12345u;
            row[x] = uchar(v >> 24);
        }
    }
    return image;
}

QString written_by_qt(const QString& path, QImage image, const char* format, bool profile)
{
    // This attaches the profile without converting the pixels. The image is a copy, so the
    // caller's stays as it was.
    if (profile)
        image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(image.save(path, format, 90)) << path.toStdString();
    return path;
}

QString written_by_libtiff(const QString& path, kiv_test::tiff_layout layout)
{
    EXPECT_TRUE(kiv_test::write_tiff(path, layout)) << path.toStdString();
    return path;
}

TEST(picture_fingerprint, the_tools_tags_leave_it_and_garbage_shows)
{
    QTemporaryDir dir;
    QSettings().remove(QStringLiteral("exiftool_script"));
    kiv::exiftool::shutdown();
    const kiv::exif_tag_map tags = {
        {"Make", "Norvath"},
        {"Model", "Bench 1"},
        {"DateTimeOriginal", "2024:05:06 07:08:09"},
        {"GPSLatitude", "48.8584"},
        {"GPSLatitudeRef", "N"},
        {"YCbCrSubSampling", "YCbCr4:2:0 (2 2)"}, // as a JPEG photo's tags carry it
        {"Orientation#", "1"},
        {"ExifImageWidth", "256"},
        {"ExifImageHeight", "192"},
        {"Software", "Norvath - Moravel"},
        {"Description", QString(3000, QLatin1Char('A'))},
    };
    // With 7 rows to a strip, 192 rows make 27 full strips and a last one of 3, so a short strip
    // is covered too.
    kiv_test::tiff_layout lzw;
    lzw.width = 256;
    lzw.height = 192;
    lzw.bits = 8;
    lzw.samples = 4;
    lzw.compression = COMPRESSION_LZW;
    lzw.predictor = 2;
    lzw.rows_per_strip = 7;
    lzw.resolution_unit = RESUNIT_INCH;
    // Starts as a copy, so the size, the predictor and the resolution unit carry over from the
    // strip layout.
    kiv_test::tiff_layout tiled = lzw;
    tiled.bits = 16;
    tiled.samples = 3;
    tiled.tile = 16;
    tiled.big_endian = true;
    tiled.compression = COMPRESSION_ADOBE_DEFLATE;
    const struct {
        const char* what;
        std::function<QString(const QString&)> make; // from the path
        const char* suffix;
    } rows[] = {
        {"PNG, RGB", [](const QString& p) { return written_by_qt(p, noise(256, 192, QImage::Format_RGB888, 1), "PNG", false); }, "png"},
        {"PNG, grey palette", [](const QString& p) { return written_by_qt(p, noise(256, 192, QImage::Format_Indexed8, 2), "PNG", false); }, "png"},
        {"PNG, RGBA, profile", [](const QString& p) { return written_by_qt(p, noise(256, 192, QImage::Format_ARGB32, 3), "PNG", true); }, "png"},
        {"JPEG", [](const QString& p) { return written_by_qt(p, noise(256, 192, QImage::Format_RGB32, 4), "JPEG", false); }, "jpg"},
        {"JPEG, profile", [](const QString& p) { return written_by_qt(p, noise(256, 192, QImage::Format_RGB32, 5), "JPEG", true); }, "jpg"},
        {"TIFF, LZW strips, RGBA", [&](const QString& p) { return written_by_libtiff(p, lzw); }, "tif"},
        {"TIFF, deflate tiles, 16 bits, big-endian", [&](const QString& p) { return written_by_libtiff(p, tiled); }, "tif"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Rows with the same suffix write over the same file, so each row has to make its picture
        // before anything is read.
        const QString file = row.make(dir.filePath(QStringLiteral("picture.") + QLatin1String(row.suffix)));
        const auto untagged = kiv::picture_fingerprint(file);
        // Must stop here when there is no fingerprint: two empty optionals compare equal, and the
        // comparison after tagging would then prove nothing.
        ASSERT_TRUE(untagged.has_value());
        ASSERT_TRUE(kiv::exiftool::write_tags(file, tags));
        const QByteArray tagged = kiv_test::file_bytes(file);
        const auto fingerprint = kiv::picture_fingerprint(file);
        EXPECT_EQ(fingerprint, untagged);
        // The overload that reads from memory must agree with the one that reads the file.
        EXPECT_EQ(kiv::picture_fingerprint(tagged.constData(), size_t(tagged.size())), untagged);
        // Garbage in the header, the middle and near the end.
        const int size = int(tagged.size());
        // Sixteen bytes replace sixteen, so the length stays and the change must be seen in the
        // content. Offset 2 hits the format's signature or what follows it, while 8 and 10 fall in
        // a PNG's first chunk, just behind its 8-byte signature. A refused file has an empty
        // fingerprint, which also counts as different.
        for (const int at : {2, 8, 10, size / 2, size - 40}) {
            QByteArray spoiled = tagged;
            spoiled.replace(at, 16, "garbage!garbage!");
            EXPECT_NE(kiv::picture_fingerprint(spoiled.constData(), size_t(spoiled.size())), untagged) << at;
        }
        // Cut short.
        EXPECT_NE(kiv::picture_fingerprint(tagged.constData(), size_t(size - 20)), untagged);
    }
}

} // namespace
