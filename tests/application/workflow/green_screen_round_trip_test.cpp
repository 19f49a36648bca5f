// The whole way a photographer goes, on the built window with all its panels:
// a green-screen photo file is opened, the green key button clicked, the
// options left as they come, the output folder chosen with the save panel's
// folder button and the picture saved; the PNG on disk is then decoded by
// another decoder and its alpha checked.
#include "support/event_wait.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/png_inspect.h"
#include "window/main_window.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int photo_w = 96, photo_h = 64;
const QRect subject(32, 20, 32, 24);

// A photo as a camera or converter writes it: no alpha, a grey subject on a
// pure green backdrop.
QString write_green_screen_photo(const QString& path)
{
    QImage photo(photo_w, photo_h, QImage::Format_RGB32);
    photo.fill(qRgb(0, 255, 0));
    for (int y = subject.top(); y <= subject.bottom(); ++y)
        for (int x = subject.left(); x <= subject.right(); ++x)
            photo.setPixel(x, y, qRgb(128, 128, 128));
    EXPECT_TRUE(photo.save(path, "PNG")) << path.toStdString();
    return path;
}

// The save panel's folder button (it has no member of its own).
QAbstractButton* output_folder_button(MainWindow& window)
{
    for (auto* button : window.findChildren<QAbstractButton*>())
        if (button->toolTip().startsWith("Select image output directory"))
            return button;
    return nullptr;
}

// Answers the next folder dialog with Choose when it would answer `folder`
// (else Cancel, so that a dialog refusing a wrong answer cannot block the test).
void choose_folder_when_shown(const QString& folder, bool* asked = nullptr, bool go_there = false)
{
    kiv_test::answer_modal<QFileDialog>([folder, asked, go_there](QFileDialog* d) {
        if (asked)
            *asked = true;
        if (go_there)
            d->setDirectory(folder);
        const QStringList answer = d->selectedFiles();
        EXPECT_EQ(answer.join('|').toStdString(), folder.toStdString());
        if (answer == QStringList{folder})
            static_cast<QDialog*>(d)->accept();
        else
            d->reject();
    });
}

std::string file_names(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return names.join(' ').toStdString();
}

void screenshot(QWidget& window, const QString& name)
{
    QDir().mkpath("screenshots");
    window.grab().save("screenshots/" + name + ".png");
}

} // namespace

TEST(green_screen_round_trip, open_key_green_save_png_gives_a_transparent_backdrop)
{
    QSettings().clear(); // the options as they come
    message_box_recorder boxes(QMessageBox::Ok);
    QTemporaryDir root;
    const QString shoot = root.path() + "/shoot", out = root.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(shoot));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString photo = write_green_screen_photo(shoot + "/IMG_0042.png");

    auto window = std::make_unique<MainWindow>();
    window->show();

    // Open the photo as the window opens any file.
    window->workflow().load_photo(photo, true, true, true);
    ASSERT_TRUE(kiv_test::wait_for([&] { return window->engine().key_mask.width == photo_w; }, 30000));
    ASSERT_EQ(window->workflow().photo_path, photo);

    // Key on green.
    ASSERT_NE(window->key_colour_group, nullptr);
    QAbstractButton* green = window->key_colour_group->button(0);
    ASSERT_NE(green, nullptr);
    green->click();
    EXPECT_TRUE(green->isChecked());
    EXPECT_EQ(window->engine().key_color, 2);

    // Choose the output folder with the save panel's button: go into the
    // folder and press Choose without typing a name. What the dialog would
    // answer is checked first: a wrong answer (a proposed file name, say) is
    // refused by the dialog with a box of its own, which would block here.
    QAbstractButton* folder = output_folder_button(*window);
    ASSERT_NE(folder, nullptr);
    choose_folder_when_shown(out, nullptr, true);
    folder->click();
    ASSERT_TRUE(kiv_test::wait_for([&] { return window->workflow().save_folder == out + "/"; }, 30000))
        << window->workflow().save_folder.toStdString();
    ASSERT_NE(window->output_name_edit, nullptr);
    EXPECT_EQ(window->output_name_edit->text(), out + "/IMG_0042_mv");

    // The dialog opens in the folder it remembers, and Choose takes it as it is.
    bool asked = false;
    choose_folder_when_shown(out, &asked);
    folder->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(window->workflow().save_folder, out + "/");

    // A first start saves at the subject's size; the checks below look at the whole photo.
    ASSERT_NE(window->keep_original_size_radio, nullptr);
    window->keep_original_size_radio->click();
    window->workflow().slot_save_single();
    const QString saved = out + "/IMG_0042_mv_transparent_background.png";
    ASSERT_TRUE(
        kiv_test::wait_for([&] { return QFileInfo::exists(saved) && !window->workflow().is_busy_saving; }, 30000))
        << file_names(out);
    EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text.toStdString());
    EXPECT_EQ(file_names(out), "IMG_0042_mv_transparent_background.png");
    screenshot(*window, "green_screen_round_trip.open_key_green_save_png_gives_a_transparent_backdrop");

    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const kiv_test::png_contents png = kiv_test::inspect_png(bytes.constData(), static_cast<size_t>(bytes.size()));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, static_cast<uint32_t>(photo_w));
    ASSERT_EQ(png.height, static_cast<uint32_t>(photo_h));
    const auto pixel = [&](int x, int y) {
        return &png.rgba[(static_cast<size_t>(y) * photo_w + static_cast<size_t>(x)) * 4];
    };
    // Every pixel, but for a band along the subject's edge, where the output
    // is smoothed.
    int wrong = 0;
    for (int y = 0; y < photo_h; ++y)
        for (int x = 0; x < photo_w; ++x) {
            const int alpha = pixel(x, y)[3];
            if (subject.adjusted(3, 3, -3, -3).contains(x, y)) {
                if (alpha != 255 && wrong++ < 5)
                    ADD_FAILURE() << "subject pixel " << x << "," << y << " has alpha " << alpha;
            } else if (!subject.adjusted(-3, -3, 3, 3).contains(x, y)) {
                if (alpha != 0 && wrong++ < 5)
                    ADD_FAILURE() << "backdrop pixel " << x << "," << y << " has alpha " << alpha;
            }
        }
    EXPECT_EQ(wrong, 0);
    // The subject keeps its grey.
    const uint8_t* centre = pixel(subject.center().x(), subject.center().y());
    EXPECT_NEAR(centre[0], 128, 3);
    EXPECT_NEAR(centre[1], 128, 3);
    EXPECT_NEAR(centre[2], 128, 3);
}
