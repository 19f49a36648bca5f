// Fit and zoom on the shown window, used as a person uses them: the
// navigation panel's "Fit", the photo panel's arrows, a thumbnail of the
// strip and the mouse wheel over the main view. Photos of three sizes (and
// one more of the first's size) stand in one folder; after each step the zoom
// read-out and the grabbed main view say what the person sees.
#include "application/workflow/photo_files.h"
#include "kiv/widgets/fader.h"
#include "panels/navigation_panel.h"
#include "support/event_wait.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/screenshot.h"
#include "support/widget_lookup.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include "window/thumbnail_strip.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Lets the work that a person's action posted run, turn by turn of the event
// loop: a call posted after that work runs after it, and each further turn
// runs what the turn before posted in its own turn (a key posts the header
// button's click, whose view switch may post a click of "Fit" or of a
// background type). Work posted on a timer is waited for by what it does.
void let_posted_turns_run()
{
    for (int turn = 0; turn < 4; ++turn) {
        QObject scope; // no call into this frame once it is gone
        bool ran = false;
        QMetaObject::invokeMethod(&scope, [&ran] { ran = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(kiv_test::wait_for([&ran] { return ran; }));
    }
}

void keep(const QImage& shot, const QString& name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral("screenshots/main_window_fit_zoom.%1.png").arg(name)));
}

// One colour each, none of them keyed away by the green key.
struct photo_kind {
    const char* name;
    int width, height;
    QRgb colour;
};
const photo_kind photos[] = {
    {"a.png", 500, 375, qRgb(200, 60, 50)},
    {"a2.png", 500, 375, qRgb(90, 90, 90)}, // a's size
    {"b.png", 270, 202, qRgb(40, 60, 200)},
    {"c.png", 640, 240, qRgb(150, 40, 150)},
};

struct fit_window : ::testing::Test {
    message_box_recorder boxes;
    kiv_test::photo_folder files;
    MainWindow window;

