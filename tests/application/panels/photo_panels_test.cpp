// The navigation, background and photo panels in a window with its views.
#include "kiv/base/global_storage.h"
#include "kiv/widgets/dial.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/panel.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/navigation_panel.h"
#include "support/event_wait.h"
#include "support/keying_photo.h"
#include "support/modal_answer.h"
#include "support/screenshot.h"
#include "window/kiv_graphics_view.h"
#include "panels/panel_values.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QTest>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Owns one main window for a test and forwards to it through the arrow operator. Several can live
// at once, and they then share the same settings store, which some tests below rely on.
struct photo_panels {
    std::unique_ptr<MainWindow> window;
    // The window's constructor builds the views and the three panels.
    explicit photo_panels(bool clear = true)
    {
        // Clearing has to come before the window is built, because the window takes its stored
        // toggle states from the settings while it starts. Pass false to start from what an
        // earlier window stored.
        if (clear)
            QSettings().clear();
        window = std::make_unique<MainWindow>();
    }
    MainWindow* operator->() { return window.get(); }
};

} // namespace

TEST(navigation_panel, zoom_read_out_texts)
{
    // The scale is a factor, so 0.05 reads as 5 percent. Each text is five characters long:
    // decimals fill it below 100 percent, a leading blank from 100 to 999, and 1000 needs neither.
    // Not a number and infinity both read as 100 percent.
    const struct {
        double scale;
        const char* text;
    } cases[] = {{0.05, "5.00%"}, {0.5, "50.0%"}, {1.5, " 150%"}, {10.0, "1000%"}, {0.099, "9.90%"},
                 {1.0, " 100%"},  {0.01, "1.00%"}, {std::nan(""), " 100%"}, {HUGE_VAL, " 100%"}};
    for (const auto& c : cases)
        EXPECT_EQ(zoom_readout_text(c.scale), c.text) << c.scale;
}

TEST(navigation_panel, zoom_follows_into_the_list_and_the_fader)
{
    photo_panels p;
    // Without a photo the view shows nothing: no zoom to read out.
    p->zoom(2000);
    EXPECT_EQ(p->zoom_list->lineEdit()->text(), "");
    EXPECT_FLOAT_EQ(p->zoom_fader->value_float(), 100);

    kiv_test::load_photo(*p.window, kiv_test::subject_photo(40, 30, QRect(10, 10, 20, 10)));
    // The list shows the real zoom while the fader stops at the ends of its own range: 5 percent
    // leaves it at 10 and 2000 percent at 1000, and 150 passes unchanged.
    const struct {
        float percent;
        const char* text;
        float fader;
    } cases[] = {{5, "5.00%", 10}, {150, " 150%", 150}, {2000, "2000%", 1000}};
    for (const auto& c : cases) {
        p->zoom(c.percent);
        EXPECT_EQ(p->zoom_list->lineEdit()->text(), c.text);
        EXPECT_FLOAT_EQ(p->zoom_fader->value_float(), c.fader);
    }
    // The zoom stands in the edit line as plain text, so no entry of the list counts as selected.
    EXPECT_EQ(p->zoom_list->currentIndex(), -1);
    EXPECT_EQ(p->zoom_list->count(), 11);
    EXPECT_FALSE(p->pipette_button->isVisible());
    EXPECT_FALSE(p->pipette_button->isEnabled());

    // The brightness goes into the main view's style.
    p->brightness_dial->setValue(128000);
    // The dial counts in thousandths of a grey level, so 128000 becomes 128 in all three channels.
    // Just the end of the style sheet is compared, which leaves room for other rules before it.
    EXPECT_TRUE(p->main_view->styleSheet().endsWith("background:rgb(128,128,128);"));
}

