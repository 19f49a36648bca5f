#include "kiv/image/icc.h"
#include "kiv/image/image_unified.h"
#include <lcms2.h>
#include "kiv/io/photo_decode.h"
#include "kiv/io/picture_limits.h"
#include "kiv/io/fpng.h"
#include "support/damaged_pictures.h"
#include "support/hostile_fixtures.h"
#include "support/std_stream_capture.h"
#include <sys/resource.h>
#include <vector>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using kiv_test::busy_bitmap;

FIBITMAP* busy16(int w, int h)
{
    FIBITMAP* b = FreeImage_AllocateT(FIT_RGB16, w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(b, y));
        for (int x = 0; x < w; ++x)
            row[x] = {WORD(x * 1700 + y), WORD(y * 2300 + x), WORD((x ^ y) * 900)};
    }
    return b;
}

// What FreeImage itself makes of a file, at the depth the loader keeps.
FIBITMAP* through_freeimage(const QString& file, FREE_IMAGE_FORMAT fif)
{
    FIBITMAP* decoded = FreeImage_Load(fif, file.toUtf8().constData(), fif == FIF_JPEG ? JPEG_ACCURATE : 0);
    if (!decoded)
        return nullptr;
    FIBITMAP* kept = FreeImage_GetImageType(decoded) == FIT_RGB16 ? FreeImage_ConvertToRGBA16(decoded)
                     : FreeImage_GetImageType(decoded) == FIT_BITMAP ? FreeImage_ConvertTo32Bits(decoded)
                                                                      : FreeImage_Clone(decoded);
    FreeImage_Unload(decoded);
    return kept;
}

} // namespace

// JPEG through libjpeg-turbo and PNG through libspng give the pixels FreeImage
// gave, row for row, with the embedded profile kept.
TEST(PhotoDecode, PixelsAsFreeImageDecodesThem)
{
    QTemporaryDir dir;
    const QByteArray icc = [] {
        cmsHPROFILE srgb = kiv::create_srgb_profile();
        const QByteArray bytes = kiv::profile_bytes(srgb);
        cmsCloseProfile(srgb);
        return bytes;
    }();
    const struct {
        const char* name;
        FREE_IMAGE_FORMAT fif;
        std::function<FIBITMAP*()> make;
        int flags;
    } cases[] = {
        {"420.jpg", FIF_JPEG, [] { return busy_bitmap(37, 13, 24); }, JPEG_QUALITYGOOD},
        {"444.jpg", FIF_JPEG, [] { return busy_bitmap(17, 31, 24); }, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444},
        {"422.jpg", FIF_JPEG, [] { return busy_bitmap(13, 9, 24); }, JPEG_QUALITYNORMAL | JPEG_SUBSAMPLING_422},
        {"progressive.jpg", FIF_JPEG, [] { return busy_bitmap(41, 23, 24); }, JPEG_PROGRESSIVE},
        {"grey.jpg", FIF_JPEG, [] { return busy_bitmap(19, 7, 8); }, 0},
        // Inks, which FreeImage's reader turns into colours its own way.
        {"cmyk.jpg", FIF_JPEG,
         [] {
             FIBITMAP* b = busy_bitmap(21, 11, 32);
             FreeImage_CreateICCProfile(b, nullptr, 0)->flags |= FIICC_COLOR_IS_CMYK;
             return b;
         },
         JPEG_QUALITYSUPERB},
        {"rgb.png", FIF_PNG, [] { return busy_bitmap(37, 13, 24); }, 0},
        {"rgba.png", FIF_PNG, [] { return busy_bitmap(13, 3, 32); }, 0},
        {"grey.png", FIF_PNG, [] { return busy_bitmap(5, 17, 8); }, 0},
        {"interlaced.png", FIF_PNG, [] { return busy_bitmap(23, 11, 24); }, PNG_INTERLACED},
        {"rgb16.png", FIF_PNG, [] { return busy16(11, 7); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        FIBITMAP* made = c.make();
        // libpng refuses an RGB profile on a grey PNG.
        const bool with_profile = QByteArray(c.name) != "grey.png";
        if (with_profile) {
            const WORD cmyk = FreeImage_GetICCProfile(made)->flags & FIICC_COLOR_IS_CMYK;
            FreeImage_CreateICCProfile(made, const_cast<char*>(icc.constData()), icc.size())->flags |= cmyk;
        }
        ASSERT_TRUE(FreeImage_Save(c.fif, made, file.toUtf8().constData(), c.flags));
        FreeImage_Unload(made);

        FIBITMAP* expected = through_freeimage(file, c.fif);
        ASSERT_NE(expected, nullptr);
        freeimage img;
        img.load(file, {});
        ASSERT_TRUE(static_cast<bool>(img));
        const int h = int(FreeImage_GetHeight(expected));
        ASSERT_EQ(img.width(), int(FreeImage_GetWidth(expected)));
        ASSERT_EQ(img.height(), h);
        ASSERT_EQ(img.bits_per_pixel(), int(FreeImage_GetBPP(expected)));
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(img.data_row(y), FreeImage_GetScanLine(expected, h - 1 - y), FreeImage_GetLine(expected)), 0)
                << "row " << y;
        FreeImage_Unload(expected);
        FIICCPROFILE* kept = img.get_icc_profile();
        ASSERT_TRUE(kept && kept->data);
        if (!with_profile)
            continue;
        EXPECT_EQ(QByteArray(static_cast<const char*>(kept->data), int(kept->size)), icc);
    }
}

TEST(PhotoDecode, SizesBeyondTheLimitsAreRefusedBeforeAllocating)
{
    std::string why;
    EXPECT_TRUE(kiv::picture_fits(6000, 4000, 8, why));
    EXPECT_FALSE(kiv::picture_fits(40000, 30000, 4, why)); // 1.2 gigapixels
    EXPECT_NE(why.find("40000 x 30000"), std::string::npos) << why;
    EXPECT_FALSE(kiv::picture_fits(0, 10, 4, why));
    EXPECT_FALSE(kiv::picture_fits(1, std::int64_t(1) << 40, 4, why));
    // Within the cap, but more than any machine here has.
    EXPECT_FALSE(kiv::picture_fits(30000, 30000, 1 << 20, why));
}

TEST(PhotoDecode, CutShortFilesAreRefused)
{
    // A busy PNG cut inside its image data.
    QTemporaryDir dir;
    const QString file = dir.filePath("busy.png");
    FIBITMAP* made = busy_bitmap(200, 100, 24);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, made, file.toUtf8().constData(), PNG_Z_NO_COMPRESSION));
    FreeImage_Unload(made);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    for (const int keep : {whole.size() / 2, whole.size() - 20}) {
        SCOPED_TRACE(keep);
        freeimage img;
        img.loadFromData(whole, {});
        ASSERT_TRUE(static_cast<bool>(img));
        std_stream_capture capture;
        img.loadFromData(whole.left(keep), {});
        const auto out = capture.take();
        EXPECT_FALSE(static_cast<bool>(img));
        EXPECT_TRUE(QString::fromUtf8(out.err).contains("Can't load image.")) << out.err.toStdString();
    }
}