    void SetUp() override
    {
        for (const photo_kind& p : photos)
            files.picture(p.name, p.width, p.height, p.colour);
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 120000));
        QSignalSpy fits(window.navigation_fit_button, &QAbstractButton::clicked);
        window.workflow().load_photo(files.path("a.png"), true, true, false);
        // The load switches to the composite view and fits the first photo on the
        // next turns; the window puts its stored view back once its deferred
        // restore steps have run (a fit, with the settings cleared), which
        // must come before the test's own zoom.
        ASSERT_TRUE(kiv_test::wait_for([&] {
            return window.engine().view_mode == 3 && fits.count() >= 1 && window.restore_finished &&
                   !readout().isEmpty();
        }));
        ASSERT_NO_FATAL_FAILURE(let_posted_turns_run());
    }

    QString readout() const { return window.zoom_list->lineEdit()->text(); }
    double scale() const { return window.main_view->transform().m11(); }
    QWidget* viewport() const { return window.main_view->viewport(); }
    const photo_kind& shown_kind() const
    {
        for (const photo_kind& p : photos)
            if (window.workflow().photo_path == files.path(p.name))
                return p;
        return photos[0];
    }

    // Clicks a button as a person does and lets the turns it posts run
    // (the "Fit" after a step onto another size, the view switch after a load).
    void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(let_posted_turns_run());
    }

    // The photo's rectangle in viewport pixels.
    QRect photo_on_screen() const
    {
        return window.main_view->mapFromScene(window.main_item->boundingRect()).boundingRect();
    }

    // The scene point at the middle of the viewport, as a fraction of the photo.
    QPointF centre_fraction() const
    {
        const QPointF c = window.main_view->mapToScene(viewport()->rect().center());
        const QRectF r = window.main_item->boundingRect();
        return QPointF(c.x() / r.width(), c.y() / r.height());
    }

    // The whole photo in the view, touching two opposite sides (fitInView
    // keeps 2 pixels free), drawn in its colour up to its corners; the
    // read-out says the zoom a "Fit" by hand gives.
    void expect_fitted(const char* step)
    {
        SCOPED_TRACE(step);
        const photo_kind& p = shown_kind();
        const QRect view = viewport()->rect();
        const QRect on_screen = photo_on_screen();
        EXPECT_TRUE(view.contains(on_screen))
            << on_screen.x() << "," << on_screen.y() << " " << on_screen.width() << "x" << on_screen.height();
        const double fit = std::min((view.width() - 4.0) / p.width, (view.height() - 4.0) / p.height);
        EXPECT_NEAR(scale(), fit, 1e-3 * fit);
        EXPECT_EQ(readout(), zoom_readout_text(fit));
        const QImage shot = viewport()->grab().toImage();
        const QRect inside = on_screen.adjusted(3, 3, -3, -3);
        for (QPoint at :
             {inside.center(), inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
            EXPECT_TRUE(kiv_test::pixel_near(shot, at, QColor(p.colour), 12));
        // A "Fit" by hand changes nothing.
        const QString before = readout();
        click(window.navigation_fit_button);
        EXPECT_EQ(readout(), before);
    }

    // Notches of the mouse wheel inwards over the view at a point; the
    // scroll bars the zoom brings come on the next turn.
    void wheel_in(QPoint at, int notches)
    {
        for (int i = 0; i < notches; ++i) {
            QWheelEvent event(QPointF(at), QPointF(viewport()->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport(), &event);
        }
        ASSERT_NO_FATAL_FAILURE(let_posted_turns_run());
    }

    widget_thumbnail* thumbnail_of(const char* name) const
    {
        for (int i = 0; i < window.thumbnail_layout->count(); ++i)
            if (auto* t = dynamic_cast<widget_thumbnail*>(window.thumbnail_layout->itemAt(i)->widget()))
                if (t->photo_path == files.path(name))
                    return t;
        return nullptr;
    }
};

} // namespace

TEST_F(fit_window, stepping_at_fit_fits_each_photo_whatever_its_size)
{
    click(window.navigation_fit_button);
    expect_fitted("a");
    keep(window.grab().toImage(), QStringLiteral("stepping_at_fit.1_a"));

    QSignalSpy fits(window.navigation_fit_button, &QAbstractButton::clicked);
    const struct {
        bool previous;
        const char* expected;
    } walk[] = {{false, "a2.png"}, {false, "b.png"}, {false, "c.png"}, {false, "a.png"}, // wraps
                {true, "c.png"},   {true, "b.png"}};
    int shot = 2;
    for (const auto& step : walk) {
        const QSize before(window.engine().working_photo().width(), window.engine().working_photo().height());
        fits.clear();
        click(step.previous ? window.previous_photo_button : window.next_photo_button);
        ASSERT_EQ(window.workflow().photo_path, files.path(step.expected));
        // A step onto another size clicks "Fit" on the next turn; one onto the same
        // size does not.
        const bool resized = before != QSize(shown_kind().width, shown_kind().height);
        if (resized)
            ASSERT_TRUE(kiv_test::wait_for([&] { return fits.count() >= 1; }));
        else
            EXPECT_EQ(fits.count(), 0);
        expect_fitted(step.expected);
        keep(window.grab().toImage(),
             QStringLiteral("stepping_at_fit.%1_%2").arg(shot++).arg(QString(step.expected).section('.', 0, 0)));
    }
}

TEST_F(fit_window, a_user_zoom_stays_over_a_photo_of_the_same_size_and_gives_way_to_fit_on_another)
{
    click(window.navigation_fit_button);
    const QRect a = photo_on_screen();
    wheel_in(QPoint(a.left() + a.width() * 3 / 10, a.top() + a.height() * 3 / 10), 4);
    const QTransform zoomed = window.main_view->transform();
    const QPointF centre = centre_fraction();
    ASSERT_GT(zoomed.m11(), 2 * std::min((viewport()->width() - 4.0) / 500, (viewport()->height() - 4.0) / 375));
    EXPECT_EQ(readout(), zoom_readout_text(zoomed.m11()));

    click(window.next_photo_button); // a2: the same size
    ASSERT_EQ(window.workflow().photo_path, files.path("a2.png"));
    EXPECT_EQ(window.main_view->transform(), zoomed);
    EXPECT_NEAR(centre_fraction().x(), centre.x(), 1e-9);
    EXPECT_NEAR(centre_fraction().y(), centre.y(), 1e-9);
    EXPECT_EQ(readout(), zoom_readout_text(zoomed.m11()));
    const QImage shot = viewport()->grab().toImage();
    EXPECT_TRUE(kiv_test::pixel_near(shot, viewport()->rect().center(), QColor(photos[1].colour), 12));
    EXPECT_TRUE(kiv_test::pixel_near(shot, QPoint(5, 5), QColor(photos[1].colour),
                                     12)); // zoomed in: photo everywhere

    // Onto another size the step clicks "Fit", which fits.
    click(window.next_photo_button); // b
    ASSERT_TRUE(kiv_test::wait_for([&] { return std::abs(scale() - zoomed.m11()) > 0.1; }));
    expect_fitted("b after a user zoom");
}

TEST_F(fit_window, a_user_zoom_shows_the_same_part_of_a_loaded_photo_of_another_size)
{
    click(window.navigation_fit_button);
    const QRect a = photo_on_screen();
    wheel_in(QPoint(a.left() + a.width() * 3 / 10, a.top() + a.height() * 3 / 10), 4);
    const double zoomed = scale();
    const QPointF centre = centre_fraction();
    window.update_thumbnails();
    ASSERT_NO_FATAL_FAILURE(let_posted_turns_run());

    // a (500 x 375) -> b (270 x 202) -> a by the strip's thumbnails: the zoom
    // follows the pictures' size (their diagonals), the middle of the view stays
    // on the same point of the picture, and coming back gives the zoom of before.
    const struct {
        const char* name;
        double zoom;
    } loads[] = {{"b.png", zoomed * std::hypot(500.0, 375.0) / std::hypot(270.0, 202.0)}, {"a.png", zoomed}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        click(thumbnail_of(load.name));
        // The load's view switch takes the view over to the new picture's
        // rectangle.
        ASSERT_TRUE(kiv_test::wait_for([&] {
            return window.workflow().photo_path == files.path(load.name) &&
                   window.main_view->sceneRect().size() == QSizeF(shown_kind().width, shown_kind().height);
        }));
        EXPECT_NEAR(scale(), load.zoom, 1e-4 * load.zoom);
        EXPECT_EQ(readout(), zoom_readout_text(scale()));
        EXPECT_NEAR(centre_fraction().x(), centre.x(), 0.01);
        EXPECT_NEAR(centre_fraction().y(), centre.y(), 0.01);
        const QImage shot = viewport()->grab().toImage();
        EXPECT_TRUE(kiv_test::pixel_near(shot, QPoint(5, 5), QColor(shown_kind().colour), 12));
    }
}

namespace {

constexpr QRgb background_colour = qRgb(70, 150, 160);

// The photo a (500 x 375) and, in a folder of its own, an 1800 x 1200
// picture to put behind it, opened as a person does: the background panel's
// open button and the file dialog it brings.
struct picture_window : fit_window {
    kiv_test::photo_folder pictures;

    void SetUp() override
    {
        fit_window::SetUp();
        pictures.picture("wall.png", 1800, 1200, background_colour);
    }

    void open_background(const char* name = "wall.png")
    {
        QAbstractButton* open = kiv_test::button_with_tooltip(window, QStringLiteral("Load background image"));
        ASSERT_TRUE(open);
        const QString file = pictures.path(name);
        kiv_test::answer_modal<QFileDialog>([file](QFileDialog* d) {
            d->selectFile(file);
            static_cast<QDialog*>(d)->accept();
        });
        QTest::mouseClick(open, Qt::LeftButton);
        // The panel chooses the image type 5 ms after the dialog; that click
        // posts one more.
        ASSERT_TRUE(kiv_test::wait_for([&] { return window.main_view->background_type == 3; }));
        ASSERT_NO_FATAL_FAILURE(let_posted_turns_run());
    }

    // A key on the focused main view, and the turns it posts.
    void press(Qt::Key key)
    {
        // The file dialog took the activation away.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 120000));
        window.main_view->setFocus();
        QTest::keyClick(window.main_view, key);
        ASSERT_NO_FATAL_FAILURE(let_posted_turns_run());
    }

    bool background_space() const
    {
        const int mode = window.engine().view_mode;
        return mode == 2 || (mode >= 3 && window.main_view->background_type == 3 && window.engine().background_work);
    }

    // The photo's rectangle in scene pixels: over the picture it stands
    // scaled by photo_scale x (the picture's width / the photo's) at its shift.
    QRectF photo_in_scene() const
    {
        const QSizeF photo(window.engine().working_photo().width(), window.engine().working_photo().height());
        if (!background_space())
            return QRectF(QPointF(0, 0), photo);
        const double r = window.main_item->photo_scale * window.engine().background_work.width() / photo.width();
        return QRectF(QPointF(window.main_item->painted_shift), photo * r);
    }

    double photo_on_screen_width() const { return photo_in_scene().width() * scale(); }

    // The point of the photo (in its own pixels) in the middle of the view.
    QPointF photo_point_in_middle() const
    {
        const QPointF c = window.main_view->mapToScene(viewport()->rect().center());
        const QRectF p = photo_in_scene();
        return QPointF((c.x() - p.x()) * window.engine().working_photo().width() / p.width(),
                       (c.y() - p.y()) * window.engine().working_photo().height() / p.height());
    }

    // The zoom that "Fit" gives the picture shown now.
    double fit_scale() const
    {
        const QRectF r = window.main_item->boundingRect();
        return std::min((viewport()->width() - 4.0) / r.width(), (viewport()->height() - 4.0) / r.height());
    }
};

} // namespace

// Over a picture background the view switches and the background type
// buttons move between the photo's pixels and the picture's; the photo keeps
// its size on the screen and the part of it in the middle of the view.
TEST_F(picture_window, the_photo_keeps_its_screen_size_across_view_and_background_switches)
{
    ASSERT_NO_FATAL_FAILURE(open_background());
    click(window.navigation_fit_button);
    ASSERT_NEAR(scale(), fit_scale(), 1e-3);
    const double width = photo_on_screen_width();
    const QPointF middle = photo_point_in_middle();

    struct step {
        const char* name;
        std::function<void()> act;
        int mode, type;
    };
    const auto key = [this](Qt::Key k) { return [this, k] { press(k); }; };
    const auto type_button = [this](int t) { return [this, t] { click(window.background_type_buttons[t]); }; };
    const step steps[] = {
        {"F1", key(Qt::Key_F1), 0, 3},  {"F4", key(Qt::Key_F4), 3, 3},  {"F2", key(Qt::Key_F2), 1, 3},
        {"F3", key(Qt::Key_F3), 2, 3},  {"F1 from the background view", key(Qt::Key_F1), 0, 3},
        {"F3 again", key(Qt::Key_F3), 2, 3},
        {"F4 from the background view", key(Qt::Key_F4), 3, 3},
        {"transparent", type_button(0), 3, 0}, {"F3 over transparency", key(Qt::Key_F3), 2, 0},
        {"F4 over transparency", key(Qt::Key_F4), 3, 0},
        {"picture", type_button(3), 3, 3},     {"white", type_button(1), 3, 1},
        {"F1 over white", key(Qt::Key_F1), 0, 1}, {"F4 over white", key(Qt::Key_F4), 3, 1},
        // The output view is drawn in the pixels the composite is drawn in.
        {"F5 over white", key(Qt::Key_F5), 4, 1}, {"F1 from the output view over white", key(Qt::Key_F1), 0, 1},
        {"F5 from the photo view over white", key(Qt::Key_F5), 4, 1},
        {"F3 from the output view over white", key(Qt::Key_F3), 2, 1},
        {"F4 from the background view over white", key(Qt::Key_F4), 3, 1},
        {"picture again", type_button(3), 3, 3},
        {"F5", key(Qt::Key_F5), 4, 3},         {"F1 from the output view", key(Qt::Key_F1), 0, 3},
        {"F5 from the photo view", key(Qt::Key_F5), 4, 3}, {"F1 from the output view again", key(Qt::Key_F1), 0, 3},
        {"F5 once more", key(Qt::Key_F5), 4, 3}, {"F2 from the output view", key(Qt::Key_F2), 1, 3},
        {"F5 from the mask view", key(Qt::Key_F5), 4, 3}, {"F3 from the output view", key(Qt::Key_F3), 2, 3},
        {"F5 from the background view", key(Qt::Key_F5), 4, 3}, {"F4 from the output view", key(Qt::Key_F4), 3, 3},
        {"F5 for the type buttons", key(Qt::Key_F5), 4, 3}, {"white in the output view", type_button(1), 4, 1},
        {"picture in the output view", type_button(3), 4, 3}, {"transparency in the output view", type_button(0), 4, 0},
        {"picture again in the output view", type_button(3), 4, 3},
    };
    int shot = 1;
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        ASSERT_EQ(window.engine().view_mode, s.mode);
        ASSERT_EQ(window.main_view->background_type, s.type);
        EXPECT_NEAR(photo_on_screen_width() / width, 1.0, 0.02) << "zoom " << scale() * 100 << " %";
        if (s.mode != 2) {
            EXPECT_NEAR(photo_point_in_middle().x(), middle.x(), 5.0);
            EXPECT_NEAR(photo_point_in_middle().y(), middle.y(), 5.0);
        }
        if (s.mode == 0 || s.mode >= 3) {
            const QImage shot_image = viewport()->grab().toImage();
            EXPECT_TRUE(kiv_test::pixel_near(shot_image, viewport()->rect().center(), QColor(photos[0].colour), 12));
        }
        keep(window.grab().toImage(), QStringLiteral("picture_switches.%1_%2")
                                          .arg(shot++, 2, 10, QChar('0'))
                                          .arg(QString(s.name).section(' ', 0, 0)));
    }
}