TEST(photo_panel, set_photo_scale_keeps_the_centre_and_its_range)
{
    photo_panels p;
    kiv_test::load_photo(*p.window, kiv_test::subject_photo(100, 50, QRect(20, 10, 50, 30)));
    // The background is put straight into the engine, and it decides the photo's size at scale 1.
    // The 100 x 50 photo could grow 4 times in width and 6 times in height within 400 x 300; the
    // smaller factor gives 400 x 200.
    p->engine().background_work = keying_members::image_photo(400, 300, true);
    p->set_photo_shift(QPoint(10, 20));
    // At scale 1 the photo is 400 x 200 on the background: centre (210, 120).
    const struct {
        // The scale is kept within 0.001 to 1000, and the shift is the centre less half the scaled
        // size. At 0.5 the photo is 200 x 100, so the shift is 210 - 100 = 110 and 120 - 50 = 70.
        // At 0.001 it is 0.4 x 0.2, and 209.8 and 119.9 round to 210 and 120.
        float scale;
        float kept;
        QPoint shift;
    } cases[] = {{0.5f, 0.5f, {110, 70}}, {2.0f, 2.0f, {-190, -80}}, {1e6f, 1000.0f, {-199790, -99880}},
                 {0.0f, 0.001f, {210, 120}}};
    // The cases run on one window, each starting from the shift the one before left, so the centre
    // also has to survive the step from one limit of the range to the other.
    for (const auto& c : cases) {
        p->set_photo_scale(c.scale);
        EXPECT_FLOAT_EQ(p->main_item->photo_scale, c.kept) << c.scale;
        EXPECT_FLOAT_EQ(p->external_item->photo_scale, c.kept) << c.scale;
        EXPECT_EQ(p->main_item->photo_shift, c.shift) << c.scale;
        EXPECT_EQ(p->shift_x_readout->text(), QString::number(c.shift.x()));
    }
    // Not a number: nothing changes.
    p->set_photo_scale(std::nanf(""));
    // The scale stays at 0.001, the value kept from the last case.
    EXPECT_FLOAT_EQ(p->main_item->photo_scale, 0.001f);
}

TEST(photo_panel, toggles_are_stored_at_each_change_except_in_remote_mode)
{
    for (bool remote : {false, true}) {
        // The mode is set before the window is built and holds for the whole process, not just for
        // this window.
        kiv::global_storage<std::string, bool>::set("in_remote_mode", remote);
        photo_panels p;
        for (auto [toggle, key] : {std::make_pair(p->toggle_detect_newcomer, "detect_newcomer"),
                                   std::make_pair(p->toggle_auto_save, "auto_save"),
                                   std::make_pair(p->toggle_ignore_orientation, "ignore_orientation")}) {
            toggle->click();
            // One click must be enough to store the state, without closing the window. In remote
            // mode the key must stay absent, which is why the stored value is compared in the
            // other mode alone.
            EXPECT_EQ(p->settings.contains(key), !remote) << key << (remote ? " remote" : "");
            if (!remote) {
                EXPECT_EQ(p->settings.value(key).toBool(), toggle->isChecked()) << key;
            }
        }
        if (remote) {
            // This window clears the store as well, so it shows the states a fresh window has in
            // remote mode: newcomer detection on and auto save off.
            photo_panels again;
            EXPECT_TRUE(again->toggle_detect_newcomer->isChecked());
            EXPECT_FALSE(again->toggle_auto_save->isChecked());
        }
    }
    // Put back because later tests in the same process would otherwise build their windows in
    // remote mode.
    kiv::global_storage<std::string, bool>::set("in_remote_mode", false);

    // The next window starts with the stored states.
    photo_panels first;
    first->toggle_auto_save->click();
    first->toggle_ignore_orientation->click();
    first->lut_enabled_toggle->click();
    // The toggle and the engine's flag have opposite senses: unchecking the toggle sets
    // lut_disabled, and the settings key follows the flag.
    EXPECT_TRUE(first->engine().lut_disabled);
    // The first window is still alive here, so the states read must have been stored by the clicks
    // themselves and not by its destructor. Settings objects of one process see each other's
    // changes at once, so no sync is needed.
    photo_panels second(false);
    EXPECT_TRUE(second->toggle_auto_save->isChecked());
    EXPECT_TRUE(second->toggle_ignore_orientation->isChecked());
    EXPECT_FALSE(second->lut_enabled_toggle->isChecked());
    EXPECT_TRUE(second->engine().lut_disabled);
    // Turning the strength switches the look on again.
    second->lut_intensity_dial->setValue(50000);
    EXPECT_TRUE(second->lut_enabled_toggle->isChecked());
    EXPECT_FALSE(second->settings.value("lut_disabled").toBool());
}

TEST(background_panel, types_switch_the_widget_lists)
{
    photo_panels p;
    EXPECT_FALSE(p->background_type_buttons[3]->isVisible());
    p->background_type_buttons[1]->click();
    EXPECT_EQ(p->main_view->background_type, 1);
    p->background_type_buttons[2]->click();
    EXPECT_EQ(p->main_view->background_type, 2);
    // The image type needs a loaded background.
    p->background_type_buttons[3]->click();
    // The click is refused and the former type 2 stays.
    EXPECT_EQ(p->main_view->background_type, 2);
    QTemporaryDir dir;
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(dir.filePath("sky.png")));
    p->load_background(dir.filePath("sky.png"), false, false);
    ASSERT_TRUE(p->keep_subject_radio && p->keep_original_size_radio);
    // Chosen after the load and before the click, so that the return to the original size checked
    // below comes from selecting the image type.
    p->keep_subject_radio->setChecked(true);
    p->background_type_buttons[3]->click();
    EXPECT_EQ(p->main_view->background_type, 3);
    // An image background gives the output its size.
    EXPECT_TRUE(p->keep_original_size_radio->isChecked());
    // isVisible is true only when all parents are shown too, so the window must be open before the
    // blur row can be tested.
    p.window->show();
    EXPECT_TRUE(p->background_blur_edit->isVisible());
    p->background_type_buttons[0]->click();
    EXPECT_EQ(p->main_view->background_type, 0);
    EXPECT_FALSE(p->background_blur_edit->isVisible());

    // The blur fader shows its value.
    static_cast<kiv::fader*>(p->background_blur_fader)->set_value(42, true);
    EXPECT_EQ(p->background_blur_edit->text(), "42");
}

