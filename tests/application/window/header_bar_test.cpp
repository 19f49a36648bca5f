// The header bar's view modes, the reset with its brush-file question, the
// keyboard shortcuts (each clicks its button; a focused field keeps the keys
// it takes), the zoom steps and the shift steps of the modifier keys.
#include "kiv/ui/language.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/dial.h"
#include "kiv/widgets/fader.h"
#include "support/event_wait.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/screenshot.h"
#include "support/widget_lookup.h"
#include "window/kiv_graphics_view.h"
#include "window/about_changelog.h"
#include "window/main_window.h"
#include "window/window_shortcuts.h"
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace {

struct window_fixture : ::testing::Test {
    MainWindow window;

    void show_active()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 120000));
    }

    void write_file(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
        f.write(bytes);
    }
};

const QByteArray png_start("\x89PNG\r\n\x1a\nrest", 12);

} // namespace

TEST_F(window_fixture, ViewModeButtonsAreExclusiveAndFollowTheMode)
{
    ASSERT_NE(window.view_mode_buttons, nullptr);
    EXPECT_TRUE(window.view_mode_buttons->exclusive());
    ASSERT_EQ(window.view_mode_buttons->buttons().size(), 5);
    EXPECT_TRUE(window.view_mode_buttons->button(0)->isChecked());
    EXPECT_EQ(window.engine().view_mode, 0);
    for (int mode : {3, 1, 4, 2, 0}) {
        window.view_mode_buttons->button(mode)->click();
        EXPECT_EQ(window.engine().view_mode, mode);
        EXPECT_EQ(window.view_mode_buttons->checkedId(), mode);
    }
    // The hook alone checks the button of a mode set elsewhere.
    window.engine().view_mode = 3;
    window.on_view_mode_changed(3);
    EXPECT_EQ(window.view_mode_buttons->checkedId(), 3);
    window.on_view_mode_changed(9); // no button with that id: nothing changes
    EXPECT_EQ(window.view_mode_buttons->checkedId(), 3);
    // The output button shows the composite button's picture.
    EXPECT_EQ(window.view_mode_buttons->button(4)->toolTip(), QStringLiteral("Switch to the output view"));
}

TEST_F(window_fixture, ZoomSurvivesSwitchesWithinOnePixelSpace)
{
    window.engine().set_working_photo(MainWindow::image_photo(40, 30, true));
    window.engine().preview = MainWindow::image_qt(40, 30, true);
    window.resize(1200, 800);
    window.zoom(250.0f);
    ASSERT_NEAR(window.main_view->transform().m11(), 2.5, 1e-6);
    for (int mode : {1, 3, 0}) {
        window.view_mode_buttons->button(mode)->click();
        EXPECT_NEAR(window.main_view->transform().m11(), 2.5, 1e-6) << mode;
    }
}

TEST(ZoomSteps, TheZoomListIsSteppedFromTheCurrentScale)
{
    const std::vector<float> list = {1, 2, 5, 10, 25, 50, 100, 150, 200, 500, 1000};
    struct row {
        float scale;
        bool in;
        float expected; // 0: nothing happens
    };
    const row rows[] = {
        {100, true, 150},   {100, false, 50},  {1, false, 1},       {1000, true, 0},
        {1200, false, 0},   {99.95f, true, 150}, {99.95f, false, 50}, {0.5f, true, 1},
        {0.5f, false, 1},   {149.8f, true, 150}, {150, true, 200},
    };
    for (const row& r : rows)
        EXPECT_FLOAT_EQ(zoom_step_target(r.scale, list, r.in), r.expected)
            << r.scale << (r.in ? " in" : " out");
    EXPECT_EQ(zoom_step_target(100, {}, true), 0.0f);
}

