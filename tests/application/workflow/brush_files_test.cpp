// Brush files through the real metadata tool on real files in a temporary folder.
#include "kiv/io/image_load.h"
#include "kiv/metadata/exiftool.h"
#include "support/event_wait.h"
#include "support/hostile_fixtures.h"
#include "support/message_box_recorder.h"
#include "support/std_stream_capture.h"
#include "window/main_window.h"
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

using image_w8 = keying_members::image_w8;

// Drives a real main window against brush files in a temporary folder and checks what saving and
// loading do to the mask layer, the settings record, the crop, the polygons and the thumbnails. A
// brush file sits beside its photo under the same base name; its pixels are the layer and its
// Description tag holds the record as hex text. Tests set engine and workflow state through
// photo_window, call a save or load, then read the file back with the small helpers, independently
// of the window. The order of path change, save and load matters, because the workflow remembers
// which file and text it last dealt with.
constexpr int W = 60;
constexpr int H = 40;

// Fills every byte with one value, so that checking a single pixel tells which layer a file or a
// window holds. The tests use 127 where they mean a neutral layer and other values to mark a
// particular source.
image_w8 layer_of(int w, int h, unsigned char value)
{
    image_w8 layer(w, h, false);
    std::memset(layer.data, value, static_cast<size_t>(layer.size));
    return layer;
}

// A window with a 60 x 40 photo at <dir>/<name>; the record reads the mask
// panel's own "Shrink Mask" and "Auto Optimize", off in a fresh window.
struct photo_window {
    explicit photo_window(const QString& path)
    {
        // The window's deferred start-up steps refresh and measure; they run
        // before the test sets up its photo.
        EXPECT_TRUE(kiv_test::wait_for([this] { return window.restore_finished; }));
        // The photo exists in memory alone; no image file is needed at the path. Both copies get
        // the same size, since the tests expect layers and crops to fit W x H.
        window.engine().photo = keying_members::image_photo(W, H, true);
        window.engine().set_working_photo(keying_members::image_photo(W, H, true));
        // The brush file and the thumbnail key are derived from this path without its suffix:
        // IMG_1.jpg leads to IMG_1.brush and to the key IMG_1.
        window.workflow().photo_path = path;
        window.engine().subject_box = QRect(0, 0, W, H);
        EXPECT_FALSE(shrink.isChecked() || window.auto_optimize_box->isChecked());
    }
    MainWindow window;
    // Must stay declared after window: members are initialised in declaration order, and this
    // reference is taken from the window's own check box.
    QAbstractButton& shrink{*window.shrink_mask_box};
};

// Gives an empty array when the file can't be opened, so two hashes of an absent file compare
// equal. The save table relies on this for its row where no file may appear.
QByteArray file_hash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// A missing tag and an empty one both come back as an empty string.
std::string description_of(const QString& path)
{
    const kiv::exif_tag_map tags = kiv::exiftool::read_tags(path, false, false);
    const auto d = tags.find("Description");
    return d == tags.end() ? std::string() : d->second.toStdString();
}

// Tells whether a file was replaced, even by identical content: the tests take a new inode number
// as proof of another write. Returns 0 when the file can't be examined, so existence has to be
// checked separately where it matters.
ino_t inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

image_w8 read_layer(const QString& path)
{
    image_w8 layer;
    layer.load(path, true, false, true);
    return layer;
}

class brush_files : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        d = dir.path();
    }
    QString file(const QString& name) const { return d + "/" + name; }
    // Writes a brush file with the given layer and record text.
    void write_brush(const QString& name, const image_w8& layer, const std::string& text)
    {
        // A failed ASSERT here leaves this helper but not the calling test, which then continues
        // without the file it wanted.
        ASSERT_TRUE(write_brush_file(file(name), layer, text).ok);
    }
    QTemporaryDir dir;
    QString d;
    // Belongs to the fixture, so it collects the messages of every window opened in a test, and
    // the counts add up across windows.
    message_box_recorder boxes;
};

} // namespace