// Opening a picture behind a fitted photo shows the photo as large as before,
// so the composite is never smaller than "Fit" shows it; back to a plain
// type, the photo's zoom is the one of before.
TEST_F(picture_window, opening_a_picture_background_keeps_the_fitted_photo_s_size)
{
    click(window.navigation_fit_button);
    ASSERT_EQ(window.main_view->background_type, 0);
    const double before = scale();
    const double width = photo_on_screen_width();

    ASSERT_NO_FATAL_FAILURE(open_background());
    ASSERT_EQ(window.engine().view_mode, 3);
    EXPECT_GE(scale(), fit_scale() * (1 - 1e-3)) << "zoom " << scale() * 100 << " %, Fit " << fit_scale() * 100;
    EXPECT_NEAR(photo_on_screen_width() / width, 1.0, 0.02) << "zoom " << scale() * 100 << " %";
    const QImage shot = viewport()->grab().toImage();
    keep(window.grab().toImage(), QStringLiteral("picture_opened"));
    EXPECT_TRUE(kiv_test::pixel_near(shot, viewport()->rect().center(), QColor(photos[0].colour), 12));

    click(window.background_type_buttons[0]);
    EXPECT_NEAR(scale() / before, 1.0, 0.02) << "zoom " << scale() * 100 << " %";
}