TEST_F(window_fixture, ShiftStepsFollowTheHeldModifiers)
{
    show_active();
    struct row {
        Qt::KeyboardModifiers held;
        int expected;
    };
    const row rows[] = {
        {Qt::NoModifier, 1},
        {Qt::ShiftModifier, 10},
        {Qt::ControlModifier, 100},
        {Qt::AltModifier, 500},
        {Qt::AltModifier | Qt::ShiftModifier, 500},
        {Qt::ControlModifier | Qt::ShiftModifier, 100},
    };
    for (const row& r : rows) {
        // A key press carries the modifiers the application then reports.
        QTest::keyPress(&window, Qt::Key_F12, r.held);
        EXPECT_EQ(shift_value(), r.expected) << int(r.held);
        QTest::keyRelease(&window, Qt::Key_F12, r.held);
    }
}

TEST_F(window_fixture, EachShortcutClicksItsButton)
{
    // The help button's page goes to this opener, not to a browser.
    const auto opener = kiv::help_url_opener;
    int help_pages = 0;
    kiv::help_url_opener = [&](const QUrl&) { return ++help_pages > 0; };
    show_active();

    struct row {
        QKeySequence key;
        QAbstractButton* button;
    };
    const std::vector<row> rows = {
        {QKeySequence(Qt::Key_F2), window.view_mode_buttons->button(1)},
        {QKeySequence(Qt::Key_F3), window.view_mode_buttons->button(2)},
        {QKeySequence(Qt::Key_F4), window.view_mode_buttons->button(3)},
        {QKeySequence(Qt::Key_F5), window.view_mode_buttons->button(4)},
        {QKeySequence(Qt::Key_F1), window.view_mode_buttons->button(0)},
        {QKeySequence(QKeySequence::Copy), window.copy_markings_button},
        {QKeySequence(QKeySequence::Paste), window.paste_markings_button},
        {QKeySequence(Qt::Key_1), window.tool_group->button(0)},
        {QKeySequence(Qt::Key_2), window.tool_group->button(1)},
        {QKeySequence(Qt::Key_3), window.tool_group->button(2)},
        {QKeySequence(Qt::Key_4), window.tool_group->button(3)},
        {QKeySequence(Qt::Key_5), window.tool_group->button(4)},
        {QKeySequence(Qt::Key_B), window.highlight_markings_button},
        {QKeySequence(Qt::Key_E), window.highlight_alpha_button},
        {QKeySequence(Qt::Key_H), window.help_button},
        {QKeySequence(Qt::CTRL + Qt::Key_Left), window.previous_photo_button},
        {QKeySequence(Qt::CTRL + Qt::Key_Right), window.next_photo_button},
        {QKeySequence(Qt::CTRL + Qt::Key_0), window.navigation_fit_button},
        {QKeySequence(Qt::CTRL + Qt::ALT + Qt::Key_0), window.one_to_one_button},
    };
    for (const row& r : rows) {
        ASSERT_NE(r.button, nullptr) << qPrintable(r.key.toString());
        QSignalSpy clicked(r.button, &QAbstractButton::clicked);
        QTest::keySequence(&window, r.key);
        EXPECT_EQ(clicked.count(), 1) << qPrintable(r.key.toString());
    }
    // A checkable tool toggles with its key, as with the mouse.
    QAbstractButton* opaque = window.tool_group->button(1);
    const bool before = opaque->isChecked();
    QTest::keyClick(&window, Qt::Key_2);
    EXPECT_NE(opaque->isChecked(), before);
    EXPECT_EQ(help_pages, 1);
    kiv::help_url_opener = opener;
}

TEST_F(window_fixture, EscapeLeavesEveryToolAndThePolygon)
{
    window.tool_group->button(0)->click();
    ASSERT_TRUE(window.tool_group->button(0)->isChecked());
    window.current_polygon = 0;
    window.selected_node = 1;
    show_active();
    QTest::keyClick(&window, Qt::Key_Escape);
    for (QAbstractButton* tool : window.tool_group->buttons())
        EXPECT_FALSE(tool->isChecked());
    EXPECT_EQ(window.current_polygon, -1);
    EXPECT_EQ(window.selected_node, -1);
}