// The first window lives in its own block and is gone before the file is examined. The second
// window therefore can get the layer, crop, polygon and check box from nothing but the brush file.
TEST_F(brush_files, save_writes_layer_and_record_and_load_restores_them)
{
    {
        photo_window p(file("IMG_1.jpg"));
        MainWindow& w = p.window;
        w.engine().brush_layer = layer_of(W, H, 127);
        // One pixel at row 5, column 7 (index 307) differs from the rest, which shows that the
        // layer keeps its layout and not just its overall value.
        w.engine().brush_layer.data[5 * W + 7] = 255;
        // The fractions show how the crop is rounded: the edges are cut to whole pixels, not the
        // width. Right is 4.7 + 40.5 = 45.2, stored as 45, and bottom is 3.2 + 30.9 = 34.1, stored
        // as 34. Cutting the width itself would give 40 instead of the 41 expected below.
        w.engine().crop_rect = {4.7, 3.2, 40.5, 30.9};
        w.engine().polygons = {{{{0.25f, 0.5f}, {0.75f, 0.5f}, {0.5f, 0.9f}}, false}};
        p.shrink.setChecked(true);
        w.workflow().brush_modified = true;
        ASSERT_TRUE(w.workflow().save_brush(false));
        EXPECT_TRUE(w.workflow().brush_modified) << "a save leaves the flag to the next load";
        // The composed thumbnail went into the strip's map under the photo's key.
        // (the subject is smaller than the 75 x 50 bound: not enlarged)
        ASSERT_TRUE(w.workflow().thumbnails.count(file("IMG_1")));
        EXPECT_EQ(w.workflow().thumbnails[file("IMG_1")].size(), QSize(W, H));
    }
    const QString brush = file("IMG_1.brush");
    const image_w8 stored = read_layer(brush);
    ASSERT_EQ(stored.width, W);
    ASSERT_EQ(stored.height, H);
    EXPECT_EQ(stored.data[5 * W + 7], 255);
    EXPECT_EQ(stored.data[0], 127);
    const std::string text = description_of(brush);
    EXPECT_EQ(text.substr(0, 4), "0142");
    // The text has two hex digits per byte, so this compares the last eight bytes of the record.
    EXPECT_EQ(text.substr(text.size() - 16), "0C03000000656E64");
    // Nothing but the brush file is left beside the photo.
    EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"IMG_1.brush"});

    photo_window p(file("IMG_1.jpg"));
    MainWindow& w = p.window;
    // Two adding polygons stand in the window before the load. Finding one non-adding polygon with
    // three points afterwards proves that the stored list replaces the old one instead of being
    // appended to it.
    w.engine().polygons = {{{{0.1f, 0.1f}}, true}, {{{0.2f, 0.2f}}, true}};
    w.workflow().load_brush(true, QString());
    EXPECT_FALSE(w.workflow().brush_modified);
    EXPECT_EQ(w.workflow().brush_path, brush);
    EXPECT_EQ(w.workflow().last_brush_path, brush);
    // The load remembers the path and the text it read. A later save compares against them to
    // decide whether the tag needs writing at all.
    EXPECT_EQ(w.workflow().last_brush_description, text);
    ASSERT_EQ(w.engine().brush_layer.width, W);
    EXPECT_EQ(w.engine().brush_layer.data[5 * W + 7], 255);
    EXPECT_TRUE(p.shrink.isChecked());
    EXPECT_TRUE(w.engine().crop_placed);
    EXPECT_EQ(w.engine().crop_rect.x, 4);
    EXPECT_EQ(w.engine().crop_rect.y, 3);
    EXPECT_EQ(w.engine().crop_rect.width, 41); // right 45 - left 4
    EXPECT_EQ(w.engine().crop_rect.height, 31); // bottom 34 - top 3
    ASSERT_EQ(w.engine().polygons.size(), 1u);
    EXPECT_FALSE(w.engine().polygons[0].add);
    EXPECT_EQ(w.engine().polygons[0].points.size(), 3u);
    ASSERT_TRUE(w.workflow().thumbnails.count(file("IMG_1")));
    EXPECT_FALSE(w.workflow().thumbnails[file("IMG_1")].isNull());
    EXPECT_TRUE(boxes.boxes.empty());
}

