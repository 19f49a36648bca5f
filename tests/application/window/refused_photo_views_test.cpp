// A file the program refuses (a 4-bit BMP, a PBM, a signed 16-bit TIFF) after
// a photo shown in the output view. The window names the refused file from
// then on, so no view may go on showing the previous photo's cut-out: not
// the main view, not the Navigator, not the external view turned to the
// customer, in the output view or after F4 and F5 again; and Save, which
// says there is nothing to save, says so over an empty view. On the window
// the constructor builds, the file opened with the photo panel's button or
// loaded by a companion over TCP; the refusal is told in the log and the
// notice strip, in no box. The same holds after "Reset all values", which
// names no photo.
#include "kiv/ipc/ipc_v2_server.h"
#include "support/event_wait.h"
#include "support/ipc_peer.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/odd_pictures.h"
#include "support/screenshot.h"
#include "support/widget_lookup.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/kiv_graphics_view_navigation.h"
#include "window/main_window.h"
#include "window/problem_notice.h"
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using kiv_test::wait_for;

namespace {

constexpr int photo_w = 120, photo_h = 80;
const QRect subject(40, 20, 40, 40);
// The previous photo's subject: no colour of an empty view is near it.
constexpr QRgb red = qRgb(200, 60, 50);
constexpr int composite_view = 3, output_view = 4;

// The refused kinds the issue names, written by the shared odd-picture table.
const char* const refused_kinds[] = {"four_bit.bmp", "bilevel.pbm", "signed_16_bit_grey.tif"};

QString write_photo(const QString& path)
{
    QImage photo(photo_w, photo_h, QImage::Format_RGB32);
    photo.fill(qRgb(0, 255, 0));
    for (int y = subject.top(); y <= subject.bottom(); ++y)
        for (int x = subject.left(); x <= subject.right(); ++x)
            photo.setPixel(x, y, red);
    EXPECT_TRUE(photo.save(path, "PNG")) << path.toStdString();
    return path;
}

QString write_refused(const QString& folder, const char* name)
{
    for (const kiv_test::odd_picture& p : kiv_test::odd_pictures())
        if (QString::fromLatin1(p.file_name) == QLatin1String(name)) {
            const QString path = folder + "/" + name;
            EXPECT_TRUE(p.write(path)) << name;
            return path;
        }
    ADD_FAILURE() << name << " is not in the odd-picture table";
    return QString();
}

// The pixels of a picture (of an area of it) near the previous photo's subject colour.
int red_pixels(const QImage& picture, QRect area = QRect())
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    area = area.isNull() ? argb.rect() : area.intersected(argb.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = argb.pixel(x, y);
            n += std::abs(qRed(c) - qRed(red)) <= 12 && std::abs(qGreen(c) - qGreen(red)) <= 12 &&
                 std::abs(qBlue(c) - qBlue(red)) <= 12;
        }
    return n;
}

class refused_photo_views : public ::testing::Test {
protected:
    message_box_recorder boxes{QMessageBox::Ok};
    QTemporaryDir root;
    QString x = write_photo(root.filePath("x.png"));
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<kiv_test::raw_peer> peer;
    qint32 next_id = 1;

    void SetUp() override
    {
        window = std::make_unique<MainWindow>();
        window->resize(1200, 800);
        window->show();
        ASSERT_TRUE(wait_for([&] { return window->restore_finished; }));
    }
    void TearDown() override
    {
        if (window) {
            delete window->external_view; // it has no parent
            window->external_view = nullptr;
        }
    }

    QString named() const { return window->photo_path_edit->text(); }

    // The photo panel's open button, the file chosen in its dialog.
    void open_with_the_button(const QString& path)
    {
        QAbstractButton* open = kiv_test::button_whose_tooltip_starts(*window, "Load a photo.");
        ASSERT_NE(open, nullptr);
        kiv_test::answer_modal<QFileDialog>([path](QFileDialog* d) {
            d->selectFile(path);
            static_cast<QDialog*>(d)->accept();
        });
        QTest::mouseClick(open, Qt::LeftButton);
    }

