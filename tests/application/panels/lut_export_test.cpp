#include "engine/lut_rgba_variable.h"
#include "panel_fixture.h"
#include "panels/lut_export.h"
#include "panels/mask_panel.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(lut_export, mask_values_follow_the_tone_curve)
{
    const tone_curve_points defaults;           // 0, 1, 0.5
    const tone_curve_points narrow{0.5f, 0.9f, 0.25f};
    const struct {
        int r, g, b, key;
        tone_curve_points points;
        int mask;
    } cases[] = {
        {0, 255, 0, 2, defaults, 0},       // pure green on a green key
        {128, 128, 128, 2, defaults, 255}, // grey
        {255, 0, 0, 1, defaults, 0},       // pure red on a red key
        {0, 0, 255, 3, defaults, 0},       // pure blue on a blue key
        {0, 0, 255, 7, defaults, 0},       // any other key is blue
        {0, 255, 0, 1, defaults, 255},     // green is no red
        // S = 100, E = 155, mid 127: the upper half of the curve.
        {100, 200, 100, 2, defaults, 127 * (155 - 127) / 128 + 128},
        // S = 200, E = 55: the lower half.
        {50, 250, 50, 2, defaults, 128 * 55 / 127},
        {0, 200, 0, 2, defaults, 128 * 55 / 127},
        // Narrow curve: b = 127, w = 229, m = int(102 * 0.25 + 127) = 152.
        {0, 200, 0, 2, narrow, 0},                               // E = 55 <= b
        {30, 200, 90, 2, narrow, 128 * (30 + 255 - 140 - 127) / 25}, // S = 140, E = 30 + 115
        {128, 128, 128, 2, narrow, 255},
        // Odd excess truncates toward zero: 2K - P - Q = 1 → S = 0.
        {0, 1, 1, 2, defaults, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lut_export_mask_value(c.r, c.g, c.b, c.key, c.points), c.mask)
            << c.r << "," << c.g << "," << c.b << " key " << c.key;
}

TEST(lut_export, start_folder_prefers_the_last_export_then_the_look_save_and_photo_folders)
{
    QSettings s;
    s.clear();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/";
    EXPECT_EQ(lut_export_start_path(s), pictures);
    const struct {
        const char* key;
        const char* value;
    } steps[] = {{"photo_path", "/photos"}, {"path_save", "/out"}, {"path_lut", "/looks/a.cube"},
                 {"path_lut_export", "/exports/b.kivlut"}};
    for (const auto& step : steps) {
        s.setValue(step.key, step.value);
        EXPECT_EQ(lut_export_start_path(s), step.value);
    }
}

// The export of the default key and points: alpha from the tone curve, the
// composite's colours, readable by the LUT reader; no photo loaded.
TEST(lut_export, exports_the_key_without_a_photo_and_reads_back)
{
    kiv_test::panel_window w(false);
    ASSERT_FALSE(w->engine().photo);
    QTemporaryDir dir;
    const QString path = dir.filePath("green screen.look.kivlut");
    ASSERT_TRUE(export_lut_to(w->engine(), path));
    EXPECT_FALSE(w->engine().photo);
    EXPECT_TRUE(w->engine().preview.isNull());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(json.value("name").toString(), "green screen.look");
    EXPECT_EQ(json.value("program_name").toString(), "Moravel");
    EXPECT_EQ(json.value("author_name").toString(), "");
    EXPECT_EQ(json.value("title").toString(), "LUT created with Norvath - Moravel");
    EXPECT_EQ(json.value("edge_length").toInt(), 256);
    EXPECT_TRUE(json.contains("values_full"));

    kiv::lut_rgba_variable table;
    table.load_kivlut(path);
    ASSERT_EQ(table.edge_length, 256);
    ASSERT_EQ(table.values_full.size(), kiv::lut_full_count);
    auto entry = [&](int r, int g, int b) { return table.values_full[(size_t(r) << 16) | (size_t(g) << 8) | size_t(b)]; };
    EXPECT_EQ(entry(0, 255, 0) >> 24, 0u);
    EXPECT_EQ(entry(128, 128, 128) >> 24, 255u);
    // Grey keeps its colour (no recovery, no desaturation, identity look).
    EXPECT_EQ(entry(128, 128, 128) & 0xFFFFFFu, 0x808080u);
    EXPECT_EQ(entry(12, 34, 56) & 0xFFFFFFu, 0x0C2238u);
    EXPECT_EQ(entry(0, 200, 0) >> 24, static_cast<uint32_t>(128 * 55 / 127));
}

// Through the button and the file dialog: the chosen file is written, the
// next export starts there, and the look the window reopens is not changed.
TEST(lut_export, button_asks_for_the_file_and_keeps_the_look_path)
{
    kiv_test::panel_window w(false);
    kiv_test::load_photo(*w, kiv_test::subject_photo(30, 20, QRect(10, 5, 10, 10)));
    w->settings.setValue("path_lut", "/looks/warm.cube");
    QTemporaryDir dir;
    const QString path = dir.filePath("export.kivlut");

    kiv_test::answer_modal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    w->export_lut_button->click();
    EXPECT_FALSE(w->settings.contains("path_lut_export"));

    kiv_test::answer_modal<QFileDialog>([path](QFileDialog* d) {
        d->selectFile(path);
        static_cast<QDialog*>(d)->accept();
    });
    w->export_lut_button->click();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(w->settings.value("path_lut").toString(), "/looks/warm.cube");
    EXPECT_EQ(w->settings.value("path_lut_export").toString(), path);
    EXPECT_EQ(lut_export_start_path(w->settings), path);
    // The photo and its preview are as they were.
    EXPECT_EQ(w->engine().working_photo().width(), 30);
}

TEST(lut_export, unwritable_target_says_so)
{
    kiv_test::panel_window w(false);
    message_box_recorder boxes;
    const QString path = "/nonexistent-folder/x.kivlut";
    kiv_test::answer_modal<QFileDialog>([path](QFileDialog* d) {
        d->selectFile(path);
        static_cast<QDialog*>(d)->accept();
    });
    export_lut(*w.window, w->settings, w->engine());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_FALSE(QFileInfo::exists(path));
}