// Each row sets up the file, the modified flag and the suppression flag, saves once, and then
// checks which of the two parts, layer and tag, reached the file. Suppression wins over everything
// else, and a missing file causes both parts to be written even for an unmodified brush.
TEST_F(brush_files, save_conditions)
{
    const QString brush = file("a.brush");
    struct row {
        const char* what;
        bool file_present;
        bool modified;
        bool suppressed;
        // Whether the record already in the file equals what the window would write now. It has no
        // meaning for rows without a file.
        bool same_text_as_read;
        bool layer_written;
        bool tag_written;
    };
    const std::vector<row> rows = {
        {"modified: layer and tag", true, true, false, false, true, true},
        {"modified, same text: still both", true, true, false, true, true, true},
        {"unchanged, text as read: untouched", true, false, false, true, false, false},
        {"unchanged, new text: only the tag", true, false, false, false, false, true},
        {"no file yet: layer and tag", false, false, false, false, true, true},
        {"suppressed: nothing", true, true, true, false, false, false},
        {"suppressed without file: nothing", false, true, true, false, false, false},
    };
    for (const row& r : rows) {
        QFile::remove(brush);
        photo_window p(file("a.png"));
        MainWindow& w = p.window;
        // The window holds 200 and the file 90, so the stored value tells afterwards whether the
        // layer was rewritten or just the tag.
        w.engine().brush_layer = layer_of(W, H, 200);
        if (r.file_present) {
            // The file holds a layer of 90 and the record of the state below,
            // or of another one.
            const std::string text = hex_encode(w.workflow().make_brush_settings(true).serialize(false));
            brush_settings other;
            // One changed setting is enough to make the record's text differ from the window's.
            other.mask_shift_x = 5;
            const std::string other_text = hex_encode(make_brush_record(other).serialize(false));
            write_brush("a.brush", layer_of(W, H, 90), r.same_text_as_read ? text : other_text);
            // Sets by hand what a load would have remembered. A real load would also replace the
            // window's layer of 200 with the file's 90, and the two could no longer be told apart.
            w.workflow().last_brush_path = brush;
            w.workflow().last_brush_description = description_of(brush);
        }
        w.workflow().brush_modified = r.modified;
        w.workflow().brush_write_suppressed = r.suppressed;
        const QByteArray before = file_hash(brush);
        const std::string before_text = r.file_present ? description_of(brush) : std::string();
        // Emptied so that an entry found after the save must come from that save.
        w.workflow().thumbnails.clear();
        EXPECT_TRUE(w.workflow().save_brush(false)) << r.what;
        // The thumbnail is made whatever is written.
        EXPECT_TRUE(w.workflow().thumbnails.count(file("a"))) << r.what;
        // For rows that write nothing the whole file is compared by hash, tag included; where no
        // file existed, both hashes are empty.
        if (!r.layer_written && !r.tag_written) {
            EXPECT_EQ(file_hash(brush), before) << r.what;
            continue;
        }
        const image_w8 stored = read_layer(brush);
        ASSERT_EQ(stored.width, W) << r.what;
        EXPECT_EQ(stored.data[0], r.layer_written ? 200 : 90) << r.what;
        const std::string text = description_of(brush);
        EXPECT_EQ(text, hex_encode(w.workflow().make_brush_settings(true).serialize(false))) << r.what;
        // Rows that start with another record or with no file must end with a different text.
        // Without this check a comparison against the window's record could pass on a file that
        // already held it.
        if (!r.same_text_as_read) {
            EXPECT_NE(text, before_text) << r.what;
        }
        EXPECT_TRUE(extract_brush_record(text)) << r.what;
    }
}

// An unmarked brush without a layer produces no file, unlike the unmarked brush in
// save_conditions, which has a layer to store. Once marked, the photo's size decides the size of
// the neutral layer.
TEST_F(brush_files, a_photo_without_layer_gets_a_neutral_layer_of_its_size_when_marked)
{
    photo_window p(file("b.jpg"));
    MainWindow& w = p.window;
    ASSERT_TRUE(w.workflow().save_brush(false));
    EXPECT_FALSE(QFileInfo::exists(file("b.brush"))) << "nothing marked, nothing written";
    w.workflow().brush_modified = true;
    ASSERT_TRUE(w.workflow().save_brush(false));
    const image_w8 stored = read_layer(file("b.brush"));
    ASSERT_EQ(stored.width, W);
    ASSERT_EQ(stored.height, H);
    // The last pixel, index 2399, shows that the neutral value fills the layer to its end.
    EXPECT_EQ(stored.data[W * H - 1], 127);

    // A photo that could not be decoded keeps no brush file.
    photo_window broken(file("broken.jpg"));
    // An empty photo stands for a failed decode. The save still reports success, because having
    // nothing to store is not an error.
    broken.window.engine().set_working_photo(keying_members::image_photo());
    broken.window.workflow().brush_modified = true;
    EXPECT_TRUE(broken.window.workflow().save_brush(false));
    EXPECT_FALSE(QFileInfo::exists(file("broken.brush")));
}