TEST(PhotoDecode, PngHeaderPromisingMoreThanItsDataIsRefusedBeforeAllocating)
{
    // 69 bytes whose header says 20000 x 20000 RGBA: 1.6 GB cleared for nothing.
    const QByteArray png = kiv_test::hostile_fixture("png_20000x20000_in_69_bytes.png");
    ASSERT_EQ(png.size(), 69);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::vector<std::uint8_t> out;
    std::uint32_t w = 0, h = 0, channels = 0;
    EXPECT_NE(kiv::fpng::fpng_decode_memory(png.constData(), size_t(png.size()), out, w, h, channels, 4),
              kiv::fpng::FPNG_DECODE_SUCCESS);
    freeimage img;
    img.loadFromData(png, {});
    EXPECT_FALSE(static_cast<bool>(img));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024) << "kB";
}

namespace {


// The picture of a JPEG (or PNG) file as the loader shows it; empty when refused.
struct shown_picture {
    bool loaded = false;
    int width = 0, height = 0;
    std::vector<QByteArray> rows;
    QString said; // standard error
};

shown_picture load_file(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    freeimage img;
    std_stream_capture capture;
    img.load(file, {});
    shown_picture shown;
    shown.said = QString::fromUtf8(capture.take().err);
    shown.loaded = static_cast<bool>(img);
    if (!shown.loaded)
        return shown;
    shown.width = img.width();
    shown.height = img.height();
    for (int y = 0; y < img.height(); ++y)
        shown.rows.emplace_back(reinterpret_cast<const char*>(img.data_row(y)), img.width() * img.bits_per_pixel() / 8);
    return shown;
}

// Each row of the damaged picture that is not the sound one's, the first few.
std::string rows_differing(const shown_picture& damaged, const shown_picture& sound)
{
    std::string found;
    for (std::size_t y = 0; y < damaged.rows.size() && y < sound.rows.size(); ++y)
        if (damaged.rows[y] != sound.rows[y] && found.size() < 40)
            found += " " + std::to_string(y);
    return found;
}

} // namespace

