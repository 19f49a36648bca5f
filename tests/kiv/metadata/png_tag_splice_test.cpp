/*
 * Tests tagging a PNG by handing the tool a small stub in place of the picture, with the tool's
 * own rewrite of the whole file as the reference. Helper functions build and walk PNG chunks by
 * hand, to make unusual layouts and to cut files at chunk borders. The fixture gives each test a
 * private temporary folder and shuts the tool down first. The tests then compare bytes, look at
 * which path the tool was given, swap in tools that fail or damage the stub, and tag frames before
 * the picture exists.
 */
#include "kiv/metadata/exiftool.h"
#include "kiv/metadata/png_tag_splice.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"

#include <QColorSpace>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using kiv::exif_tag_map;
using kiv::exiftool;
using outcome = kiv::png_tag_splice::outcome;

// The CRC that PNG chunks carry, worked out bit by bit: the register starts as all ones, takes
// each byte at its low end and is inverted at the end. Empty input gives 0.
std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t c = 0xffffffffu;
    for (const char ch : bytes) {
        // Where char is signed, a byte of 0x80 or more would otherwise be sign-extended and upset
        // the upper 24 bits.
        c ^= static_cast<unsigned char>(ch);
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial
        // goes in just when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// PNG stores numbers with the high byte first: 13 becomes 00 00 00 0d. The length is passed on
// because the bytes may contain zeros.
QByteArray be32(std::uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// The length field counts the data alone, while the CRC covers type and data. A chunk without data
// therefore has length 0 and takes 12 bytes.
QByteArray chunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(std::uint32_t(data.size())) + body + be32(crc32(body));
}

// Offsets of the chunks of a PNG file (the first is after the signature).
struct chunk_at {
    // Counted from the start of the file and pointing at the length field, not at the type.
    int offset;
    QByteArray type;
    int size; // length, type, data and CRC
};
// Steps from chunk to chunk by the length fields and expects a well-formed PNG. It starts behind
// the 8-byte signature; an IHDR of 13 data bytes takes 25, so the next chunk is at 33. Fewer than
// 12 bytes left over end the walk, as no chunk is that short.
std::vector<chunk_at> chunks_of(const QByteArray& png)
{
    std::vector<chunk_at> out;
    for (int at = 8; at + 12 <= png.size();) {
        const auto* u = reinterpret_cast<const unsigned char*>(png.constData() + at);
        // The bytes are widened to unsigned before shifting, since a high first byte shifted by 24
        // would reach the sign bit of an int.
        const int length = int(std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3]);
        out.push_back({at, png.mid(at + 4, 4), length + 12});
        at += length + 12;
    }
    return out;
}

// The PNG with a chunk put in before the chunk at index `before`.
QByteArray with_chunk_before(const QByteArray& png, size_t before, const QByteArray& extra)
{
    const auto chunks = chunks_of(png);
    QByteArray out = png;
    // The at() call throws for an index past the end, which is what index_of_last returns when it
    // finds no such chunk.
    return out.insert(chunks.at(before).offset, extra);
}

// Returns the number of chunks, one past the last index, when the type does not occur.
size_t index_of_last(const QByteArray& png, const char* type)
{
    const auto chunks = chunks_of(png);
    size_t found = chunks.size();
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == type)
            found = i;
    return found;
}

// The sequence of mt19937 is fixed by the C++ standard, so a size, format and seed name one
// picture. The padding at the end of a row is filled too: 33 RGB pixels take 99 bytes in a row of
// 100. An indexed image still needs its colour table from the caller.
QImage noise(int w, int h, QImage::Format format, unsigned seed)
{
    QImage image(w, h, format);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.bytesPerLine(); ++x)
            row[x] = uchar(rng() >> 24);
    }
    return image;
}