// The sources are tried in the order own file, remote brush, fallback brush, previous layer,
// neutral layer. The three files hold 10, 20 and 30, so one pixel names the source that was used.
TEST_F(brush_files, load_order_own_remote_fallback_keep_neutral)
{
    write_brush("own.brush", layer_of(W, H, 10), hex_encode(make_brush_record(brush_settings()).serialize(false)));
    write_brush("remote.brush", layer_of(W, H, 20), "no record here");
    write_brush("fallback.brush", layer_of(W, H, 30), "");
    struct row {
        const char* what;
        QString photo;
        QString remote;
        QString fallback;
        bool untouched; // the tone curve as an untouched brush has it
        bool keep;
        int expected; // the layer's value; -1: the previous layer scaled
        QString expected_path;
    };
    const std::vector<row> rows = {
        {"own file first", "own.jpg", file("remote.brush"), file("fallback.brush"), true, true, 10, file("own.brush")},
        {"then the remote brush", "x.jpg", file("remote.brush"), file("fallback.brush"), true, true, 20,
         file("remote.brush")},
        {"then the fallback brush", "x.jpg", "", file("fallback.brush"), true, true, 30, file("fallback.brush")},
        {"fallback only for an untouched brush: keep", "x.jpg", "", file("fallback.brush"), false, true, -1, ""},
        {"fallback file missing: keep", "x.jpg", "", file("gone.brush"), true, true, -1, ""},
        {"nothing: neutral", "x.jpg", "", "", true, false, 127, ""},
    };
    for (const row& r : rows) {
        // The window of the previous row wrote x.jpg's brush file when it closed.
        QFile::remove(file("x.brush"));
        photo_window p(file(r.photo));
        MainWindow& w = p.window;
        kiv::black_white_point_optimizer& bw = *w.bw_point_widget;
        // Moving a tone value by hand makes the brush count as touched, which rules out the
        // fallback file in the row that expects the previous layer to be kept.
        if (!r.untouched)
            bw.set_value_black_manual(0.1f);
        w.workflow().remote_brush_path = r.remote;
        w.settings.setValue("settings_fallback_brush", r.fallback);
        w.settings.setValue("settings_keep_brush", r.keep);
        // 30 x 20 has to be scaled by two to reach 60 x 40. Being uniform, the layer keeps the
        // value 77 whatever way it is scaled.
        w.engine().brush_layer = layer_of(30, 20, 77); // the previous photo's, half the size
        w.engine().polygons = {{{{0.1f, 0.1f}}, true}};
        w.workflow().load_brush(true, QString());
        ASSERT_EQ(w.engine().brush_layer.width, W) << r.what;
        ASSERT_EQ(w.engine().brush_layer.height, H) << r.what;
        // Index 1203 is row 20, column 3, outside the area the unscaled 30 x 20 layer would cover.
        EXPECT_EQ(w.engine().brush_layer.data[W * H / 2 + 3], r.expected < 0 ? 77 : r.expected) << r.what;
        // Without any brush file leaving writes one (an absent own file is written anyway).
        EXPECT_EQ(w.workflow().brush_modified, r.expected_path.isEmpty()) << r.what;
        // Kept and neutral layers leave no remembered path, so the next save can tell that they
        // did not come from a file.
        EXPECT_EQ(w.workflow().last_brush_path, r.expected_path.isEmpty() ? QString() : r.expected_path) << r.what;
        // Without a record the polygons go; without any file they stay.
        EXPECT_EQ(w.engine().polygons.size(), r.expected_path.isEmpty() ? 1u : 0u) << r.what;
        EXPECT_FALSE(w.workflow().force_keep_brush);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// The key follows the brush that was read, "remote", not the photo x.jpg. Bytes that don't decode
// as an image still make an entry, with a null image in it.
TEST_F(brush_files, a_remote_brush_thumbnail_is_kept_under_the_remote_key)
{
    brush_settings s;
    s.thumbnail_png = "not an image";
    write_brush("remote.brush", layer_of(W, H, 20), hex_encode(make_brush_record(s).serialize(false)));
    photo_window p(file("x.jpg"));
    p.window.workflow().remote_brush_path = file("remote.brush");
    p.window.workflow().load_brush(true, QString());
    ASSERT_TRUE(p.window.workflow().thumbnails.count(file("remote")));
    EXPECT_TRUE(p.window.workflow().thumbnails[file("remote")].isNull());
}

TEST_F(brush_files, a_brush_file_of_another_size_is_refused_with_a_message)
{
    // Filled with 255 so that the 127 checked below can't have come from the refused file.
    write_brush("c.brush", layer_of(10, 10, 255), "");
    const QByteArray before = file_hash(file("c.brush"));
    photo_window p(file("c.jpg"));
    MainWindow& w = p.window;
    w.workflow().load_brush(true, QString());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains("10 × 10")) << boxes.boxes[0].text.toStdString();
    ASSERT_EQ(w.engine().brush_layer.width, W);
    ASSERT_EQ(w.engine().brush_layer.height, H);
    EXPECT_EQ(w.engine().brush_layer.data[0], 127);
    // Were the refusal to mark the brush as modified, the next save would put the neutral layer
    // over the user's 10 x 10 file.
    EXPECT_FALSE(w.workflow().brush_modified);
    // Leaving the photo keeps the user's file (only its record may be renewed).
    w.workflow().save_brush(false);
    EXPECT_EQ(read_layer(file("c.brush")).width, 10);
    (void)before;
}

// The record carries a crop, 49 wide, and a black value of 0.4. If any part of it were applied
// despite the damage, the crop width of 20 or the black value of 0 checked below would change.
TEST_F(brush_files, a_damaged_record_loads_as_no_record)
{
    brush_settings s;
    s.crop_left = 1;
    s.crop_right = 50;
    s.crop_top = 1;
    s.crop_bottom = 30;
    s.black = 0.4f;
    const std::string good = hex_encode(make_brush_record(s).serialize(false));
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"cut", good.substr(0, good.size() - 30) + "656E64"},
        {"length grown", std::string(good).replace(good.find("0C"), 10, "0C7F000000")},
    };
    for (const auto& r : rows) {
        // A file with a damaged record is not one to replace: it goes first.
        QFile::remove(file("e.brush"));
        write_brush("e.brush", layer_of(W, H, 127), r.second);
        photo_window p(file("e.jpg"));
        MainWindow& w = p.window;
        kiv::black_white_point_optimizer& bw = *w.bw_point_widget;
        w.engine().crop_rect = {2, 2, 20, 20};
        w.engine().crop_placed = true;
        w.engine().polygons = {{{{0.1f, 0.1f}}, true}};
        w.workflow().load_brush(true, QString());
        EXPECT_EQ(bw.value_black_manual, 0.0f) << r.first;
        EXPECT_EQ(w.engine().crop_rect.width, 20) << r.first;
        // The polygons are dropped while the crop stays, the same treatment as for a file with no
        // record at all.
        EXPECT_TRUE(w.engine().polygons.empty()) << r.first;
        EXPECT_FALSE(w.workflow().brush_modified) << r.first;
    }
}