    bool connect_companion()
    {
        peer = std::make_unique<kiv_test::raw_peer>();
        window->workflow().register_ipc_commands(*window->remote_server);
        const QString name = kiv_test::start_server(*window->remote_server, kiv_test::endpoint::refused_photo);
        return !name.isEmpty() && kiv_test::connect_raw(*peer, *window->remote_server, name);
    }
    void companion_loads(const QString& path)
    {
        kiv_test::call_and_wait(*peer, next_id++, "LoadFiles", {{"Photo", path}});
    }

    // F4, F5 as a person presses them on the window, made active first (the
    // external view may have taken that).
    void press(Qt::Key key)
    {
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 120000));
        QTest::keyClick(window.get(), key);
    }

    QImage main_shot() const { return window->main_view->viewport()->grab().toImage(); }
    QImage navigation_shot() const { return window->navigation_view->viewport()->grab().toImage(); }
    QImage external_shot() const { return window->external_view->viewport()->grab().toImage(); }

    // The previous photo's subject in the main view, the Navigator and the external view.
    bool all_views_show_the_photo() const
    {
        return red_pixels(main_shot()) > 100 && red_pixels(navigation_shot()) > 10 && red_pixels(external_shot()) > 100;
    }
    ::testing::AssertionResult no_view_shows_the_photo() const
    {
        const int in_main = red_pixels(main_shot()), in_navigation = red_pixels(navigation_shot()),
                  in_external = red_pixels(external_shot());
        if (in_main == 0 && in_navigation == 0 && in_external == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixels of the previous photo: main view " << in_main
                                             << ", Navigator " << in_navigation << ", external view " << in_external;
    }

    // x opened with the button, shown in the output view (F5) here and in the external view.
    void show_x_in_the_output_view()
    {
        open_with_the_button(x);
        ASSERT_TRUE(wait_for([&] { return named() == x && window->engine().view_mode == composite_view; }, 60000));
        press(Qt::Key_F5);
        ASSERT_EQ(window->engine().view_mode, output_view);
        if (!window->external_view->isVisible()) {
            QAbstractButton* external = kiv_test::button_whose_tooltip_starts(*window, "Open the external view.");
            ASSERT_NE(external, nullptr);
            QTest::mouseClick(external, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window->external_view, 120000));
        }
        ASSERT_TRUE(wait_for([&] { return all_views_show_the_photo(); }))
            << red_pixels(main_shot()) << " " << red_pixels(navigation_shot()) << " " << red_pixels(external_shot());
    }

    // After the refused file: every view empty, in F5, in F4 and in F5 again;
    // Save finds nothing to save; the refusal is in the log, in no box.
    void expect_no_view_shows_the_previous_photo(const QString& refused, const log_capture& log)
    {
        EXPECT_EQ(named(), refused);
        EXPECT_EQ(window->view_mode_buttons->checkedId(), output_view);
        kiv_test::spin(50); // posted fits and repaints
        EXPECT_TRUE(no_view_shows_the_photo()) << "in the output view";
        // The screen as a person sees it: the window beside the external
        // view. The strip's thumbnail of the previous photo shows that photo,
        // as it should: the views are looked at.
        const QImage main = window->grab().toImage(), external = window->external_view->grab().toImage();
        QImage screen(main.width() + external.width(), std::max(main.height(), external.height()),
                      QImage::Format_ARGB32);
        screen.fill(Qt::darkGray);
        QPainter(&screen).drawImage(0, 0, main);
        QPainter(&screen).drawImage(main.width(), 0, external);
        const QImage saved = kiv_test::saved_screenshot(screen);
        for (QWidget* view : {static_cast<QWidget*>(window->main_view), static_cast<QWidget*>(window->navigation_view)})
            EXPECT_EQ(red_pixels(saved, QRect(view->mapTo(window.get(), QPoint(0, 0)), view->size())), 0);
        EXPECT_EQ(red_pixels(saved, QRect(main.width(), 0, external.width(), external.height())), 0);

        press(Qt::Key_F4);
        EXPECT_EQ(window->engine().view_mode, composite_view);
        EXPECT_TRUE(no_view_shows_the_photo()) << "in the composite view";
        press(Qt::Key_F5);
        EXPECT_EQ(window->engine().view_mode, output_view);
        kiv_test::spin(50);
        EXPECT_TRUE(no_view_shows_the_photo()) << "in the output view again";

        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
        EXPECT_FALSE(log.matching("'" + refused + "' cannot be decoded").isEmpty());
        EXPECT_EQ(window->notice->title().toStdString(), "Photo not loaded");
        EXPECT_TRUE(window->notice->text().contains(refused)) << window->notice->text().toStdString();
        QTest::mouseClick(window->save_button, Qt::LeftButton);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith("There's no output image which could be saved"))
            << boxes.boxes[0].text.toStdString();
        EXPECT_TRUE(no_view_shows_the_photo()) << "behind the box";
        boxes.boxes.clear();
    }
};

} // namespace