// The fixture has the same name as the kiv::png_tag_splice it tests, so the tests have to spell
// the latter with its kiv:: prefix.
class png_tag_splice : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray saved_tmpdir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The stubs go to the temporary folder; a private one keeps other
        // test programs' stubs out of the check that none is left behind.
        saved_tmpdir = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        // QDir::tempPath follows TMPDIR on Unix, so the checks for leftover stubs look into this
        // folder as well.
        qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("tmp"))));
        QSettings().remove(QStringLiteral("exiftool_script"));
        // Ends a tool that may still run from an earlier test; one started later inherits the new
        // TMPDIR.
        exiftool::shutdown();
        exiftool::set_timeout(60000);
    }
    void TearDown() override
    {
        // The environment outlives the test while the folder does not, so the old value has to
        // come back. An unset variable and an empty one both read as empty, and both end up unset.
        if (saved_tmpdir.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved_tmpdir);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Each call writes over the same file, so the bytes are returned and the tests keep those.
    QByteArray qt_png(const QImage& image)
    {
        const QString file = path(QStringLiteral("made.png"));
        EXPECT_TRUE(image.save(file, "PNG"));
        return kiv_test::file_bytes(file);
    }
};

// The file the tool gives when it rewrites it whole is the reference: the
// stub way must give the same bytes, for each writer's layout and for every
// kind of tag set the program writes (a photo's copied camera tags, a brush
// file's settings record, the application's name).
TEST_F(png_tag_splice, gives_the_bytes_of_the_tools_whole_rewrite)
{
    QImage grey = noise(210, 150, QImage::Format_Indexed8, 3); // many small IDAT chunks
    QVector<QRgb> ramp(256);
    // Opaque greys: 16 gives 0xff101010.
    for (int i = 0; i < 256; ++i)
        ramp[i] = 0xff000000u + unsigned(i) * 0x010101u;
    grey.setColorTable(ramp);
    QImage profiled = noise(33, 17, QImage::Format_RGB888, 4);
    profiled.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    // 11811 dots per metre are about 300 per inch, so the file carries a density beside the
    // profile.
    profiled.setDotsPerMeterX(11811);
    profiled.setDotsPerMeterY(11811);
    QImage texted = noise(9, 7, QImage::Format_ARGB32, 5);
    texted.setText(QStringLiteral("Comment"), QStringLiteral("from the shoot"));

    const QByteArray rgb = qt_png(noise(40, 30, QImage::Format_RGB888, 1));
    const QByteArray rgba = qt_png(noise(41, 29, QImage::Format_ARGB32, 2));
    const QByteArray palette = qt_png(grey);
    const QByteArray with_icc = qt_png(profiled);
    const QByteArray with_text = qt_png(texted);
    // A text chunk after the image data (the tool moves it before) and an
    // empty IDAT chunk of the file's own at the end of the run.
    const QByteArray text_after =
        with_chunk_before(rgb, index_of_last(rgb, "IEND"), chunk("tEXt", QByteArray("Title\0late", 10)));
    const QByteArray empty_last_idat = with_chunk_before(rgb, index_of_last(rgb, "IEND"), chunk("IDAT", {}));
    // Image data of more than a megabyte: moved in several pieces, towards the
    // end when chunks are added before it, towards the start when a long
    // comment goes.
    QImage commented = noise(800, 600, QImage::Format_RGB888, 6);
    commented.setText(QStringLiteral("Comment"), QString(60000, QLatin1Char('c')) + QStringLiteral("end"));
    // The same size, format and seed as the commented picture, so the two differ in the comment
    // and not in their pixels. Noise hardly compresses, which keeps the 800 x 600 x 3 = 1,440,000
    // bytes above a megabyte in the file.
    const QByteArray large = qt_png(noise(800, 600, QImage::Format_RGB888, 6));
    const QByteArray large_commented = qt_png(commented);
    // Left to the tool: bytes after the end; image data cut in two by another chunk.
    const QByteArray trailer = rgb + QByteArray("trailer");
    // Going in before the last IDAT chunk splits the run only if there are at least two, which is
    // why the palette picture is used. The explicit length keeps the zero byte between keyword and
    // text.
    const QByteArray two_runs =
        with_chunk_before(palette, index_of_last(palette, "IDAT"), chunk("tEXt", QByteArray("A\0b", 3)));

    // The text has quotes, an equals sign, a semicolon and a letter outside ASCII, characters that
    // could go wrong on the way to the tool. The numbers are computed, 0, 7919, 5831 and so on, so
    // the record is the same in each run.
    QString record = QStringLiteral("{\"version\":3,\"key\":[12,200,40],\"name\":\"Bild \u00fc=1; x = y\",\"strokes\":\"");
    for (int i = 0; i < 2000; ++i)
        record += QString::number(i * 7919 % 10007) + QLatin1Char(',');
    record += QStringLiteral("\"}");
    const exif_tag_map photo_tags = {
        {"Make", "Norvath"}, {"Model", "K 5"}, {"Orientation#", "1"}, {"ExifImageWidth", "40"},
        {"ExifImageHeight", "30"}, {"DateTimeOriginal", "2026:12:15 06:00:00"}, {"Artist", "Studio \u00e9"},
        {"ISO", "200"}, {"FNumber", "8.0"}, {"ExposureTime", "1/125"}, {"Copyright", "(c) Studio"}};
    const exif_tag_map brush_tags = {{"Description", record}, {"Orientation#", "1"}, {"ExifImageWidth", "210"},
                                     {"ExifImageHeight", "150"}};
    // Filled by the program's own function, so this set follows whatever that function puts in.
    exif_tag_map application;
    exiftool::set_application_info(application);

    struct row {
        const char* what;
        // Points at the byte arrays above, which have to outlive the table.
        const QByteArray* png;
        exif_tag_map tags;
        outcome expected;
    };
    // A value the tool refuses does not stop the other tags, so that row still expects written.
    // FilePermissions is taken under its plain name, but with its group in front the file is left
    // to the tool, as it is for TestName, which names a file.
    const row table[] = {
        {"RGB, photo tags", &rgb, photo_tags, outcome::written},
        {"RGBA, photo tags", &rgba, photo_tags, outcome::written},
        {"grey palette, brush record", &palette, brush_tags, outcome::written},
        {"RGB with profile and density, photo tags", &with_icc, photo_tags, outcome::written},
        {"RGBA with a text chunk, application", &with_text, application, outcome::written},
        {"text chunk after the image data", &text_after, photo_tags, outcome::written},
        {"empty IDAT chunk at the end of the run", &empty_last_idat, brush_tags, outcome::written},
        {"grey palette, application", &palette, application, outcome::written},
        {"a tag that deletes", &with_text, {{"Comment", ""}, {"Description", "d"}}, outcome::written},
        {"a value the tool does not take", &rgb, {{"Orientation", "upside"}, {"Make", "Norvath"}}, outcome::written},
        {"large picture, photo tags", &large, photo_tags, outcome::written},
        {"large picture, its long comment deleted", &large_commented, {{"Comment", ""}}, outcome::written},
        {"trailer after the end", &trailer, photo_tags, outcome::unsuitable},
        {"image data in two runs", &two_runs, photo_tags, outcome::unsuitable},
        {"the file's time and rights (a copied photo's)", &rgb,
         {{"FileModifyDate", "2020:01:02 03:04:05+00:00"}, {"FilePermissions", "-rw-------"}, {"Make", "Norvath"}},
         outcome::written},
        {"the file's rights named with their group", &palette,
         {{"System:FilePermissions", "-rw-r-----"}, {"Description", "d"}}, outcome::unsuitable},
        {"a tag that names the file", &rgb, {{"TestName", "renamed.png"}, {"Make", "Norvath"}}, outcome::unsuitable},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        const QString ours = path(QStringLiteral("ours.png")), theirs = path(QStringLiteral("theirs.png"));
        kiv_test::write_file(ours, *r.png);
        kiv_test::write_file(theirs, *r.png);
        // The reference: the tool rewrites a second copy of the same bytes whole.
        const bool tool_ok = exiftool::write_tags(theirs, r.tags);
        const outcome got = kiv::png_tag_splice::write_through_stub(ours, r.tags, &exiftool::write_tags);
        EXPECT_EQ(int(got), int(r.expected));
        // Unsuitable promises an untouched file, so the caller can still take the whole way.
        // write_file_tags does that here, and the comparisons below then hold for both outcomes.
        if (got == outcome::unsuitable) {
            EXPECT_TRUE(kiv_test::file_bytes(ours) == *r.png) << "changed although it was left to the tool";
            EXPECT_EQ(kiv::write_file_tags(ours, r.tags), tool_ok);
        } else {
            EXPECT_EQ(got == outcome::written, tool_ok);
        }
        const QByteArray a = kiv_test::file_bytes(ours), b = kiv_test::file_bytes(theirs);
        EXPECT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b) << "the files differ";
        // Without this, two files that were both left unchanged would pass as equal.
        EXPECT_FALSE(a == *r.png) << "no tag went in";
        EXPECT_EQ(QFileInfo(ours).permissions(), QFileInfo(theirs).permissions());
        // Times are compared just where a tag sets them; otherwise they are the moments of two
        // separate writes.
        if (r.tags.count("FileModifyDate")) {
            EXPECT_EQ(QFileInfo(ours).lastModified(), QFileInfo(theirs).lastModified());
        }
        // The next row writes to the same two files, so rights that a tag has set are put back and
        // both copies start alike.
        QFile::setPermissions(ours, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::setPermissions(theirs, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({QStringLiteral("moravel-tags-*")}, QDir::Files).isEmpty());
}

TEST_F(png_tag_splice, the_tool_sees_the_stub_not_the_picture)
{
    const QString file = path(QStringLiteral("photo.png"));
    kiv_test::write_file(file, qt_png(noise(64, 48, QImage::Format_ARGB32, 9)));
    // Holds the whole file, tags included, despite the name; the last check uses it to see that
    // the file has changed.
    const QByteArray pixels_before = kiv_test::file_bytes(file);
    kiv::exiftool_worker_init();
    exiftool::verbose(true);
    log_capture log;
    EXPECT_TRUE(kiv::write_file_tags(file, {{"Description", "d"}}));
    // The switch belongs to the tool as a whole and would otherwise stay on for later tests.
    exiftool::verbose(false);
    const QStringList writes = log.matching(QStringLiteral("to process."));
    // One message means one write by the tool. It has to be an ASSERT, as the lines below read the
    // first entry.
    ASSERT_EQ(writes.size(), 1) << qPrintable(log.messages().join('|'));
    EXPECT_FALSE(writes[0].contains(file)) << qPrintable(writes[0]);
    // The file the tool was given must be a stub, recognised by its name prefix and its ending.
    EXPECT_TRUE(writes[0].contains(QRegularExpression(QStringLiteral("/moravel-tags-[^/\\n]*\\.png\\n"))))
        << qPrintable(writes[0]);
    // Reading the tag from the picture itself shows that the splice brought it back from the stub.
    EXPECT_EQ(exiftool::read_tags(file).at(QStringLiteral("Description")), QStringLiteral("d"));
    EXPECT_NE(kiv_test::file_bytes(file), pixels_before);
}

TEST_F(png_tag_splice, failures_leave_the_picture_and_refusals_match_the_tool)
{
    const QByteArray png = qt_png(noise(20, 10, QImage::Format_RGB888, 7));
    const QString file = path(QStringLiteral("photo.png"));
    struct row {
        const char* what;
        // Stands in the place of exiftool::write_tags, so a row can fail or spoil the stub at
        // will.
        std::function<bool(const QString&, const exif_tag_map&)> tool;
        outcome expected;
    };
    // Failed means the attempt ends there; unsuitable means that the whole file may still go to
    // the tool. In the rows that spoil the stub, the tool reports success, so the damage has to be
    // found in the stub itself.
    const row table[] = {
        {"the tool fails", [](const QString&, const exif_tag_map&) { return false; }, outcome::failed},
        // A stub the tool damaged: the file is not handed to that tool.
        {"the tool answers with something else",
         [](const QString& stub, const exif_tag_map&) {
             QFile f(stub);
             return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("not a PNG any more") > 0;
         },
         outcome::failed},
        {"the tool answers with the image data gone",
         [&](const QString& stub, const exif_tag_map&) {
             // Read before the file is opened below, because opening with Truncate empties it.
             const QByteArray bytes = kiv_test::file_bytes(stub);
             QFile f(stub);
             const auto chunks = chunks_of(bytes);
             QByteArray without;
             for (const chunk_at& c : chunks)
                 if (c.type != "IDAT")
                     without += bytes.mid(c.offset, c.size);
             // The first 8 bytes are the signature, which the chunk walk leaves out and which has
             // to be put back in front.
             return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes.left(8) + without) > 0;
         },
         outcome::failed},
        {"the tool writes garbage into its middle",
         [](const QString& stub, const exif_tag_map&) {
             QFile f(stub);
             // ReadWrite keeps the content, so 8 bytes in the middle change and the size does not.
             return f.open(QIODevice::ReadWrite) && f.seek(f.size() / 2) && f.write("garbage!") > 0;
         },
         outcome::failed},
        // A sound stub of a shape the splice does not take goes to the tool whole.
        {"the tool answers with bytes after the end",
         [](const QString& stub, const exif_tag_map&) {
             QFile f(stub);
             return f.open(QIODevice::Append) && f.write("trailer") > 0;
         },
         outcome::unsuitable},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        // Written anew for each row, so one row's result cannot hide behind another's.
        kiv_test::write_file(file, png);
        EXPECT_EQ(int(kiv::png_tag_splice::write_through_stub(file, {{"Description", "d"}}, r.tool)), int(r.expected));
        EXPECT_TRUE(kiv_test::file_bytes(file) == png);
    }

    kiv_test::write_file(file, png);
    const QString jpeg_named = path(QStringLiteral("photo.jpg"));
    kiv_test::write_file(jpeg_named, png);
    // With arguments read one to a line, what follows a line break would stand as an option of its
    // own, so such values and paths must be refused before the tool gets them.
    const struct {
        const char* what;
        QString path;
        exif_tag_map tags;
    } refused[] = {
        {"line break in a value", file, {{"Description", "a\n-evil"}}},
        {"line break in the path", file + QStringLiteral("\n-evil"), {{"Description", "a"}}},
        {"a format the tool cannot write", path(QStringLiteral("photo.bmp")), {{"Description", "a"}}},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(kiv::write_file_tags(r.path, r.tags)) << r.what;
        // Checks photo.png in each case, also where the refused path is a different one.
        EXPECT_TRUE(kiv_test::file_bytes(file) == png) << r.what;
    }
    // Only a file named as a PNG goes the stub way.
    EXPECT_EQ(int(kiv::png_tag_splice::write_through_stub(jpeg_named, {{"Description", "d"}}, &exiftool::write_tags)),
              int(outcome::unsuitable));
}

} // namespace

