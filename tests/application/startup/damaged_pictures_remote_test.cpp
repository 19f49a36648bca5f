// Photos whose files were damaged, through the built program as the
// companion drives it, saving each photo once it is loaded: a PNG whose last
// quarter is zeros (as a copy into space taken beforehand leaves it), deflate
// TIFFs whose data is zeros at its end or fails its checksum and an LZW TIFF
// whose codes end early are refused as damaged and never saved, and so is a
// TIFF laid out directory last whose last bytes are zeros, and an
// uncompressed one whose strips' places at its end are; JPEGs, a JPEG 2000
// codestream and a run-length PSD whose last bytes are zeros are refused as
// ending early, and so is a phone's DNG whose last tile is cut off or zeros;
// data of a size LibRaw knows for a headerless camera (a TIFF cut there,
// zeros, text named as a JPEG) is not shown as a
// camera RAW; the same JPEGs lacking only their end marker are saved with
// their whole twin's pixels, as is the TIFF laid out directory last; a JPEG with
// stray bytes between its segments before the scan is saved with its whole
// twin's pixels, and so is one padded after a scan's data (before its end,
// before its restart markers, between its scans), the log saying it may be
// damaged; JPEGs with one changed byte in their scan are refused as damaged
// or saved with that word. What is saved is judged against the photo as
// decoded outside the program (Qt's own readers: libpng, and libjpeg through
// Qt's plugin; the TIFF's samples as they were written), not against another
// output of the program.
#include "support/damaged_pictures.h"
#include "support/dng_fixture.h"
#include "support/file_bytes.h"
#include "support/jpeg2000_writer.h"
#include "support/picture_writers.h"
#include "support/remote_program.h"
#include "support/tiff_fixture.h"
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kiv_test::remote_program;

const char* const damaged = "Its picture data is damaged.";

struct photo_file {
    QString path;
    QString same_as; // empty: refused; else the whole photo whose pixels it is saved with
    bool noted = false; // the log says that stray bytes follow its data
    bool either = false; // refused as damaged, or saved with that word
    const char* why = damaged; // of a refusal; null: refused as no picture, without a word
};

// The saved picture against the photo as decoded outside the program. The key
// only makes the output's alpha: every pixel it keeps at all carries the
// photo's colour unchanged. The backdrop may be keyed out entirely, the
// subject not: at least a quarter of the pixels are kept and compared, so
// an output keyed away whole says nothing and fails.
void expect_photo_pixels(const QImage& saved, const QImage& reference)
{
    const QImage decoded = reference.convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(decoded.isNull());
    ASSERT_EQ(saved.size(), decoded.size());
    const QImage out = saved.convertToFormat(QImage::Format_ARGB32);
    int kept = 0, differing = 0;
    QString first;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb o = out.pixel(x, y);
            if (qAlpha(o) == 0)
                continue;
            ++kept;
            const QRgb d = decoded.pixel(x, y);
            if (qRgb(qRed(o), qGreen(o), qBlue(o)) != (d | 0xff000000u) && differing++ == 0)
                first = QStringLiteral("%1, %2: saved %3, decoded %4")
                            .arg(x)
                            .arg(y)
                            .arg(o & 0xffffffu, 6, 16, QChar('0'))
                            .arg(d & 0xffffffu, 6, 16, QChar('0'));
        }
    EXPECT_GE(kept, out.width() * out.height() / 4) << "the output is keyed away";
    EXPECT_EQ(differing, 0) << "of " << kept << " pixels kept; first at " << first.toStdString();
}

// The photo as Qt's reader decodes it.
QImage decoded_by_qt(const QString& photo)
{
    QImageReader reader(photo);
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << photo.toStdString() << ": " << reader.errorString().toStdString();
    return image;
}

// An 8-bit RGB TIFF of the layout as its samples were written.
QImage written_tiff(const kiv_test::tiff_layout& l)
{
    QImage image(l.width, l.height, QImage::Format_RGB32);
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            image.setPixel(x, y, qRgb(kiv_test::tiff_sample(x, y, 0, 8), kiv_test::tiff_sample(x, y, 1, 8),
                                      kiv_test::tiff_sample(x, y, 2, 8)));
    return image;
}

} // namespace