namespace {

// The panel (the framed widget) that holds the fold.
QWidget* panel_of(QWidget* fold)
{
    QWidget* w = fold;
    while (w && !qobject_cast<kiv::panel*>(w))
        w = w->parentWidget();
    // Null when neither the widget nor a parent of it is a panel; the callers assert on that.
    return w;
}

// Collects the visible widgets of a layout and of the layouts nested in it, in layout order.
// Spacers are neither and are passed over. It does not enter a widget's own inner layout, so a
// compound control counts as one.
void shown_widgets(QLayout* layout, std::vector<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (w->isVisible())
                out.push_back(w);
        } else if (QLayout* nested = item->layout()) {
            shown_widgets(nested, out);
        }
    }
}

// Every shown control of the fold lies whole inside its content area, and no
// two overlap: the fold has room for all the rows it shows.
::testing::AssertionResult laid_out_whole(kiv::widget_fold* fold)
{
    // The window must be shown before this is called: with nothing visible the list is empty and
    // the check succeeds with "0 controls".
    QWidget* area = fold->content_area();
    std::vector<QWidget*> shown;
    shown_widgets(area->layout(), shown);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Nested layouts do not change a widget's parent, so all these rectangles are in the
        // content area's coordinates and can be compared directly.
        const QRect a = shown[i]->geometry();
        if (!area->rect().contains(a))
            return ::testing::AssertionFailure()
                   << shown[i]->metaObject()->className() << " \"" << shown[i]->toolTip().toStdString() << "\" at y "
                   << a.y() << " + " << a.height() << " passes the content's height " << area->height();
        // Starting at i + 1 compares each pair once. Rectangles that merely touch do not
        // intersect, so rows may lie edge to edge.
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (a.intersects(shown[j]->geometry()))
                return ::testing::AssertionFailure()
                       << shown[i]->metaObject()->className() << " \"" << shown[i]->toolTip().toStdString()
                       << "\" overlaps " << shown[j]->metaObject()->className() << " \""
                       << shown[j]->toolTip().toStdString() << "\"";
    }
    return ::testing::AssertionSuccess() << shown.size() << " controls";
}

} // namespace