// Return or the keypad's Enter typed into a panel's field is the field's:
// the polygon being drawn stays open and the next click adds its third
// point. With the focus elsewhere either key still ends the polygon.
TEST_F(window_fixture, ReturnInAPanelFieldLeavesThePolygonOpen)
{
    window.engine().set_working_photo(MainWindow::image_photo(120, 100, true));
    window.engine().preview = MainWindow::image_qt(120, 100, true);
    window.resize(1200, 800);
    show_active();
    window.fit(false);
    const auto click_view = [this](QPointF scene) {
        const QPoint at = window.main_view->mapFromScene(scene);
        QWidget* viewport = window.main_view->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    };
    const auto points = [this] {
        return window.current_polygon < 0 ? size_t(0)
                                           : window.engine().polygons[size_t(window.current_polygon)].points.size();
    };
    const auto shows = [](QLineEdit* field, QString text) { return [=] { return field->text() == text; }; };
    struct row {
        const char* what;
        QLineEdit* field;
        const char* typed;
        std::function<bool()> took; // the field's number is in use
    };
    const row rows[] = {
        {"brush smoothness", window.brush_smoothness_edit, "7", shows(window.brush_smoothness_edit, "7")},
        {"mask blur", window.mask_blur_edit, "3", shows(window.mask_blur_edit, "3")},
        {"dust removal", window.remove_dust_edit, "2", shows(window.remove_dust_edit, "2")},
        {"shadow offset", window.shadow_offset_edit, "40", shows(window.shadow_offset_edit, "40")},
        {"output width", window.size_x_edit, "640", shows(window.size_x_edit, "640")},
        // Its Return hands the number to the dial.
        {"rotation field", window.rotation_edit, "12", [this] { return window.rotation_dial->value() == 12000; }},
    };
    struct key {
        const char* what;
        Qt::Key code;
        Qt::KeyboardModifiers modifiers;
    };
    const key keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const key& k : keys) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + ", " + k.what);
            ASSERT_NE(r.field, nullptr);
            ASSERT_TRUE(r.field->isVisible() && r.field->isEnabled());
            window.engine().polygons.clear();
            window.current_polygon = -1;
            window.selected_node = -1;
            if (!window.tool_group->button(3)->isChecked())
                window.tool_group->button(3)->click();
            click_view({20, 20});
            click_view({100, 20});
            ASSERT_EQ(points(), 2u);

            r.field->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(kiv_test::wait_for([&] { return r.field->hasFocus(); }));
            r.field->selectAll();
            QSignalSpy returned(r.field, &QLineEdit::returnPressed);
            QTest::keyClicks(r.field, r.typed);
            QTest::keyClick(r.field, k.code, k.modifiers);
            EXPECT_EQ(returned.count(), 1); // the field saw its key
            EXPECT_TRUE(r.took());
            EXPECT_EQ(window.current_polygon, 0);
            ASSERT_EQ(points(), 2u);

            click_view({100, 80});
            EXPECT_EQ(window.engine().polygons.size(), 1u);
            EXPECT_EQ(points(), 3u);
        }
    }

    // Fields of the other kinds in a panel take their key the same way.
    QWidget* panel = window.brush_smoothness_edit->parentWidget();
    auto* spin = new QSpinBox(panel);
    auto* combo = new QComboBox(panel);
    combo->setEditable(true);
    QSignalSpy spin_done(spin, &QAbstractSpinBox::editingFinished);
    const auto type_number = [&](QWidget* field, const key& k, const char* number) {
        field->show();
        field->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(kiv_test::wait_for([&] { return field->hasFocus(); }));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, number);
        QTest::keyClick(field, k.code, k.modifiers);
        EXPECT_EQ(window.current_polygon, 0) << field->metaObject()->className() << ", " << k.what;
    };
    type_number(spin, keys[0], "5");
    EXPECT_EQ(spin->value(), 5);
    EXPECT_EQ(spin_done.count(), 1); // on its key, not on leaving the field
    type_number(spin, keys[1], "6");
    EXPECT_EQ(spin->value(), 6);
    EXPECT_EQ(spin_done.count(), 2);
    type_number(combo, keys[0], "5");
    type_number(combo, keys[1], "6");
    EXPECT_EQ(combo->count(), 2); // the typed entries went into the list
    delete spin;
    delete combo;

    // The view has the focus: either key ends the polygon.
    for (const key& k : keys) {
        SCOPED_TRACE(k.what);
        window.current_polygon = 0;
        window.main_view->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(kiv_test::wait_for([&] { return window.main_view->hasFocus(); }));
        QTest::keyClick(window.main_view, k.code, k.modifiers);
        EXPECT_EQ(window.current_polygon, -1);
    }
}