TEST_F(refused_photo_views, opened_with_the_photo_panels_button)
{
    for (const char* kind : refused_kinds) {
        SCOPED_TRACE(kind);
        const QString refused = write_refused(root.path(), kind);
        show_x_in_the_output_view();
        log_capture log;
        open_with_the_button(refused);
        ASSERT_TRUE(wait_for([&] { return named() == refused; }, 60000));
        expect_no_view_shows_the_previous_photo(refused, log);
    }
}

TEST_F(refused_photo_views, loaded_by_the_companion)
{
    ASSERT_TRUE(connect_companion());
    for (const char* kind : refused_kinds) {
        SCOPED_TRACE(kind);
        const QString refused = write_refused(root.path(), kind);
        show_x_in_the_output_view();
        log_capture log;
        companion_loads(refused);
        ASSERT_TRUE(wait_for([&] { return named() == refused; }, 60000));
        expect_no_view_shows_the_previous_photo(refused, log);
    }
}

// The desktop's open-file event is the person's own open too.
TEST_F(refused_photo_views, opened_from_the_desktop)
{
    for (const char* kind : refused_kinds) {
        SCOPED_TRACE(kind);
        const QString refused = write_refused(root.path(), kind);
        show_x_in_the_output_view();
        log_capture log;
        // Long after any other open: a photo, not its mask.
        window->file_open_timer.start -= std::chrono::seconds(100);
        QFileOpenEvent open(refused);
        QCoreApplication::sendEvent(window.get(), &open);
        ASSERT_TRUE(wait_for([&] { return named() == refused; }, 60000));
        expect_no_view_shows_the_previous_photo(refused, log);
    }
}

// A photo named on the command line is the person's own open too.
TEST_F(refused_photo_views, opened_from_the_command_line)
{
    for (const char* kind : refused_kinds) {
        SCOPED_TRACE(kind);
        const QString refused = write_refused(root.path(), kind);
        show_x_in_the_output_view();
        log_capture log;
        window->open_startup_files({QStringLiteral("moravel"), refused});
        ASSERT_TRUE(wait_for([&] { return named() == refused; }, 60000));
        expect_no_view_shows_the_previous_photo(refused, log);
    }
}

// "Reset all values" unloads the photo without a refresh; F5 afterwards must
// not bring the photo's output back either.
TEST_F(refused_photo_views, nor_after_reset_all_values)
{
    show_x_in_the_output_view();
    boxes.answer = QMessageBox::No; // keep the brush files
    QTest::mouseClick(window->reset_button, Qt::LeftButton);
    EXPECT_TRUE(named().isEmpty());
    press(Qt::Key_F5);
    EXPECT_EQ(window->engine().view_mode, output_view);
    kiv_test::spin(50);
    EXPECT_TRUE(no_view_shows_the_photo());
}