// A picture background opened with the panel's own button shows the blur
// row, and the panel holds it: the fader's every opaque pixel (its handle
// among them) is in the panel's picture where the fader lies, not cut off at
// the panel's lower edge. The photo panel, which then shows the placement
// controls, holds all its rows as well.
TEST(background_panel, a_picture_shows_the_blur_row_whole_screenshot)
{
    photo_panels p;
    QTemporaryDir dir;
    QImage sky(90, 60, QImage::Format_RGB32);
    sky.fill(QColor(40, 110, 220));
    const QString path = dir.filePath("sky.png");
    ASSERT_TRUE(sky.save(path));
    p->resize(1300, 900);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.window.get(), 120000));
    // Both folds are checked before the picture is loaded too, so a later failure points to the
    // rows that the picture brought in.
    EXPECT_TRUE(laid_out_whole(p->background_fold));
    EXPECT_TRUE(laid_out_whole(p->photo_fold));

    QAbstractButton* open = nullptr;
    for (auto* b : p->background_fold->findChildren<QAbstractButton*>())
        if (b->toolTip() == "Load background image")
            open = b;
    ASSERT_NE(open, nullptr);
    // The answer has to be prepared before the click, because the dialog runs its own event loop
    // inside the click and the next line would not be reached until it closes.
    kiv_test::answer_modal<QFileDialog>([path](QFileDialog* d) {
        d->selectFile(path);
        // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(d)->accept();
    });
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(kiv_test::wait_for([&] { return p->main_view->background_type == 3; }));
    QWidget* fader = p->background_blur_fader;
    ASSERT_TRUE(fader->isVisible());
    kiv_test::spin(50);

    QWidget* panel = panel_of(p->background_fold);
    ASSERT_NE(panel, nullptr);
    const QImage shot = panel->grab().toImage();
    EXPECT_TRUE(kiv_test::save_screenshot(shot));
    EXPECT_TRUE(laid_out_whole(p->background_fold));
    QWidget* photo_panel = panel_of(p->photo_fold);
    ASSERT_NE(photo_panel, nullptr);
    photo_panel->grab().save("screenshots/background_panel.a_picture_shows_the_blur_row_whole_screenshot.photo.png");
    EXPECT_TRUE(laid_out_whole(p->photo_fold));

    const QImage sheet(":/gui/fader/fader_normal_no_center_mark.png");
    ASSERT_FALSE(sheet.isNull());
    // The sprite sheet's frame for the fader's value: 121 frames over its range.
    const auto* slider = static_cast<QAbstractSlider*>(fader);
    // The lowest value gives frame 0 and the highest frame 120; values between are cut down to a
    // whole frame, so the middle of the range gives 60.
    const int frame = int(float(slider->value() - slider->minimum()) / float(slider->maximum() - slider->minimum()) * 120);
    // Frames are stacked 40 pixels apart, and the part compared starts 10 pixels in and 9 down in
    // its frame. Frame 60 is therefore cut at y = 2409.
    const QImage drawn = sheet.copy(10, 40 * frame + 9, 230, 22).convertToFormat(QImage::Format_ARGB32);
    const QPoint at = fader->mapTo(panel, QPoint(0, 0));
    int opaque = 0, lowest = -1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // Translucent pixels mix with what lies behind them, so their colour in the panel
            // cannot be foretold from the sheet.
            if (c.alpha() != 255)
                continue;
            ++opaque;
            lowest = std::max(lowest, y);
            ASSERT_TRUE(kiv_test::pixel_near(shot, at + QPoint(x, y), c, 2)) << "fader pixel " << x << "," << y;
        }
    // Without this a transparent cut-out would pass, as the loop would have compared nothing.
    EXPECT_GT(opaque, 100);
    // The cut-out has rows 0 to 21, so an opaque pixel at row 18 or below shows that the
    // comparison covered the part a panel that is too short would cut off.
    EXPECT_GE(lowest, 18) << "the handle reaches the fader's lower part";
}

TEST(photo_panels, values_round_trip_and_screenshot)
{
    {
        photo_panels p;
        p->brightness_dial->setValue(90000);
        p->navigation_fold->set_folded(true);
        p->background_type_buttons[1]->click();
        p->photo_fold->set_folded(true);
        // No photo is loaded here; the place is entered as text in the two read-outs, and the
        // second window must turn it into the shift (12, -7).
        p->shift_x_readout->setText("12");
        p->shift_y_readout->setText("-7");
        write_navigation_panel_values(*p.window, p->settings);
        write_background_panel_values(*p.window, p->main_view_background_type(), p->settings);
        write_photo_panel_values(*p.window, p->settings);
    }
    photo_panels r(false);
    read_navigation_panel_values(*r.window, r->settings);
    read_background_panel_values(*r.window, r->settings);
    read_photo_panel_values(*r.window, r->settings);
    // The photo's place comes back with the last files.
    r->reopen_last_files();
    EXPECT_EQ(r->brightness_dial->value(), 90000);
    EXPECT_TRUE(r->navigation_fold->is_folded());
    EXPECT_EQ(r->main_view->background_type, 1);
    EXPECT_TRUE(r->photo_fold->is_folded());
    EXPECT_EQ(r->main_item->photo_shift, QPoint(12, -7));
    EXPECT_EQ(r->shift_y_readout->text(), "-7");

    // A third window with a cleared store, so the picture shows the default state and not the
    // folded panels stored above.
    photo_panels shot;
    // The sample points below are fixed window coordinates and hold for this size alone.
    shot->resize(1100, 800);
    shot->show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return shot->isVisible() && shot->main_view->viewport()->width() > 100; }));
    // The picture a person looks at, read back from its file: the header's
    // grey, the logo's green, the empty main view's black and the mask
    // panel's green key button.
    const QImage png = kiv_test::saved_screenshot(shot->grab().toImage());
    ASSERT_FALSE(png.isNull()) << "nothing read back from " << kiv_test::screenshot_path().toStdString();
    EXPECT_TRUE(kiv_test::pixel_near(png, {600, 15}, QColor(47, 47, 47)));
    EXPECT_TRUE(kiv_test::pixel_near(png, {930, 63}, QColor(60, 170, 80)));
    EXPECT_TRUE(kiv_test::pixel_near(png, {360, 400}, QColor(0, 0, 0)));
    EXPECT_TRUE(kiv_test::pixel_near(png, {744, 536}, QColor(40, 200, 60)));
}