TEST_F(brush_files, a_failed_write_is_reported_and_the_brush_stays_modified)
{
    photo_window p(file("f.jpg"));
    MainWindow& w = p.window;
    w.engine().brush_layer = layer_of(W, H, 255);
    // Starts unmarked, so the flag found set afterwards was set by the failed save itself; this
    // keeps the edits due for another attempt.
    w.workflow().brush_modified = false;
    EXPECT_FALSE(w.workflow().save_brush(false, d + "/no such folder/f.brush"));
    EXPECT_TRUE(w.workflow().brush_modified);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Brush not saved");
    // The first argument makes the save quiet: it still returns false, but the box count stays at
    // one.
    EXPECT_FALSE(w.workflow().save_brush(true, d + "/no such folder/f.brush"));
    EXPECT_EQ(boxes.boxes.size(), 1u) << "quiet: only logged";
}

TEST_F(brush_files, unsaved_edits_reach_the_file_when_another_photo_is_loaded_without_a_save)
{
    // As the companion's "LoadFiles" does: load the next photo without storing the brush first.
    photo_window p(file("g.jpg"));
    MainWindow& w = p.window;
    w.workflow().load_brush(true, QString()); // no brush file yet: neutral, marked
    w.engine().brush_layer.data[0] = 255;   // a stroke
    w.workflow().brush_modified = true;
    // The path already names h.jpg when the load runs, so the pending edits of g.jpg have to be
    // written to the file remembered for them and not to one derived from the current path.
    w.workflow().photo_path = file("h.jpg");
    w.workflow().load_brush(true, QString());
    const image_w8 stored = read_layer(file("g.brush"));
    ASSERT_EQ(stored.width, W);
    EXPECT_EQ(stored.data[0], 255);
    EXPECT_TRUE(extract_brush_record(description_of(file("g.brush"))));
    EXPECT_EQ(w.engine().brush_layer.data[0], 127) << "h.jpg starts neutral";

    // A photo only looked at (nothing changed since its load) gets no file that way.
    w.workflow().photo_path = file("i.jpg");
    w.workflow().load_brush(true, QString());
    EXPECT_FALSE(QFileInfo::exists(file("h.brush")));

    // Stepping stores the brush before the load: the load does not write it again.
    w.engine().brush_layer.data[1] = 0;
    w.workflow().brush_modified = true;
    ASSERT_TRUE(w.workflow().save_brush(false));
    // Taken after the save. A second write during the next load would give the file another inode,
    // even with identical content.
    const ino_t stored_once = inode(file("i.brush"));
    w.workflow().photo_path = file("j.jpg");
    w.workflow().load_brush(false, QString());
    EXPECT_EQ(inode(file("i.brush")), stored_once);
    EXPECT_EQ(read_layer(file("i.brush")).data[1], 0);
}

