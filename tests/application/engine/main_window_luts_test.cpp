// The window's colour-table members: a look loaded through the LUT path field,
// the ICC table from the photo's transform and the identity reset.
#include "engine/lut_icc.h"
#include "lut_test_support.h"
#include "support/message_box_recorder.h"
#include "window/main_window.h"
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string flat_cube(const char* grey)
{
    std::string text = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        text += std::string(grey) + " " + grey + " " + grey + "\n";
    return text;
}

TEST(main_window_luts, a_look_loads_through_the_path_field_and_a_damaged_one_keeps_it)
{
    QTemporaryDir dir;
    message_box_recorder boxes(QMessageBox::Ok);
    MainWindow window;
    QLineEdit& field = *window.lut_path_edit; // the photo panel's look path
    EXPECT_EQ(window.lut_full[0x123456], 0xFF123456u); // the identity look

    const QString good = dir.filePath("grey.cube");
    write_text_file(good, flat_cube("0.5"));
    window.load_lut(good);
    EXPECT_EQ(field.text(), good);
    EXPECT_EQ(window.lut_full[0x123456], 0xFF808080u);

    const QString bad = dir.filePath("bad.kivlut");
    write_text_file(bad, "[]");
    window.load_lut(bad);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_EQ(boxes.boxes[0].text, "ERROR while loading KIVLUT: The file is not a lookup table.");
    EXPECT_EQ(field.text(), good);
    EXPECT_EQ(window.lut_full[0x123456], 0xFF808080u);
}

TEST(main_window_luts, the_icc_table_follows_the_photo_and_resets_to_the_identity)
{
    MainWindow window;
    uint32_t* words = reinterpret_cast<uint32_t*>(window.icc_lut.data);
    words[0x00FF00] = 0;
    window.update_icc_lut(); // no photo, no transform: the identity
    EXPECT_EQ(words[0x00FF00], 0xFF00FF00u);

    kiv::icc_lut_image copy(4096, 4096, false);
    MainWindow::neutral_icc_lut(copy);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(copy.data)[0xABCDEF], 0xFFABCDEFu);
}

} // namespace
