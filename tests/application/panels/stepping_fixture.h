#pragma once
// The shown window on the first of two photos of one size in a folder of
// their own, both brush files written and both photos in the recent images:
// loaded, stepped to the second and back as a person steps. A control worked
// on the first photo and a load of the second show whether work the control
// set off for later acts on the photo that came instead.
#include "support/event_wait.h"
#include "window/main_window.h"
#include "workflow/recent_images.h"
#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace kiv_test {

// A mouse event sent to the widget as the window system hands it on.
inline void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Runs the event loop until the work posted so far that comes due within ms
// has run: a timer started after it with the same delay fires after it.
inline void run_posted_work(int ms)
{
    QObject scope; // no call into this frame once it is gone
    bool fired = false;
    QTimer::singleShot(ms, &scope, [&fired] { fired = true; });
    EXPECT_TRUE(wait_for([&fired] { return fired; }));
}

struct stepping_window {
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window;
    int refreshes = 0; // the engine's refreshes so far

    // A green backdrop with a subject of the colour in the middle.
    QString photo(const char* name, QColor subject) const
    {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(qRgb(20, 200, 30));
        for (int y = 25; y < 65; ++y)
            for (int x = 35; x < 85; ++x)
                image.setPixel(x, y, subject.rgb());
        const QString path = folder.path() + "/" + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QString first, second;

    // Settings that the window reads as it is built (cleared first).
    explicit stepping_window(const std::function<void(QSettings&)>& stored = {})
    {
        QSettings s;
        s.clear();
        // The recent images keep the photos stepped over (16 MB).
        s.setValue("settings_images_buffer", 16);
        if (stored)
            stored(s);
        s.sync();
        first = photo("a.png", QColor(200, 60, 50));
        second = photo("b.png", QColor(60, 60, 200));
        window = std::make_unique<MainWindow>();
        // Plenty of memory free, whatever the machine has: the recent images
        // keep both photos.
        window->workflow().recent.memory = [] { return memory_reading{8ll << 30, 4ll << 30}; };
        QObject::connect(&window->engine(), &keying_engine::refresh_begins, [this] { ++refreshes; });
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 120000));
        // The restore's deferred steps (a refresh among them) end first.
        EXPECT_TRUE(wait_for([this] { return window->restore_finished; }));
        window->workflow().load_photo(first, true, true, false);
        EXPECT_TRUE(wait_for([this] { return window->engine().view_mode == 3; }));
        step(window->next_photo_button, second);
        step(window->previous_photo_button, first);
        // The exact border shrink a refresh sets off comes 200 ms later.
        run_posted_work(250);
    }

    MainWindow* operator->() { return window.get(); }

    // A click on the photo panel's arrow, as a person clicks it.
    void step(QAbstractButton* arrow, const QString& expected)
    {
        QTest::mouseClick(arrow, Qt::LeftButton);
        EXPECT_EQ(window->workflow().photo_path, expected);
    }

    // Works a control on the first photo and, before the event loop runs
    // again, loads the second through the workflow, as the window's own loads
    // of a photo nobody chose at it do (the photo at hand in the recent
    // images, nothing to finish for the one left: the load lets no event
    // through before it replaces the photo). Returns how often the second
    // photo was refreshed from the moment it replaced the first until what
    // the control set off for the next 200 ms has come due.
    int refreshes_of_the_second_after(const std::function<void()>& act)
    {
        const int before = refreshes;
        // The load below lets no event run only with the photo at hand.
        EXPECT_TRUE(window->workflow().recent.holds_photo(second));
        act();
        int at_replacement = -1;
        {
            QObject scope;
            QObject::connect(&window->workflow(), &photo_workflow::working_photo_changed, &scope, [&] {
                at_replacement = refreshes;
                // Nothing the control set off has run yet.
                EXPECT_EQ(refreshes, before);
            });
            window->workflow().load_photo(second, true, true, false);
        }
        EXPECT_EQ(window->workflow().photo_path, second);
        EXPECT_GE(at_replacement, 0);
        run_posted_work(250);
        return refreshes - at_replacement;
    }
};

} // namespace kiv_test
