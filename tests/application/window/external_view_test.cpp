// The external view in the colours of its own display. The pictures the
// window shows are made for the main display (no profile: sRGB); the external
// view, opened with the navigation panel's button on a display with another
// profile, shows them converted to that profile, and on a display like the
// main one exactly what the main view shows. Display profiles are injected.
#include "kiv/ui/display_profile.h"
#include "support/event_wait.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/widget_lookup.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <functional>
#include <memory>

namespace {

constexpr QRgb subject_red = qRgb(200, 90, 60);
constexpr QRgb subject_blue = qRgb(60, 110, 200);
constexpr QRgb background_olive = qRgb(150, 140, 70);

// sRGB's primaries with a linear tone curve: mid-tones change a lot.
QByteArray linear_profile()
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The colour in the profile's terms, for a display showing sRGB colours.
QRgb converted(QRgb colour, const QByteArray& profile)
{
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    QRgb out = 0;
    cmsDoTransform(t, &colour, &out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    return out;
}

// The profile every screen has while one lives (empty: none).
struct injected_display_profile {
    std::function<QByteArray(int)> before = kiv::monitor_profile_helper::profile_source;
    explicit injected_display_profile(const QByteArray& bytes)
    {
        kiv::monitor_profile_helper::profile_source = [bytes](int) { return bytes; };
    }
    ~injected_display_profile() { kiv::monitor_profile_helper::profile_source = before; }
};

// A shown window with a photo in two colours (left and right half) and a
// picture background, both loaded while the main display had main_profile.
struct external_window {
    message_box_recorder boxes{QMessageBox::Ok};
    QTemporaryDir dir;
    injected_display_profile main_display;
    std::unique_ptr<MainWindow> window;

    explicit external_window(const QByteArray& main_profile, QSize photo_size = QSize(160, 100),
                             QSize background_size = QSize(200, 120))
        : main_display(main_profile)
    {
        QImage photo(photo_size, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, x < photo.width() / 2 ? subject_red : subject_blue);
        EXPECT_TRUE(photo.save(dir.path() + "/photo.png"));
        QImage background(background_size, QImage::Format_RGB32);
        background.fill(background_olive);
        EXPECT_TRUE(background.save(dir.path() + "/background.png"));

        window = std::make_unique<MainWindow>();
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 120000));
        window->workflow().load_photo(dir.path() + "/photo.png", true, true, false);
        EXPECT_TRUE(kiv_test::wait_for([&] { return window->engine().view_mode == 3; }));
        load_background();
    }
    ~external_window()
    {
        delete window->external_view; // it has no parent
        window->external_view = nullptr;
    }

    QAbstractButton* external_view_button()
    {
        return kiv_test::button_whose_tooltip_starts(*window, "Open the external view.");
    }

    void open_external_view()
    {
        QAbstractButton* button = external_view_button();
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->external_view, 120000));
        ASSERT_TRUE(kiv_test::wait_for([&] { return window->external_view->sceneRect().width() > 1; }));
        window->external_view->fit();
    }

    void load_background()
    {
        QAbstractButton* open = kiv_test::button_whose_tooltip_starts(*window, "Load background image");
        ASSERT_TRUE(open);
        const QString file = dir.path() + "/background.png";
        kiv_test::answer_modal<QFileDialog>([file](QFileDialog* d) {
            d->selectFile(file);
            static_cast<QDialog*>(d)->accept();
        });
        QTest::mouseClick(open, Qt::LeftButton);
        ASSERT_TRUE(kiv_test::wait_for([&] { return bool(window->engine().background_work); }));
    }

    // The colour a view shows at a point of the scene.
    static QRgb shown_at(QGraphicsView* view, QPointF scene_point)
    {
        const QImage shot = view->viewport()->grab().toImage();
        return shot.pixel(view->mapFromScene(scene_point));
    }
};

bool near(QRgb a, QRgb b, int tolerance = 2)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string text(QRgb c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).toStdString();
}

} // namespace