TEST_F(brush_files, settings_carried_to_a_photo_without_brush_file)
{
    photo_window p(file("j.jpg"));
    MainWindow& w = p.window;
    brush_settings s;
    s.crop_left = 6;
    s.crop_right = 30;
    s.crop_top = 4;
    s.crop_bottom = 20;
    s.polygon_json = polygons_to_json({{{{0.3f, 0.3f}}, true}});
    // Cleared in the window while the record below has it set, so the checked box at the end can
    // have come from the record alone.
    p.shrink.setChecked(false);
    s.shrink_mask = true;
    write_brush("j.brush", layer_of(W, H, 127), hex_encode(make_brush_record(s).serialize(false)));
    w.workflow().load_brush(false, QString());
    ASSERT_EQ(w.engine().polygons.size(), 1u);
    // The next photo is twice as large and has no brush file.
    w.engine().set_working_photo(keying_members::image_photo(2 * W, 2 * H, true));
    w.workflow().photo_path = file("k.jpg");
    w.workflow().load_brush(false, QString());
    EXPECT_TRUE(p.shrink.isChecked());
    EXPECT_EQ(w.engine().polygons.size(), 1u);
    EXPECT_EQ(w.engine().crop_rect.x, 12);
    EXPECT_EQ(w.engine().crop_rect.y, 8);
    EXPECT_EQ(w.engine().crop_rect.width, 48);
    EXPECT_EQ(w.engine().crop_rect.height, 32);
    EXPECT_EQ(w.engine().brush_layer.width, 2 * W);
    EXPECT_TRUE(w.workflow().brush_modified);
    // The settings are carried over but the file they came from is not, so k.jpg is not taken for
    // a photo whose brush was read from j.brush.
    EXPECT_TRUE(w.workflow().last_brush_path.isEmpty());
}