TEST_F(window_fixture, DeletingNodesOfThePolygon)
{
    window.engine().polygons = {polygon_item{{{0.1f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.5f}}, true}};
    // Last node: the selection moves to the new last; a middle node: it stays.
    window.current_polygon = 0;
    window.selected_node = 2;
    delete_selected_node(window);
    EXPECT_EQ(window.engine().polygons[0].points.size(), 2u);
    EXPECT_EQ(window.selected_node, 1);
    window.selected_node = 0;
    delete_selected_node(window);
    EXPECT_EQ(window.engine().polygons[0].points.size(), 1u);
    EXPECT_EQ(window.selected_node, 0);
    // The only node: no polygon stays selected, the empty one stays in the list.
    delete_selected_node(window);
    EXPECT_TRUE(window.engine().polygons[0].points.empty());
    EXPECT_EQ(window.selected_node, -1);
    EXPECT_EQ(window.current_polygon, -1);
    EXPECT_EQ(window.engine().polygons.size(), 1u);
    // Nothing selected: nothing happens.
    delete_selected_node(window);
    EXPECT_EQ(window.engine().polygons.size(), 1u);
}

TEST_F(window_fixture, ResetRemovesOnlyTheFoldersBrushFiles)
{
    struct row {
        QMessageBox::StandardButton answer;
        bool brush_files_removed;
    };
    for (const row& r : {row{QMessageBox::No, false}, row{QMessageBox::Yes, true}}) {
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString folder = dir.path() + QLatin1Char('/');
        write_file(folder + "a.brush", png_start);
        write_file(folder + "b.brush", png_start);
        write_file(folder + ".hidden.brush", png_start);
        write_file(folder + "photo.jpg", "jpeg");
        write_file(folder + "notes.brush", "not a picture"); // not written by the application
        QDir(folder).mkdir("folder.brush");
        write_file(outside.path() + "/target.brush", png_start);
        QFile::link(outside.path() + "/target.brush", folder + "link.brush");

        window.workflow().photo_folder = folder;
        window.engine().set_working_photo(MainWindow::image_photo(40, 30, true));
        window.engine().view_mode = 3;
        message_box_recorder boxes(r.answer);
        window.reset_all_values();

        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Delete all brush files?"));
        EXPECT_TRUE(boxes.boxes[0].text.contains(folder));
        EXPECT_EQ(boxes.boxes[0].default_button, QMessageBox::No);
        EXPECT_EQ(QFileInfo::exists(folder + "a.brush"), !r.brush_files_removed);
        EXPECT_EQ(QFileInfo::exists(folder + "b.brush"), !r.brush_files_removed);
        for (const char* kept : {".hidden.brush", "photo.jpg", "notes.brush", "folder.brush"})
            EXPECT_TRUE(QFileInfo::exists(folder + kept)) << kept;
        EXPECT_TRUE(QFileInfo(folder + "link.brush").isSymLink());
        EXPECT_TRUE(QFileInfo::exists(outside.path() + "/target.brush"));
        // The photo is unloaded and the window is back in the photo view.
        EXPECT_EQ(window.engine().working_photo().width(), 0);
        EXPECT_EQ(window.engine().view_mode, 0);
        EXPECT_EQ(window.view_mode_buttons->checkedId(), 0);
    }
}