TEST(external_view, shows_the_pictures_in_the_colours_of_its_display)
{
    const QByteArray linear = linear_profile();
    struct row {
        const char* name;
        QByteArray main_display, external_display;
        bool converted;
    };
    const row rows[] = {
        {"no_profile", {}, {}, false},
        {"another_profile", {}, linear, true},
        {"the_main_display_s_profile", linear, linear, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        external_window w(r.main_display);
        // From here on the display of the external view has its profile.
        injected_display_profile external_display(r.external_display);
        ASSERT_NO_FATAL_FAILURE(w.open_external_view());
        QGraphicsView* main = w.window->main_view;
        QGraphicsView* external = w.window->external_view;

        const struct {
            int view_mode;
            QPointF at;
        } points[] = {{0, {40, 50}}, {0, {120, 50}}, {2, {100, 60}}}; // photo halves, background
        for (const auto& p : points) {
            w.window->view_mode_buttons->button(p.view_mode)->click();
            ASSERT_TRUE(kiv_test::wait_for([&] { return w.window->engine().view_mode == p.view_mode; }));
            w.window->external_view->fit();
            // The views take the new picture's rectangle on the next turns of the loop.
            ASSERT_TRUE(kiv_test::wait_for([&] {
                return main->viewport()->rect().contains(main->mapFromScene(p.at)) &&
                       external->viewport()->rect().contains(external->mapFromScene(p.at));
            }));
            QRgb main_colour = 0, expected = 0, got = 0;
            kiv_test::wait_for([&] {
                main_colour = w.shown_at(main, p.at);
                expected = r.converted ? converted(main_colour, r.external_display) : main_colour;
                got = w.shown_at(external, p.at);
                return near(got, expected);
            });
            EXPECT_TRUE(near(got, expected)) << text(got) << " for " << text(expected) << " in view mode " << p.view_mode;
            if (r.converted) {
                EXPECT_FALSE(near(got, main_colour, 10)) << text(got);
            }
            QDir().mkpath("screenshots");
            external->viewport()->grab().save(
                QStringLiteral("screenshots/external_view.%1.view_mode_%2.png").arg(r.name).arg(p.view_mode));
        }

        // Closed by its button, the view misses the pictures made meanwhile;
        // opened again, it shows the picture of now.
        QTest::mouseClick(w.external_view_button(), Qt::LeftButton);
        ASSERT_TRUE(kiv_test::wait_for([&] { return !external->isVisible(); }));
        w.window->view_mode_buttons->button(0)->click();
        ASSERT_NO_FATAL_FAILURE(w.open_external_view());
        const QPointF at(40, 50);
        ASSERT_TRUE(kiv_test::wait_for([&] {
            return main->viewport()->rect().contains(main->mapFromScene(at)) &&
                   external->viewport()->rect().contains(external->mapFromScene(at));
        }));
        QRgb main_colour = 0, expected = 0, got = 0;
        kiv_test::wait_for([&] {
            main_colour = w.shown_at(main, at);
            expected = r.converted ? converted(main_colour, r.external_display) : main_colour;
            got = w.shown_at(external, at);
            return near(got, expected);
        });
        EXPECT_TRUE(near(got, expected)) << text(got) << " for " << text(expected) << " after opening it again";
    }
}

// The customer's preview: after every view switch, pressed as a key on the
// main view, the external view shows the whole picture of the new view fitted
// into it (photo 500 x 375 fitted into an 1800 x 1200 picture: the photo
// fills the picture's height, the picture shows at its sides).
TEST(external_view, shows_the_whole_picture_fitted_after_every_view_switch)
{
    external_window w({}, QSize(500, 375), QSize(1800, 1200));
    ASSERT_NO_FATAL_FAILURE(w.open_external_view());
    MainWindow& window = *w.window;
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 120000));
    QGraphicsView* external = window.external_view;

    // What the view shows a quarter and three quarters across its middle row
    // and at its top left corner (0: not looked at).
    const struct {
        Qt::Key key;
        int mode;
        QRgb left, right, corner;
    } steps[] = {
        {Qt::Key_F1, 0, subject_red, subject_blue, subject_red},
        {Qt::Key_F4, 3, subject_red, subject_blue, background_olive},
        {Qt::Key_F2, 1, 0, 0, 0},
        {Qt::Key_F3, 2, background_olive, background_olive, background_olive},
        {Qt::Key_F1, 0, subject_red, subject_blue, subject_red},
        {Qt::Key_F3, 2, background_olive, background_olive, background_olive},
        {Qt::Key_F4, 3, subject_red, subject_blue, background_olive},
        {Qt::Key_F5, 4, 0, 0, 0},
        {Qt::Key_F2, 1, 0, 0, 0},
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(QStringLiteral("step %1, view mode %2").arg(++n).arg(step.mode).toStdString());
        window.main_view->setFocus();
        QTest::keyClick(window.main_view, step.key);
        ASSERT_EQ(window.engine().view_mode, step.mode);
        kiv_test::spin(100); // what the switch posts

        const QRectF picture = window.external_item->boundingRect();
        const QRect port = external->viewport()->rect();
        const double fitted = std::min((port.width() - 4.0) / picture.width(), (port.height() - 4.0) / picture.height());
        EXPECT_NEAR(external->transform().m11(), fitted, 1e-3 * fitted) << picture.width() << "x" << picture.height();
        EXPECT_EQ(external->sceneRect(), picture);
        const QRect shown = external->mapFromScene(picture).boundingRect();
        EXPECT_TRUE(port.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                          << shown.height() << " in " << port.width() << "x" << port.height();

        QDir().mkpath("screenshots");
        const QString file = QStringLiteral("screenshots/external_view.after_switch_%1_to_view_mode_%2.png")
                                 .arg(n, 2, 10, QChar('0'))
                                 .arg(step.mode);
        ASSERT_TRUE(external->viewport()->grab().save(file));
        const QImage shot(file);
        const QRect inside = shown.adjusted(4, 4, -4, -4);
        const int middle = inside.center().y();
        const struct {
            QPoint at;
            QRgb colour;
        } points[] = {{QPoint(inside.left() + inside.width() / 4, middle), step.left},
                      {QPoint(inside.left() + inside.width() * 3 / 4, middle), step.right},
                      {inside.topLeft(), step.corner}};
        for (const auto& p : points)
            if (p.colour != 0) {
                EXPECT_TRUE(port.contains(p.at));
                EXPECT_TRUE(near(shot.pixel(p.at), p.colour, 4)) << text(shot.pixel(p.at)) << " at " << p.at.x()
                                                                 << "," << p.at.y() << " for " << text(p.colour);
            }
    }
}