// Tags for a file not written yet: the frame tagged from the head alone put
// around the image data gives the file the stub way gives once it is written.
TEST_F(png_tag_splice, frames_tagged_ahead_give_the_file_tagged_after_writing)
{
    QImage profiled = noise(64, 48, QImage::Format_ARGB32, 12);
    profiled.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const QByteArray plain = qt_png(noise(64, 48, QImage::Format_ARGB32, 11));
    const QByteArray with_icc = qt_png(profiled);
    // The chunks before the first IDAT chunk.
    const auto head_of = [](const QByteArray& png) {
        // Yields the signature and the chunks before the image data; a PNG without IDAT would give
        // an empty head.
        for (const chunk_at& c : chunks_of(png))
            if (c.type == "IDAT")
                return png.left(c.offset);
        return QByteArray();
    };
    const exif_tag_map photo_tags = {{"Make", "Norvath"}, {"Orientation#", "1"}, {"ExifImageWidth", "64"},
                                     {"ExifImageHeight", "48"}, {"Artist", "Studio \u00e9"}};
    const auto tool_fails = [](const QString&, const exif_tag_map&) { return false; };
    struct row {
        const char* what;
        const QByteArray* png;
        // Several heads may be offered when it is not yet known which one the file will have; each
        // gets a frame of its own.
        std::vector<QByteArray> heads;
        exif_tag_map tags;
        std::function<bool(const QString&, const exif_tag_map&)> tool;
        bool ahead;
    };
    // A row that expects success must list the file's real head last, because the comparison below
    // takes the last frame. Tags about the file itself, its time or its name, cannot be prepared
    // ahead.
    const row table[] = {
        {"one head", &plain, {head_of(plain)}, photo_tags, &exiftool::write_tags, true},
        {"a head with a profile", &with_icc, {head_of(with_icc)}, photo_tags, &exiftool::write_tags, true},
        {"the file's head second of two", &with_icc, {head_of(plain), head_of(with_icc)}, photo_tags,
         &exiftool::write_tags, true},
        {"the file's own time", &plain, {head_of(plain)},
         {{"FileModifyDate", "2020:01:02 03:04:05+00:00"}, {"Make", "N"}}, &exiftool::write_tags, false},
        {"a tag that names the file", &plain, {head_of(plain)}, {{"TestName", "x.png"}}, &exiftool::write_tags, false},
        {"no head", &plain, {}, photo_tags, &exiftool::write_tags, false},
        {"a head that is no PNG's", &plain, {QByteArray("not a PNG")}, photo_tags, &exiftool::write_tags, false},
        {"the tool fails", &plain, {head_of(plain)}, photo_tags, tool_fails, false},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<kiv::png_tag_splice::tagged_frame> frames;
        const bool ahead = kiv::png_tag_splice::tag_frames_ahead(r.heads, r.tags, r.tool, path("out.png"), &frames);
        EXPECT_EQ(ahead, r.ahead);
        // One frame for each head on success, and none at all when the call returns false.
        EXPECT_EQ(frames.size(), ahead ? r.heads.size() : 0u);
        if (!ahead)
            continue;
        const QString after = path(QStringLiteral("after.png"));
        kiv_test::write_file(after, *r.png);
        // Must have been written, or the file would be no reference for the frame.
        ASSERT_EQ(int(kiv::png_tag_splice::write_through_stub(after, r.tags, &exiftool::write_tags)),
                  int(outcome::written));
        const auto& frame = frames.back();
        // The middle part is cut by the length of the head, which makes sense only if the file
        // begins with exactly that head.
        ASSERT_TRUE(r.png->startsWith(frame.head));
        // The untagged file's last 12 bytes are its empty IEND chunk, which the tagged tail
        // replaces. With a head of 33 bytes in a file of 1000, the middle is 1000 - 33 - 12 = 955
        // bytes from offset 33.
        const QByteArray framed = frame.tagged_head +
                                  r.png->mid(frame.head.size(), r.png->size() - frame.head.size() - 12) +
                                  frame.tagged_tail;
        EXPECT_TRUE(framed == kiv_test::file_bytes(after)) << framed.size() << " against " << kiv_test::file_bytes(after).size();
    }
    // Holds for the refused and failed rows as well: their stubs must be gone too.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({QStringLiteral("moravel-tags-*")}, QDir::Files).isEmpty());
}