TEST(damaged_pictures_remote, damaged_photos_are_refused_and_never_saved)
{
    QTemporaryDir folder, config, output;
    std::vector<photo_file> photos;
    // same_as: the whole photo whose pixels it must be saved with; empty when it is refused.
    const auto write = [&](const QString& name, const QByteArray& bytes, const QString& same_as, bool noted = false) {
        kiv_test::write_file(folder.filePath(name), bytes);
        photos.push_back({folder.filePath(name), same_as.isEmpty() ? QString() : folder.filePath(same_as), noted});
    };
    const auto refused = [&](const QString& name, const QByteArray& bytes, const char* why) {
        write(name, bytes, {});
        photos.back().why = why;
    };
    for (const QString name : {"plain", "interlaced"}) {
        const QByteArray png = kiv_test::plain_png(320, 240, name == "interlaced");
        write(name + ".png", png, name + ".png");
        write(name + "_zeros.png", kiv_test::last_quarter_zeroed(png), {});
    }
    const QByteArray jpeg = kiv_test::busy_jpeg();
    write("busy.jpg", jpeg, "busy.jpg");
    const int scan = kiv_test::jpeg_marker_at(jpeg, 0xda, 2);
    write("stray_before_scan.jpg", jpeg.left(scan) + QByteArray("\x12\x34\x56", 3) + jpeg.mid(scan), "busy.jpg");
    const QImage photo = kiv_test::backdrop_photo(320, 240);
    const QByteArray by_qt = kiv_test::jpeg_by_qt(photo), restarts = kiv_test::jpeg_by_libjpeg(photo, 1, false),
                     progressive = kiv_test::jpeg_by_libjpeg(photo, 0, true);
    write("qt.jpg", by_qt, "qt.jpg");
    write("restarts.jpg", restarts, "restarts.jpg");
    write("progressive.jpg", progressive, "progressive.jpg");
    const QByteArray zeros(16, '\0'), other("\x12\x34\x56\x78\x9a\xbc\xde\xf0", 8);
    const auto marks = [](const QByteArray& file) { return kiv_test::jpeg_scan_marks_of(file); };
    write("busy_zeros_before_end.jpg", kiv_test::jpeg_padded_at(jpeg, {marks(jpeg).scan_ends.back()}, zeros),
          "busy.jpg", true);
    write("qt_bytes_before_end.jpg", kiv_test::jpeg_padded_at(by_qt, {marks(by_qt).scan_ends.back()}, other), "qt.jpg",
          true);
    write("restarts_zeros_before_each.jpg", kiv_test::jpeg_padded_at(restarts, marks(restarts).restarts, zeros),
          "restarts.jpg", true);
    std::vector<int> between = marks(progressive).scan_ends;
    between.pop_back();
    write("progressive_bytes_between_scans.jpg", kiv_test::jpeg_padded_at(progressive, between, other),
          "progressive.jpg", true);
    // Their last bytes zeros, as a copy into space taken beforehand leaves
    // them until it ends; without their end marker alone, whole.
    const char* const cut_short = "The file ends before its picture does.";
    const QImage small = kiv_test::backdrop_photo(160, 96);
    const QByteArray small_by_qt = kiv_test::jpeg_by_qt(small),
                     small_restarts = kiv_test::jpeg_by_libjpeg(small, 1, false);
    write("small_qt.jpg", small_by_qt, "small_qt.jpg");
    refused("small_qt_last_3_zeros.jpg", kiv_test::last_bytes_zeroed(small_by_qt, 3), cut_short);
    refused("small_restarts_last_3_zeros.jpg", kiv_test::last_bytes_zeroed(small_restarts, 3), cut_short);
    refused("progressive_last_2_zeros.jpg", kiv_test::last_bytes_zeroed(progressive, 2), cut_short);
    refused("progressive_last_16_zeros.jpg", kiv_test::last_bytes_zeroed(progressive, 16), cut_short);
    write("small_qt_without_end_marker.jpg", small_by_qt.left(small_by_qt.size() - 2), "small_qt.jpg");
    write("progressive_without_end_marker.jpg", progressive.left(progressive.size() - 2), "progressive.jpg");
    int n = 0;
    for (const kiv_test::damaged_file& f : kiv_test::busy_jpegs_with_a_scan_byte_changed()) {
        write(QStringLiteral("changed_%1.jpg").arg(++n), f.bytes, {});
        photos.back().either = true;
    }
    // Deflate TIFFs of 16 rows a strip with a predictor, and an LZW one, all
    // of their full size.
    kiv_test::tiff_layout tiff;
    tiff.width = 160;
    tiff.height = 96;
    tiff.bits = 8;
    tiff.compression = COMPRESSION_ADOBE_DEFLATE;
    tiff.predictor = 2;
    tiff.rows_per_strip = 16;
    const QString deflated = folder.filePath("deflate.tif");
    ASSERT_TRUE(kiv_test::write_tiff(deflated, tiff));
    photos.push_back({deflated, deflated});
    const QByteArray first = kiv_test::directory_first(kiv_test::file_bytes(deflated));
    ASSERT_FALSE(first.isEmpty());
    write("directory_first.tif", first, "deflate.tif");
    write("directory_first_end_zeros.tif", kiv_test::last_tenth_zeroed(first), {});
    const QByteArray last = kiv_test::directory_last(kiv_test::file_bytes(deflated));
    ASSERT_FALSE(last.isEmpty());
    write("directory_last.tif", last, "deflate.tif");
    refused("directory_last_end_zeros.tif", kiv_test::last_bytes_zeroed(last, 12), "Its header is damaged.");
    write("checksum_failing.tif", kiv_test::file_bytes(deflated), {});
    ASSERT_TRUE(kiv_test::deflate_checksum_changed(photos.back().path, 2));
    tiff.compression = COMPRESSION_LZW;
    tiff.predictor = 1;
    const QString lzw = folder.filePath("lzw_ending_early.tif");
    ASSERT_TRUE(kiv_test::write_tiff(lzw, tiff));
    ASSERT_TRUE(kiv_test::lzw_codes_ending_early(lzw, 1));
    photos.push_back({lzw, {}});
    // Copies into space taken beforehand, still being written: a JPEG 2000
    // codestream, a run-length PSD with alpha, and an uncompressed TIFF
    // whose strips' places end the file (the zeros move the last strip to
    // the first's place), refused; the whole TIFF saved.
    kiv_test::jpeg2000_picture codestream;
    codestream.width = 160;
    codestream.height = 96;
    codestream.precision = 8;
    const auto sample = [](int x, int y, int c) { return (x * 5 + y * 3 + c * 70 + (x * y) % 29) % 256; };
    codestream.sample = sample;
    refused("codestream_last_16_zeros.j2k", kiv_test::last_bytes_zeroed(kiv_test::write_jpeg2000(codestream), 16),
            cut_short);
    refused("alpha_runs_last_byte_zero.psd",
            kiv_test::last_bytes_zeroed(kiv_test::pictures::psd_packbits(160, 96, 4, sample), 1), cut_short);
    kiv_test::tiff_layout uncompressed = tiff;
    uncompressed.compression = COMPRESSION_NONE;
    uncompressed.predictor = 1;
    const QString strips = folder.filePath("uncompressed.tif");
    ASSERT_TRUE(kiv_test::write_tiff(strips, uncompressed));
    photos.push_back({strips, strips});
    refused("uncompressed_places_zeros.tif", kiv_test::last_bytes_zeroed(kiv_test::file_bytes(strips), 3),
            "Its header is damaged.");
    // 62,464 bytes: a headerless camera format's file size.
    kiv_test::tiff_layout plain;
    plain.width = 160;
    plain.height = 160;
    plain.bits = 8;
    QTemporaryDir elsewhere;
    const QString uncut = elsewhere.filePath("uncut.tif");
    ASSERT_TRUE(kiv_test::write_tiff(uncut, plain));
    refused("cut_to_a_camera_size.tif", kiv_test::file_bytes(uncut).left(62464),
            "The file ends before its header does.");
    refused("zeros_of_a_camera_size.jpg", QByteArray(62464, '\0'), nullptr);
    QByteArray text;
    while (text.size() < 62464)
        text += "Not a picture: a caption written as text.\n";
    refused("text_of_a_camera_size.jpg", text.left(62464), nullptr);
    // A phone's DNG whose last tile is cut off, or still zeros.
    const QByteArray dng = kiv_test::file_bytes(kiv_test::phone_dng_path());
    refused("phone_cut.dng", dng.left(dng.size() - 1024), cut_short);
    refused("phone_last_97_zeros.dng", kiv_test::last_bytes_zeroed(dng, 97), cut_short);

    remote_program program{kiv_test::settings_saving_on_load(config, output.path())};
    EXPECT_EQ(program.call("DoAction", {{"Name", "EnableAutoMode"}}), QVariant());
    for (const photo_file& p : photos) {
        SCOPED_TRACE(p.path.toStdString());
        program.load(p.path);
    }
    const QByteArray errors = program.quit();
    EXPECT_EQ(program.process.exitCode(), 0);
    const QStringList outputs = QDir(output.path()).entryList(QDir::Files);
    const auto saved = [&](const QString& photo) {
        const QStringList found = kiv_test::outputs_of(photo, outputs);
        return found.size() == 1 ? QImage(output.filePath(found.front())) : QImage();
    };
    for (const photo_file& p : photos) {
        SCOPED_TRACE(p.path.toStdString());
        const QByteArray refusal = ("Can't load " + p.path + ". " + QString::fromLatin1(p.why ? p.why : "")).toUtf8();
        const QByteArray note = kiv_test::stray_bytes_note(p.path).toUtf8();
        if (p.either && !errors.contains(refusal)) {
            EXPECT_TRUE(errors.contains(note)) << errors.toStdString();
            EXPECT_EQ(kiv_test::outputs_of(p.path, outputs).size(), 1) << outputs.join(' ').toStdString();
            continue;
        }
        if (p.same_as.isEmpty()) {
            if (p.why) {
                EXPECT_TRUE(errors.contains(refusal)) << errors.toStdString();
            } else {
                EXPECT_FALSE(errors.contains(refusal)) << errors.toStdString();
            }
            EXPECT_EQ(kiv_test::outputs_of(p.path, outputs).size(), 0) << outputs.join(' ').toStdString();
            continue;
        }
        EXPECT_FALSE(errors.contains(("Can't load " + p.path).toUtf8())) << errors.toStdString();
        EXPECT_EQ(errors.contains(note), p.noted) << errors.toStdString();
        const QImage out = saved(p.path);
        ASSERT_FALSE(out.isNull()) << outputs.join(' ').toStdString();
        expect_photo_pixels(out, p.same_as.endsWith(".tif") ? written_tiff(tiff) : decoded_by_qt(p.same_as));
    }
}