TEST_F(window_fixture, ResetWithoutAFolderAsksNothing)
{
    window.workflow().photo_folder.clear();
    message_box_recorder boxes(QMessageBox::Yes);
    window.reset_all_values();
    EXPECT_TRUE(boxes.boxes.empty());
}

// The about window is made once, in the language of the translations installed
// then: English here, so its captions read "Website:" and not the source's German.
TEST_F(window_fixture, AboutAndChangelogAreMadeOnce)
{
    ASSERT_TRUE(kiv::install_translators("en"));
    window.about_button->click();
    QWidget* about = about_dialog();
    ASSERT_NE(about, nullptr);
    window.about_button->click();
    EXPECT_EQ(about_dialog(), about);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about, 120000));
    QStringList captions;
    for (QLabel* label : about->findChildren<QLabel*>())
        captions << label->text();
    EXPECT_TRUE(captions.contains("Website:")) << captions.join('|').toStdString();
    EXPECT_FALSE(captions.contains("Webseite:"));
    const QImage shot = about->grab().toImage();
    QDir().mkpath("screenshots");
    EXPECT_TRUE(shot.save("screenshots/window_fixture.AboutAndChangelogAreMadeOnce.png"));
    // The dark body under the logo band.
    EXPECT_EQ(shot.pixel(5, shot.height() - 5), qRgb(47, 47, 47));

    show_changelog();
    QWidget* changelog = changelog_view();
    ASSERT_NE(changelog, nullptr);
    EXPECT_EQ(changelog->size(), QSize(700, 700));
    EXPECT_FALSE(changelog->testAttribute(Qt::WA_QuitOnClose));
    about->hide();
    changelog->hide();
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

namespace {

constexpr QRgb subject_red = qRgb(200, 60, 50);
constexpr QRgb backdrop_green = qRgb(0, 255, 0);
constexpr QRgb background_blue = qRgb(70, 90, 200);

QString write_picture(const QString& path, int w, int h, QRgb fill, QRect subject = QRect())
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(fill);
    for (int y = subject.top(); y <= subject.bottom(); ++y)
        for (int x = subject.left(); x <= subject.right(); ++x)
            picture.setPixel(x, y, subject_red);
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    return path;
}

// Pixels of the picture within a few steps of the colour.
int count_near(const QImage& shot, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) <= 4 && std::abs(qGreen(p) - qGreen(colour)) <= 4 &&
                 std::abs(qBlue(p) - qBlue(colour)) <= 4;
        }
    return n;
}

} // namespace

