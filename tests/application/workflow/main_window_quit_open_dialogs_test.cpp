// The companion's "Quit" while a person has a dialog or a box open, on the
// real window with a companion on a real socket and a real watched folder,
// run in the program's own event loop: the loop ends with 0, the window goes
// only once the dialog's own loop has returned (it lives on the stack of
// the handler that opened it, and on the window's), and the close has
// saved the photo and the settings as it does with nothing open.
#include "kiv/ui/message_box.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/qt_hybrid.h"
#include "panels/dialog_settings.h"
#include "program_loop.h"
#include "support/modal_answer.h"
#include "support/widget_lookup.h"
#include "support/window_system_input.h"
#include "tethered_session.h"
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

using kiv_test::box_titled;
using kiv_test::modal;
using kiv_test::modal_of_type;
using kiv_test::program_loop;
using kiv_test::tethered_session;

namespace {

constexpr QRgb photo_colour = qRgb(200, 40, 40);

// One window a person opens over what is open already: how it is opened,
// and when it is up.
struct level {
    std::function<void(tethered_session&)> open;
    std::function<bool()> up;
};

level button(const char* tooltip, std::function<bool()> up)
{
    return {[tooltip](tethered_session& s) {
                QAbstractButton* b = kiv_test::button_with_tooltip(*s.window, tooltip);
                ASSERT_NE(b, nullptr) << tooltip;
                QTest::mouseClick(b, Qt::LeftButton);
            },
            up};
}

level in_settings(std::function<void(sv_dialog_settings&)> press, std::function<bool()> up)
{
    return {[press](tethered_session&) {
                auto* d = modal_of_type<sv_dialog_settings>();
                ASSERT_NE(d, nullptr);
                press(*d);
            },
            up};
}

const level settings_dialog = button("Open the settings dialog", [] { return modal_of_type<sv_dialog_settings>(); });
const level file_dialog_up{nullptr, [] { return modal_of_type<QFileDialog>(); }};

} // namespace

TEST(quit_with_a_dialog_open, the_program_ends_with_zero_and_loses_nothing)
{
    struct row {
        const char* what;
        std::vector<level> levels; // each opened over the one before
        bool real_boxes = false;   // the toolkit's boxes stay up until answered
    };
    const auto with_file_dialog = [](level l) {
        l.up = file_dialog_up.up;
        return l;
    };
    const row rows[] = {
        {"the settings dialog, through its button", {settings_dialog}},
        {"the look's file dialog",
         {with_file_dialog(button("Load a lookup table with will be applied to the foreground image", nullptr))}},
        {"the background's file dialog", {with_file_dialog(button("Load background image", nullptr))}},
        {"the output folder's dialog",
         {with_file_dialog(button(
             "Select image output directory. All processed images will be saved into this folder.", nullptr))}},
        {"the fallback brush's file dialog over the settings dialog",
         {settings_dialog,
          in_settings([](sv_dialog_settings& d) { QTest::mouseClick(d.fallback_open_button, Qt::LeftButton); },
                      file_dialog_up.up)}},
        {"the colour dialog over the settings dialog",
         {settings_dialog, in_settings([](sv_dialog_settings& d) { QTest::mouseClick(d.grid_swatch_1, Qt::LeftButton); },
                                       [] { return modal_of_type<QColorDialog>(); })}},
        {"the settings dialog's refusal box",
         {settings_dialog, in_settings(
                               [](sv_dialog_settings& d) {
                                   d.png_compression_edit->setText("x");
                                   QTest::mouseClick(d.ok_button, Qt::LeftButton);
                               },
                               [] { return box_titled("Invalid PNG Compression Setting"); })},
         true},
        // The person's own close asks first; the Quit ends the question
        // unanswered (the person's close is called off) and closes as it
        // does with nothing open, saving the photo.
        {"the close question", {{[](tethered_session& s) { kiv_test::queue_close(*s.window); },
                                 [] { return box_titled("Save current image?"); }}},
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        QSettings().clear(); // nothing of the row before
        program_loop loop;
        tethered_session s(false); // saved when left: the close saves it
        s.gate.open();
        const QString p1 = s.photo("p1.png", photo_colour);
        s.call("LoadFiles", {{"Photo", p1}});
        ASSERT_EQ(s.images_saved(), 0);
        if (r.real_boxes)
            kiv::message_box::set_test_hook({});
        s.window->settings.remove("settings_file_last_photo");

        // Each window is opened from a single shot of its own: its loop runs
        // inside the call that opens it, and the steps below run from there.
        kiv_test::script steps;
        bool quit_sent = false;
        for (size_t i = 0; i < r.levels.size(); ++i) {
            const std::function<bool()> before = i == 0 ? [] { return true; } : r.levels[i - 1].up;
            const level l = r.levels[i];
            steps.then(before, [&s, l] { QTimer::singleShot(0, s.window, [&s, l] { l.open(s); }); });
        }
        steps.then(r.levels.back().up, [&] {
            s.send("DoAction", {{"Name", "Quit"}});
            quit_sent = true;
        });

        ASSERT_TRUE(loop.run(s.window)) << "the program's loop did not end";
        EXPECT_TRUE(quit_sent) << "the window never came up";
        EXPECT_TRUE(steps.done());
        EXPECT_EQ(loop.exit_code, 0);
        EXPECT_TRUE(loop.closed_when_it_ended) << "the loop ended before the window's close";
        EXPECT_TRUE(s.window.isNull());
        EXPECT_EQ(modal(), nullptr);
        // What the close keeps: the photo's result and the settings.
        EXPECT_EQ(s.images_saved(), 1);
        EXPECT_EQ(s.output_colour("p1.png"), photo_colour);
        EXPECT_EQ(QSettings().value("settings_file_last_photo").toString().toStdString(), p1.toStdString());
    }
}