// libjpeg goes on past data it did not find or could not decode and says so
// in warnings of every wording; only those known to leave the picture as
// written let it load. Bytes between a scan's data and the marker after it
// (zeros or anything else, before the end, before restart markers, between
// a progressive file's scans) are what cameras, webcams and scanners leave:
// libjpeg and the other readers show such a file as written, and so is it
// loaded, the log saying that it may be damaged (a changed byte that puts
// the codes out of step can leave the same sign, and nothing else does).
// A file that lacks only its end marker holds its whole picture too.
TEST(PhotoDecode, JpegIsRefusedOnlyWhereItsDecodeDidNotComplete)
{
    using kiv_test::pictures::saved;
    const QByteArray progressive = saved(FIF_JPEG, busy_bitmap(48, 40, 24), JPEG_PROGRESSIVE | JPEG_QUALITYGOOD);
    const QByteArray baseline = saved(FIF_JPEG, busy_bitmap(48, 40, 24), JPEG_QUALITYGOOD);
    const int first_scan = kiv_test::jpeg_marker_at(progressive, 0xda, 2);
    const int later_table = kiv_test::jpeg_marker_at(progressive, 0xc4, first_scan);
    ASSERT_GT(first_scan, 0);
    ASSERT_GT(later_table, first_scan) << "the writer put no Huffman table between its scans";
    const int later_scan = kiv_test::jpeg_marker_at(progressive, 0xda, later_table);
    ASSERT_GT(later_scan, later_table);
    const int scan = kiv_test::jpeg_marker_at(baseline, 0xda, 2);
    const int end = kiv_test::jpeg_marker_at(baseline, 0xd9, scan);
    ASSERT_GT(end, scan + 100);
    const int tables = kiv_test::jpeg_marker_at(baseline, 0xdb, 2);
    ASSERT_GT(tables, 2);
    const QByteArray stray("\x12\x34\x56", 3);

    const char* const cut_short = "The file ends before its picture does.";
    const char* const damaged = "Its picture data is damaged.";
    // What the log says of a file that loads.
    enum class note { nothing, stray_bytes, either };
    struct row {
        std::string name;
        QByteArray bytes;
        const char* refusal; // null: it loads, showing the picture of `sound`
        QByteArray sound;
        note said = note::nothing;
    };
    std::vector<row> cases = {
        {"progressive whole", progressive, nullptr, progressive},
        // A copy that stopped inside the table of a later scan: libjpeg
        // warns of the end, then calls the table bogus and gives up.
        {"progressive cut in a later table", progressive.left(later_table + 9), cut_short, {}},
        {"baseline cut inside its scan", baseline.left((scan + end) / 2), cut_short, {}},
        // Its codes read to the last: the picture is whole.
        {"baseline without its end marker", baseline.left(end), nullptr, baseline},
        // As a copy into space taken beforehand leaves it (the zeros may
        // have been taken for codes before some were left over).
        {"baseline ending in zeros in place of its end marker", baseline.left(end) + QByteArray(16, '\0'), cut_short,
         {}},
        // Stray bytes between the segments before the scan, as cameras leave them.
        {"stray bytes before the scan", baseline.left(scan) + stray + baseline.mid(scan), nullptr, baseline},
        {"stray bytes before the tables", baseline.left(tables) + stray + baseline.mid(tables), nullptr, baseline},
        {"progressive, stray bytes between a later table and its scan",
         progressive.left(later_scan) + stray + progressive.mid(later_scan), nullptr, progressive},
        {"stray bytes before the end", baseline.left(end) + stray + baseline.mid(end), nullptr, baseline,
         note::stray_bytes},
        // (libjpeg's progressive decoder drops the few bytes it read ahead
        // at a scan's end without counting them: eight are heard.)
        {"progressive, stray bytes after its first scan",
         progressive.left(later_table) + QByteArray(8, '\x12') + progressive.mid(later_table), nullptr, progressive,
         note::stray_bytes},
        // A marker inside the scan's data: the rest of the scan is lost.
        {"marker inside the scan", baseline.left((scan + end) / 2) + QByteArray("\xff\xd0", 2) +
                                       baseline.mid((scan + end) / 2),
         damaged, {}},
        // A code no Huffman table holds, the data otherwise read to its end.
        {"one block", kiv_test::one_block_jpeg(false), nullptr, kiv_test::one_block_jpeg(false)},
        {"one block of a bad Huffman code", kiv_test::one_block_jpeg(true), damaged, {}},
    };
    // Each writer's file padded where its scans' data ends, with zeros and
    // with other bytes; a single byte may be taken in with the last codes
    // unheard, as libjpeg reads ahead.
    const QImage photo = kiv_test::backdrop_photo(160, 96);
    // A file that ends where a scan's data does, without its end marker,
    // holds its picture only when every code of it was in the file: each
    // coefficient of a progressive file to its last bit, each component of
    // a sequential one in its scan. Arithmetic codes that run out say
    // nothing, and such a file is refused all the same.
    {
        const QByteArray restarts = kiv_test::jpeg_by_libjpeg(photo, 1, false),
                         progressive = kiv_test::jpeg_by_libjpeg(photo, 0, true),
                         one_each = kiv_test::jpeg_by_libjpeg(photo, 0, false, false, true),
                         arithmetic = kiv_test::jpeg_by_libjpeg(photo, 0, false, true);
        const auto ends = [](const QByteArray& jpeg) { return kiv_test::jpeg_scan_marks_of(jpeg).scan_ends; };
        ASSERT_GT(ends(progressive).size(), 2u);
        ASSERT_EQ(ends(one_each).size(), 3u);
        ASSERT_EQ(ends(arithmetic).size(), 1u);
        const std::vector<row> ending = {
            {"libjpeg's progressive without its end marker", progressive.left(ends(progressive).back()), nullptr,
             progressive},
            {"libjpeg's progressive ending before its last scan",
             progressive.left(ends(progressive)[ends(progressive).size() - 2]), cut_short, {}},
            {"libjpeg's with restart markers, without its end marker", restarts.left(ends(restarts).back()), nullptr,
             restarts},
            {"libjpeg's with restart markers, ending before its last one",
             restarts.left(kiv_test::jpeg_scan_marks_of(restarts).restarts.back()), cut_short, {}},
            {"a scan for each component, without its end marker", one_each.left(ends(one_each).back()), nullptr,
             one_each},
            {"a scan for each component, ending before the last", one_each.left(ends(one_each)[1]), cut_short, {}},
            {"arithmetic codes without its end marker", arithmetic.left(ends(arithmetic).back()), cut_short, {}},
        };
        cases.insert(cases.end(), ending.begin(), ending.end());
    }
    const struct {
        const char* name;
        QByteArray jpeg;
        bool restarts, scans; // it has restart markers, several scans
    } writers[] = {
        {"FreeImage's", saved(FIF_JPEG, busy_bitmap(160, 96, 24), JPEG_QUALITYGOOD), false, false},
        {"FreeImage's progressive", saved(FIF_JPEG, busy_bitmap(160, 96, 24), JPEG_PROGRESSIVE), false, true},
        {"Qt's", kiv_test::jpeg_by_qt(photo), false, false},
        {"libjpeg's with restart markers", kiv_test::jpeg_by_libjpeg(photo, 1, false), true, false},
        {"libjpeg's progressive", kiv_test::jpeg_by_libjpeg(photo, 0, true), false, true},
        {"libjpeg's progressive with restart markers", kiv_test::jpeg_by_libjpeg(photo, 2, true), true, true},
    };
    const struct {
        const char* name;
        QByteArray bytes;
        note said;
    } pads[] = {
        {"16 zeros", QByteArray(16, '\0'), note::stray_bytes},
        {"16 other bytes", QByteArray("\x12\x34\x56\x78\x9a\xbc\xde\xf0\x01\x02\x03\x04\x05\x06\x07\x08", 16),
         note::stray_bytes},
        {"one zero", QByteArray(1, '\0'), note::either},
    };
    for (const auto& w : writers) {
        ASSERT_FALSE(w.jpeg.isEmpty()) << w.name;
        const kiv_test::jpeg_scan_marks marks = kiv_test::jpeg_scan_marks_of(w.jpeg);
        ASSERT_FALSE(marks.scan_ends.empty()) << w.name;
        ASSERT_EQ(marks.restarts.size() > 1, w.restarts) << w.name;
        ASSERT_EQ(marks.scan_ends.size() > 1, w.scans) << w.name;
        std::vector<std::pair<std::string, std::vector<int>>> places = {
            {"before the end", {marks.scan_ends.back()}}};
        if (!marks.restarts.empty()) {
            places.push_back({"before the first restart marker", {marks.restarts.front()}});
            places.push_back({"before every restart marker", marks.restarts});
        }
        if (marks.scan_ends.size() > 1)
            places.push_back({"between its scans",
                              std::vector<int>(marks.scan_ends.begin(), marks.scan_ends.end() - 1)});
        for (const auto& place : places)
            for (const auto& pad : pads)
                cases.push_back({std::string(w.name) + ", " + pad.name + " " + place.first,
                                 kiv_test::jpeg_padded_at(w.jpeg, place.second, pad.bytes), nullptr, w.jpeg, pad.said});
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.jpg");
    const QString note_said = kiv_test::stray_bytes_note(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const shown_picture shown = load_file(file, c.bytes);
        if (!c.refusal) {
            const shown_picture sound = load_file(file, c.sound);
            ASSERT_TRUE(sound.loaded) << sound.said.toStdString();
            EXPECT_FALSE(sound.said.contains(QStringLiteral("may be damaged"))) << sound.said.toStdString();
            EXPECT_TRUE(shown.loaded) << shown.said.toStdString();
            EXPECT_EQ(shown.width, sound.width);
            EXPECT_EQ(shown.height, sound.height);
            EXPECT_EQ(rows_differing(shown, sound), "");
            if (c.said == note::stray_bytes) {
                EXPECT_TRUE(shown.said.contains(note_said)) << shown.said.toStdString();
            } else if (c.said == note::nothing) {
                EXPECT_FALSE(shown.said.contains(QStringLiteral("may be damaged"))) << shown.said.toStdString();
            }
            continue;
        }
        EXPECT_FALSE(shown.loaded);
        EXPECT_TRUE(shown.said.contains(QStringLiteral("Can't load ") + file + ". " + c.refusal))
            << shown.said.toStdString();
    }
    // One changed byte that puts the codes out of step: libjpeg hears it as
    // damage, or as bytes left over before the marker after the scan.
    for (const kiv_test::damaged_file& f : kiv_test::busy_jpegs_with_a_scan_byte_changed()) {
        SCOPED_TRACE(f.name);
        const shown_picture shown = load_file(file, f.bytes);
        if (shown.loaded) {
            EXPECT_TRUE(shown.said.contains(note_said)) << shown.said.toStdString();
        } else {
            EXPECT_TRUE(shown.said.contains(QStringLiteral("Can't load ") + file + ". " + damaged))
                << shown.said.toStdString();
        }
    }
}

// A copy into space taken beforehand leaves the file at its full size, its
// last bytes zeros until the copy ends. libjpeg takes those zeros for codes
// of the last blocks, often with no byte left over, so that such a file
// looks like one lacking only its end marker; it is refused as ending
// early. The same files lacking only their end marker hold their whole
// picture and load as written.
TEST(PhotoDecode, JpegWhoseLastBytesAreStillZerosIsRefused)
{
    using kiv_test::pictures::saved;
    const struct {
        const char* name;
        QByteArray jpeg;
    } writers[] = {
        {"FreeImage's", saved(FIF_JPEG, busy_bitmap(160, 96, 24), JPEG_QUALITYGOOD)},
        {"FreeImage's, 4:4:4", saved(FIF_JPEG, busy_bitmap(100, 75, 24), JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444)},
        {"FreeImage's progressive", saved(FIF_JPEG, busy_bitmap(160, 96, 24), JPEG_PROGRESSIVE)},
        {"FreeImage's grey", saved(FIF_JPEG, busy_bitmap(90, 70, 8), JPEG_QUALITYGOOD)},
        {"Qt's", kiv_test::jpeg_by_qt(kiv_test::backdrop_photo(160, 96))},
        {"Qt's, another size", kiv_test::jpeg_by_qt(kiv_test::backdrop_photo(203, 117))},
        {"libjpeg's", kiv_test::jpeg_by_libjpeg(kiv_test::backdrop_photo(160, 96), 0, false)},
        {"libjpeg's with restart markers", kiv_test::jpeg_by_libjpeg(kiv_test::backdrop_photo(160, 96), 1, false)},
        {"libjpeg's progressive", kiv_test::jpeg_by_libjpeg(kiv_test::backdrop_photo(160, 96), 0, true)},
        {"libjpeg's progressive with restart markers",
         kiv_test::jpeg_by_libjpeg(kiv_test::backdrop_photo(160, 96), 2, true)},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.jpg");
    const QString cut_short = QStringLiteral("Can't load ") + file + ". The file ends before its picture does.";
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        const int end = w.jpeg.size() - 2; // where its end marker is
        ASSERT_EQ(kiv_test::jpeg_scan_marks_of(w.jpeg).scan_ends.back(), end);
        const shown_picture sound = load_file(file, w.jpeg);
        ASSERT_TRUE(sound.loaded) << sound.said.toStdString();
        const shown_picture unended = load_file(file, w.jpeg.left(end));
        EXPECT_TRUE(unended.loaded) << unended.said.toStdString();
        EXPECT_EQ(rows_differing(unended, sound), "");
        EXPECT_FALSE(unended.said.contains(QStringLiteral("may be damaged"))) << unended.said.toStdString();
        for (const int zeros : {2, 3, 4, 5, 8, 16, 40, 101}) {
            SCOPED_TRACE(zeros);
            const shown_picture shown = load_file(file, kiv_test::last_bytes_zeroed(w.jpeg, zeros));
            EXPECT_FALSE(shown.loaded) << "rows differing:" << rows_differing(shown, sound);
            EXPECT_TRUE(shown.said.contains(cut_short)) << shown.said.toStdString();
        }
    }
}

// libspng stops at the last row: what follows it in the image data, the
// checksums and the chunks up to the end are read all the same, as a file
// damaged or cut there shows rows it does not hold (zeros as black ones).
TEST(PhotoDecode, PngWhoseDataOrChecksDoNotHoldToTheirEndIsRefused)
{
    const QByteArray plain = kiv_test::plain_png(320, 240, false);
    const QByteArray interlaced = kiv_test::plain_png(320, 240, true);
    const auto saved_by = [](const char* format) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(kiv_test::backdrop_photo(320, 240).save(&out, format));
        return bytes;
    };
    const QByteArray by_qt = saved_by("PNG");
    // The image data's chunk ends 16 bytes before the file: its CRC, then the end chunk.
    const int crc = plain.size() - 16;
    ASSERT_EQ(plain.mid(crc + 8, 4), QByteArray("IEND"));
    QByteArray crc_changed = plain;
    crc_changed[crc] = char(crc_changed[crc] ^ 1);
    // The zlib checksum (the data's last 4 bytes) changed, the chunk's CRC made anew.
    QByteArray adler_changed = plain;
    adler_changed[crc - 1] = char(adler_changed[crc - 1] ^ 1);
    const std::uint32_t fixed = kiv_test::pictures::crc32_of(adler_changed.mid(37, crc - 37));
    for (int i = 0; i < 4; ++i)
        adler_changed[crc + i] = char(fixed >> (24 - 8 * i));

    const char* const cut_short = "The file ends before its picture does.";
    const char* const damaged = "Its picture data is damaged.";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* refusal; // null: it loads as written
    } cases[] = {
        {"whole", plain, nullptr},
        {"interlaced whole", interlaced, nullptr},
        {"Qt's whole", by_qt, nullptr},
        {"last quarter zeros", kiv_test::last_quarter_zeroed(plain), damaged},
        {"interlaced, last quarter zeros", kiv_test::last_quarter_zeroed(interlaced), damaged},
        {"Qt's, last quarter zeros", kiv_test::last_quarter_zeroed(by_qt), damaged},
        {"image data's CRC changed", crc_changed, damaged},
        {"zlib checksum changed", adler_changed, damaged},
        {"without its end chunk", plain.left(plain.size() - 12), cut_short},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const shown_picture shown = load_file(file, c.bytes);
        if (!c.refusal) {
            ASSERT_TRUE(shown.loaded) << shown.said.toStdString();
            ASSERT_EQ(shown.width, 320);
            ASSERT_EQ(shown.height, 240);
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) {
                    const auto* p = reinterpret_cast<const std::uint8_t*>(shown.rows[std::size_t(y)].constData()) + 4 * x;
                    const QRgb want = kiv_test::backdrop_photo_pixel(x, y, 320, 240);
                    ASSERT_EQ(qRgb(p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE]), want) << x << ", " << y;
                }
            continue;
        }
        EXPECT_FALSE(shown.loaded);
        EXPECT_TRUE(shown.said.contains(QStringLiteral("Can't load ") + file + ". " + c.refusal))
            << shown.said.toStdString();
    }
}