// A loaded green-screen photo over a background picture in each of the five
// views, switched with the header's own buttons; each view is kept as a
// screenshot and must show what belongs in it: the photo with its green
// backdrop, the mask in black and white, the background alone, and the keyed
// subject on the background in the composite and output views.
TEST_F(window_fixture, EachViewModeShowsItsPictureOfALoadedPhoto)
{
    message_box_recorder boxes(QMessageBox::Ok);
    QTemporaryDir dir;
    const QString photo = write_picture(dir.filePath("photo.png"), 120, 80, backdrop_green, QRect(40, 20, 40, 40));
    const QString background = write_picture(dir.filePath("background.png"), 160, 100, background_blue);
    window.resize(1280, 880);
    show_active();
    QFileOpenEvent open(photo);
    QCoreApplication::sendEvent(&window, &open);
    ASSERT_TRUE(kiv_test::wait_for([&] { return window.engine().view_mode == 3; }));
    QAbstractButton* open_background = kiv_test::button_with_tooltip(window, "Load background image");
    ASSERT_NE(open_background, nullptr);
    kiv_test::answer_modal<QFileDialog>([background](QFileDialog* d) {
        d->selectFile(background);
        static_cast<QDialog*>(d)->accept();
    });
    open_background->click();
    ASSERT_TRUE(kiv_test::wait_for([&] { return window.main_view->background_type == 3; }));

    struct view {
        int mode;
        const char* name;
        bool subject, green, blue, mask;
    };
    const view views[] = {
        {0, "photo", true, true, false, false},      {1, "mask", false, false, false, true},
        {2, "background", false, false, true, false}, {3, "composite", true, false, true, false},
        {4, "output", true, false, true, false},
    };
    for (const view& v : views) {
        SCOPED_TRACE(v.name);
        window.view_mode_buttons->button(v.mode)->click();
        const auto shows_it = [&](const QImage& shot) {
            const bool mask = count_near(shot, qRgb(255, 255, 255)) > 400 && count_near(shot, qRgb(0, 0, 0)) > 400;
            return window.view_mode_buttons->checkedId() == v.mode &&
                   (count_near(shot, subject_red) > 400) == v.subject &&
                   (count_near(shot, backdrop_green) > 400) == v.green &&
                   (count_near(shot, background_blue) > 400) == v.blue && (!v.mask || mask);
        };
        QImage shot;
        EXPECT_TRUE(kiv_test::wait_for([&] { return shows_it(shot = window.main_view->viewport()->grab().toImage()); }))
            << "subject " << count_near(shot, subject_red) << ", green " << count_near(shot, backdrop_green)
            << ", blue " << count_near(shot, background_blue);
        QDir().mkpath("screenshots");
        window.grab().save(QString("screenshots/window_fixture.EachViewMode.%1.png").arg(v.name));
    }
}