// Another picture opened over one already shown, from the composite, the
// photo or the background view: the composite that follows is never smaller
// than "Fit" shows it, whatever the pictures' shapes.
TEST_F(picture_window, opening_another_picture_never_shows_the_composite_smaller_than_fit)
{
    pictures.picture("tall.png", 900, 1600, qRgb(200, 200, 40));
    pictures.picture("flat.png", 2400, 600, qRgb(40, 200, 40));
    const struct {
        Qt::Key view;
        const char *shown, *opened;
    } rows[] = {
        {Qt::Key_F4, "wall.png", "flat.png"}, {Qt::Key_F4, "flat.png", "wall.png"},
        {Qt::Key_F4, "wall.png", "tall.png"}, {Qt::Key_F4, "tall.png", "flat.png"},
        {Qt::Key_F1, "wall.png", "flat.png"}, {Qt::Key_F2, "flat.png", "tall.png"},
        {Qt::Key_F3, "flat.png", "wall.png"}, {Qt::Key_F3, "tall.png", "flat.png"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 over %2 in view mode %3")
                         .arg(row.opened, row.shown)
                         .arg(row.view - Qt::Key_F1)
                         .toStdString());
        ASSERT_NO_FATAL_FAILURE(open_background(row.shown));
        press(row.view);
        click(window.navigation_fit_button);
        ASSERT_NO_FATAL_FAILURE(open_background(row.opened));
        ASSERT_EQ(window.engine().view_mode, 3);
        ASSERT_EQ(window.main_item->boundingRect().size(),
                  QSizeF(window.engine().background_work.width(), window.engine().background_work.height()));
        EXPECT_GE(scale(), fit_scale() * (1 - 1e-3)) << "zoom " << scale() * 100 << " %, Fit " << fit_scale() * 100;
    }
}