// The damaged brush files of tests/fixtures/damaged beside a photo of their
// size, opened in the window the constructor builds, as a person would.
TEST_F(brush_files, damaged_brush_files_load_as_safe_values_and_leave_the_window_working)
{
    struct row {
        const char* fixture;
        int w, h;
    };
    for (const row& r : {row{"brush_crop_overflow_nan_black.brush", 640, 480}, row{"brush_background_dev_zero.brush", 16, 16}}) {
        SCOPED_TRACE(r.fixture);
        QTemporaryDir folder;
        QImage grey(r.w, r.h, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        // The photo and the copied fixture share the base name x, which makes the fixture the
        // photo's own brush file.
        const QString photo = folder.filePath("x.png");
        ASSERT_TRUE(grey.save(photo, "PNG"));
        ASSERT_TRUE(QFile::copy(kiv_test::damaged_fixture_path(r.fixture), folder.filePath("x.brush")));
        // QFile::copy also copies the permissions, and a read-only fixture would make the
        // write-back at the end fail.
        QFile::setPermissions(folder.filePath("x.brush"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        message_box_recorder boxes(QMessageBox::Ok);
        MainWindow w;
        ASSERT_TRUE(kiv_test::wait_for([&] { return w.restore_finished; }));
        // Capturing starts after the window's start-up, so the text examined below belongs to the
        // loading of the photo.
        std_stream_capture streams;
        w.workflow().load_photo(photo, true, true, true);
        const QByteArray err = streams.take().err;
        ASSERT_EQ(w.engine().working_photo().width(), r.w);
        // Crop inside the photo, tone curve finite: the refresh runs on them.
        EXPECT_GE(w.engine().crop_rect.x, 0);
        EXPECT_GE(w.engine().crop_rect.y, 0);
        EXPECT_LE(w.engine().crop_rect.x + w.engine().crop_rect.width, r.w);
        EXPECT_LE(w.engine().crop_rect.y + w.engine().crop_rect.height, r.h);
        const kiv::black_white_point_optimizer& bw = *w.bw_point_widget;
        // The range matters as well as finiteness: a value such as 2 is finite but lies outside
        // the curve's 0 to 1.
        for (float v : {bw.value_black, bw.value_white, bw.value_black_manual, bw.value_white_manual, bw.value_midrange})
            EXPECT_TRUE(std::isfinite(v) && v >= 0 && v <= 1) << v;
        // Runs the whole image refresh on the loaded values; the test fails here if one of them
        // brings it down.
        w.engine().update_images();
        // A device named as background is never read.
        EXPECT_FALSE(w.engine().background);
        if (QByteArray(r.fixture).contains("dev_zero")) {
            EXPECT_TRUE(err.contains("Can't load /dev/zero. It is not a regular file")) << err.toStdString();
        }

        // Written back, the record holds what the window shows.
        w.workflow().brush_modified = true;
        ASSERT_TRUE(w.workflow().save_brush(true, QString()));
        const kiv::exif_tag_map tags = kiv::exiftool::read_tags(folder.filePath("x.brush"), false, false);
        const auto record = extract_brush_record(tags.at(QStringLiteral("Description")).toStdString());
        ASSERT_TRUE(record);
        for (float v : record->float_values)
            EXPECT_TRUE(std::isfinite(v));
        const brush_settings read = read_brush_record(*record);
        EXPECT_GE(read.crop_left, 0);
        EXPECT_LE(read.crop_right, r.w);
        EXPECT_GE(read.crop_top, 0);
        EXPECT_LE(read.crop_bottom, r.h);
    }
}

// Five files cover the cases: a thumbnail gives an image, an empty thumbnail field gives a null
// entry, and an upper-case suffix, a record without the field or a text too short for a record
// gives no entry.
TEST_F(brush_files, thumbnails_are_read_once_per_folder)
{
    QDir().mkpath(d + "/A");
    QDir().mkpath(d + "/B");
    QImage tiny(6, 4, QImage::Format_ARGB32);
    tiny.fill(Qt::red);
    brush_settings with;
    with.thumbnail_png = png_bytes(tiny);
    brush_settings empty_place;
    kiv::packet short_record = make_brush_record(with);
    // Leaves a single string, so the place that holds the thumbnail is missing altogether, unlike
    // empty_place, where it exists but is empty.
    short_record.string_values = {"end"};
    write_brush("A/one.brush", layer_of(4, 4, 127), hex_encode(make_brush_record(with).serialize(false)));
    write_brush("A/two.brush", layer_of(4, 4, 127), hex_encode(make_brush_record(empty_place).serialize(false)));
    write_brush("A/three.BRUSH", layer_of(4, 4, 127), hex_encode(make_brush_record(with).serialize(false)));
    write_brush("A/four.brush", layer_of(4, 4, 127), hex_encode(short_record.serialize(false)));
    write_brush("A/five.brush", layer_of(4, 4, 127), "0142");

    photo_window p(file("A/one.jpg"));
    MainWindow& w = p.window;
    w.workflow().load_thumbnails(file("A/one.jpg"));
    EXPECT_EQ(w.workflow().thumbnails[file("A/one")].size(), QSize(6, 4));
    // The count has to come first: operator[] on the map inserts a null image for an absent key,
    // which the next check would accept.
    ASSERT_TRUE(w.workflow().thumbnails.count(file("A/two")));
    EXPECT_TRUE(w.workflow().thumbnails[file("A/two")].isNull());
    EXPECT_FALSE(w.workflow().thumbnails.count(file("A/three")));
    EXPECT_FALSE(w.workflow().thumbnails.count(file("A/four")));
    EXPECT_FALSE(w.workflow().thumbnails.count(file("A/five")));

    // The same folder again costs nothing; a new brush file is not seen.
    write_brush("A/six.brush", layer_of(4, 4, 127), hex_encode(make_brush_record(with).serialize(false)));
    // Names another photo of the folder, which shows that the folder and not the photo decides
    // whether anything is read again.
    w.workflow().load_thumbnails(file("A/two.jpg"));
    EXPECT_FALSE(w.workflow().thumbnails.count(file("A/six")));
    // Via another folder and back, it is.
    w.workflow().load_thumbnails(file("B/x.jpg"));
    w.workflow().load_thumbnails(file("A/one.jpg"));
    EXPECT_TRUE(w.workflow().thumbnails.count(file("A/six")));
}

// A save that would write the same layer and text into the file this window
// has just written them to, untouched since, leaves it as it is; anything
// different, or the file changed meanwhile, writes it again.
TEST_F(brush_files, a_file_just_written_with_the_same_layer_and_text_is_not_written_again)
{
    photo_window p(file("a.png"));
    MainWindow& w = p.window;
    w.engine().brush_layer = layer_of(W, H, 200);
    // The flag stays set through all rows, since a save does not clear it. The skipped writes
    // therefore come from recognising the file's content, not from an unmodified brush.
    w.workflow().brush_modified = true;
    const QString brush = file("a.brush");
    ASSERT_TRUE(w.workflow().save_brush(false));
    // The rows build on each other with one window and one file. "Nothing changed again" checks
    // that the file rewritten by the row before it is recognised in its turn.
    const struct {
        const char* what;
        std::function<void()> change;
        bool written;
    } rows[] = {
        {"nothing changed", [] {}, false},
        {"a brush stroke", [&] { w.engine().brush_layer.data[3] = 10; }, true},
        {"nothing changed again", [] {}, false},
        {"another crop", [&] { w.engine().crop_rect = {2, 2, 30, 20}; }, true},
        {"the file replaced by another brush file",
         [&] {
             QFile::remove(brush);
             write_brush("a.brush", layer_of(W, H, 90), hex_encode(make_brush_record(brush_settings()).serialize(false)));
         },
         true},
    };
    for (const auto& r : rows) {
        r.change();
        // Read after the change, because the last row replaces the file itself and a number taken
        // earlier would differ even without a save.
        const ino_t before = inode(brush);
        ASSERT_TRUE(w.workflow().save_brush(false)) << r.what;
        EXPECT_EQ(inode(brush) != before, r.written) << r.what;
        // In the last row the replaced file held 90 here and the window holds 10 from the earlier
        // stroke, so the window's layer must have won.
        EXPECT_EQ(read_layer(brush).data[3], w.engine().brush_layer.data[3]) << r.what;
        EXPECT_EQ(description_of(brush), hex_encode(w.workflow().make_brush_settings(true).serialize(false))) << r.what;
    }
}

// The companion's "LoadFiles": the edits of the photo being left are written
// while the next file's size is awaited, or at once when the file is old
// enough to be taken without a wait; either way before any brush is read, so
// that naming the open photo reads its edits back.
TEST_F(brush_files, edits_reach_the_brush_file_before_the_next_load_reads_one)
{
    const auto write_photo = [&](const QString& name, bool old) {
        QImage picture(W, H, QImage::Format_RGB32);
        picture.fill(Qt::green);
        ASSERT_TRUE(picture.save(file(name), "JPEG"));
        if (old) {
            // Qt sets a file time through an open file, so the photo is opened again after it was
            // saved.
            QFile f(file(name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
    };
    const struct {
        const char* what;
        const char* next;
        bool old;
    } cases[] = {{"a fresh file", "fresh.jpg", false}, {"an old file", "old.jpg", true}, {"the open photo", "g.jpg", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has written this file. Left in place, it would supply the 255 that the
        // stroke is meant to bring.
        QFile::remove(file("g.brush"));
        write_photo("g.jpg", true);
        write_photo(c.next, c.old);
        photo_window p(file("g.jpg"));
        MainWindow& w = p.window;
        w.workflow().load_brush(true, QString()); // no brush file yet: neutral, marked
        w.engine().brush_layer.data[0] = 255;   // a stroke
        w.workflow().brush_modified = true;
        w.workflow().ipc_load_files({{"Photo", file(c.next)}});
        EXPECT_EQ(w.workflow().photo_path, file(c.next));
        const image_w8 stored = read_layer(file("g.brush"));
        ASSERT_EQ(stored.width, W);
        EXPECT_EQ(stored.data[0], 255);
        ASSERT_TRUE(w.engine().brush_layer.data);
        // The open photo reads its own stroke back, while the others have no brush file and start
        // at 127. The std::string makes this a comparison of text; two char pointers would be
        // compared by address.
        EXPECT_EQ(w.engine().brush_layer.data[0], c.next == std::string("g.jpg") ? 255 : 127);
    }
}