// Checked on the picture read back from the file: the top strip's grey, the
// photo view's button pressed (dark inside) beside the raised mask view's
// button, the composite view's icon (its sky) and the empty main view's black.
TEST_F(window_fixture, HeaderBarScreenshot)
{
    window.resize(1280, 880);
    show_active();
    const QImage shot = kiv_test::saved_screenshot(window.grab().toImage());
    ASSERT_FALSE(shot.isNull()) << "nothing read back from " << qPrintable(kiv_test::screenshot_path());
    ASSERT_EQ(shot.width(), window.width());
    ASSERT_EQ(shot.height(), window.height());
    const auto in_window = [this](const QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
    const QRect settings = in_window(window.settings_button);
    EXPECT_TRUE(kiv_test::pixel_near(shot, settings.center() + QPoint(settings.width() * 2, 0), {47, 47, 47}, 0));
    ASSERT_EQ(window.engine().view_mode, 0);
    const QRect photo = in_window(window.view_mode_button[0]);
    const QRect mask = in_window(window.view_mode_button[1]);
    EXPECT_TRUE(kiv_test::pixel_near(shot, {photo.left() + 4, photo.center().y()}, {30, 30, 30}));
    EXPECT_TRUE(kiv_test::pixel_near(shot, {mask.left() + 4, mask.center().y()}, {42, 42, 42}, 4));
    EXPECT_TRUE(kiv_test::pixel_near(shot, in_window(window.view_mode_button[3]).center(), {90, 140, 200}, 24));
    EXPECT_TRUE(kiv_test::pixel_near(shot, in_window(window.main_view).center(), {0, 0, 0}, 0));
}

TEST_F(window_fixture, PolygonToolTooltipsNameTheKeyThatSelectsThem)
{
    ASSERT_NE(window.tool_group, nullptr);
    ASSERT_NE(window.tool_group->button(3), nullptr);
    ASSERT_NE(window.tool_group->button(4), nullptr);
    // Key 4 clicks tool 3 (black), key 5 tool 4 (white).
    const QString black = window.tool_group->button(3)->toolTip();
    const QString white = window.tool_group->button(4)->toolTip();
    EXPECT_TRUE(black.contains(QStringLiteral("black")) && black.contains(QStringLiteral("Hotkey: 4"))) << qPrintable(black);
    EXPECT_TRUE(white.contains(QStringLiteral("white")) && white.contains(QStringLiteral("Hotkey: 5"))) << qPrintable(white);
}

// Two controls that leave the view without a photo: the reset button, and
// the photo panel's open button given a file that cannot be decoded. What the
// panels showed of the photo goes with it: the mask histogram and the zoom
// read-out look as in a window that never had a photo.
TEST_F(window_fixture, NoHistogramAndNoZoomOfAPhotoThatIsGone)
{
    QTemporaryDir dir;
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(qRgb(20, 230, 30)); // the backdrop ...
    for (int y = 50; y < 150; ++y)
        for (int x = 100; x < 200; ++x)
            picture.setPixel(x, y, qRgb(200, 90, 60)); // ... and the subject
    ASSERT_TRUE(picture.save(dir.path() + "/photo.png"));
    write_file(dir.path() + "/broken.jpg", QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) + QByteArray(300, 'Z'));
    MainWindow empty; // the first window, which never had a photo
    for (MainWindow* w : {&window, &empty}) {
        w->resize(1200, 800);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 120000));
    }
    message_box_recorder boxes(QMessageBox::No);
    QLineEdit& readout = *window.zoom_list->lineEdit();
    const std::vector<float>& bins = window.bw_point_widget->histogram.bins;
    QAbstractButton* open =
        kiv_test::button_with_tooltip(window, "Load a photo. This is the photo taken with a regular lighting setup.");
    ASSERT_NE(open, nullptr);

    const struct {
        const char* name;
        std::function<void()> empty_the_view;
    } ways[] = {
        {"reset", [&] { QTest::mouseClick(window.reset_button, Qt::LeftButton); }},
        {"undecodable photo",
         [&] {
             const QString broken = dir.path() + "/broken.jpg";
             kiv_test::answer_modal<QFileDialog>([broken](QFileDialog* d) {
                 d->selectFile(broken);
                 static_cast<QDialog*>(d)->accept();
             });
             QTest::mouseClick(open, Qt::LeftButton);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        window.workflow().load_photo(dir.path() + "/photo.png", true, true, false);
        ASSERT_TRUE(kiv_test::wait_for([&] { return window.engine().view_mode == 3 && !readout.text().isEmpty(); }));
        ASSERT_TRUE(std::any_of(bins.begin(), bins.end(), [](float b) { return b > 0; }));

        way.empty_the_view();
        ASSERT_TRUE(kiv_test::wait_for([&] { return !window.engine().working_photo(); }));
        // The histogram and the read-outs are emptied by what the emptying posts.
        kiv_test::wait_for([&] {
            return std::all_of(bins.begin(), bins.end(), [](float b) { return b == 0; }) &&
                   readout.text() == empty.zoom_list->lineEdit()->text() &&
                   window.zoom_fader->value_float() == empty.zoom_fader->value_float();
        });
        EXPECT_TRUE(std::all_of(bins.begin(), bins.end(), [](float b) { return b == 0; }));
        EXPECT_EQ(window.bw_point_widget->grab().toImage(), empty.bw_point_widget->grab().toImage());
        EXPECT_EQ(readout.text(), empty.zoom_list->lineEdit()->text());
        EXPECT_EQ(window.zoom_fader->value_float(), empty.zoom_fader->value_float());
        QDir().mkpath("screenshots");
        EXPECT_TRUE(window.grab().toImage().save(
            QStringLiteral("screenshots/window_fixture.NoHistogramAndNoZoomOfAPhotoThatIsGone.%1.png")
                .arg(QString(way.name).replace(' ', '_'))));
    }
}