// The zoom field always says the scale the main view is drawn at. From the
// output view over a picture, a background type button or a view key moves
// the view between the picture's pixels and the photo's; after each switch
// the field (and the fader beside it) reads the view's scale, and the photo
// keeps its size on the screen. Started from a zoom picked in the field's
// list and from "Fit", both in the photo view.
TEST_F(picture_window, the_zoom_field_shows_the_drawn_scale_after_each_switch_from_the_output_view)
{
    ASSERT_NO_FATAL_FAILURE(open_background());
    // The person opens the field's list by its arrow, goes down it to an
    // entry with the arrow keys and takes it with Return.
    const auto pick_zoom = [this](const QString& entry) {
        QComboBox* list = window.zoom_list;
        const int row = list->findText(entry);
        ASSERT_GE(row, 0) << entry.toStdString();
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(list->width() - 6, list->height() / 2));
        QAbstractItemView* popup = list->view();
        ASSERT_TRUE(kiv_test::wait_for([popup] { return popup->isVisible(); }));
        for (int step = 0; step <= list->count() && popup->currentIndex().row() != row; ++step)
            QTest::keyClick(popup, popup->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(popup->currentIndex().row(), row);
        QTest::keyClick(popup, Qt::Key_Return);
        ASSERT_TRUE(kiv_test::wait_for([popup] { return !popup->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(let_posted_turns_run());
    };
    const auto field_reads_the_scale = [this](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(readout().toStdString(), zoom_readout_text(scale()).toStdString())
            << "the view is drawn at " << scale() * 100 << " %";
        // The fader stands on whole percents.
        EXPECT_NEAR(window.zoom_fader->value_float(), std::min(std::max(scale() * 100, 10.0), 1000.0), 1.0);
    };
    const auto key = [this](Qt::Key k) { return [this, k] { press(k); }; };
    const auto type_button = [this](int t) { return [this, t] { click(window.background_type_buttons[t]); }; };
    const struct {
        const char* name;
        std::function<void()> act;
        int mode, type;
    } switches[] = {
        {"white", type_button(1), 4, 1},
        {"picture", type_button(3), 4, 3},
        {"transparent", type_button(0), 4, 0},
        {"picture again", type_button(3), 4, 3},
        {"black", type_button(2), 4, 2},
        {"picture once more", type_button(3), 4, 3},
        {"F1", key(Qt::Key_F1), 0, 3},
        {"F5 back", key(Qt::Key_F5), 4, 3},
        {"F2", key(Qt::Key_F2), 1, 3},
        {"F5 from the mask view", key(Qt::Key_F5), 4, 3},
        {"F3", key(Qt::Key_F3), 2, 3},
        {"F5 from the background view", key(Qt::Key_F5), 4, 3},
        {"F4", key(Qt::Key_F4), 3, 3},
        {"F5 from the composite view", key(Qt::Key_F5), 4, 3},
        {"white again", type_button(1), 4, 1},
        {"F4 over white", key(Qt::Key_F4), 3, 1},
        {"F5 over white", key(Qt::Key_F5), 4, 1},
        {"picture at last", type_button(3), 4, 3},
    };
    const struct {
        const char* name;
        std::function<void()> zoom;
        const char* in_output_view; // the field after F5, where known
    } starts[] = {
        {"150 % from the list", [&] { pick_zoom(QStringLiteral("150%")); }, "46.9%"},
        {"Fit", [this] { click(window.navigation_fit_button); }, nullptr},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        press(Qt::Key_F1);
        ASSERT_EQ(window.engine().view_mode, 0);
        ASSERT_NO_FATAL_FAILURE(start.zoom());
        field_reads_the_scale("the zoom in the photo view");
        const double width = photo_on_screen_width();
        press(Qt::Key_F5);
        ASSERT_EQ(window.engine().view_mode, 4);
        field_reads_the_scale("F5");
        if (start.in_output_view) {
            EXPECT_EQ(readout().toStdString(), start.in_output_view);
        }
        for (const auto& s : switches) {
            SCOPED_TRACE(s.name);
            s.act();
            ASSERT_EQ(window.engine().view_mode, s.mode);
            ASSERT_EQ(window.main_view->background_type, s.type);
            field_reads_the_scale(s.name);
            EXPECT_NEAR(photo_on_screen_width() / width, 1.0, 0.02) << "zoom " << scale() * 100 << " %";
        }
        keep(window.grab().toImage(), QStringLiteral("zoom_field_after_switches.%1")
                                          .arg(QString(start.name).section(' ', 0, 0)));
    }
}
