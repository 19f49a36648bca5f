/*
 * Checks how the colour profile of a display is found and when it counts as changed. The tests
 * swap the static hook profile_source for a lambda with prepared bytes, so the lookups run without
 * a real display profile. That hook is shared by the whole process, which is why injected_profile
 * sets it in its constructor and puts the X11 reader back in its destructor.
 */
#include "kiv/ui/display_profile.h"
#include "kiv/image/icc.h"
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

// Hands in a profile (or nothing) instead of the display's, counting requests.
struct injected_profile {
    int requests = 0;
    explicit injected_profile(QByteArray bytes)
    {
        // The lambda holds this, so the object must stay in place while the hook is set. The
        // destructor installs the X11 reader rather than the earlier source, so two of these must
        // not overlap.
        kiv::monitor_profile_helper::profile_source = [this, bytes](int) {
            ++requests;
            return bytes;
        };
    }
    ~injected_profile() { kiv::monitor_profile_helper::profile_source = &kiv::monitor_profile_helper::x11_profile_bytes; }
};

QByteArray adobe_bytes()
{
    cmsHPROFILE p = kiv::load_adobe_rgb_profile();
    QByteArray b = kiv::profile_bytes(p);
    cmsCloseProfile(p);
    return b;
}

TEST(DisplayProfile, PrimaryDisplayProfile)
{
    struct cas {
        const char* what;
        QByteArray bytes;
        QString description; // empty: no profile expected
    };
    const cas cases[] = {{"injected Adobe RGB", adobe_bytes(), QStringLiteral("Adobe RGB (1998)")},
                         {"no profile data", QByteArray(), QString()},
                         {"damaged data", QByteArray(200, 'x'), QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        injected_profile inject(c.bytes);
        cmsHPROFILE p = kiv::monitor_profile_helper::get_primary_display_profile();
        // A profile is expected exactly where a description is given. Both the missing bytes and
        // the 200 bytes of 'x' must end in a null handle.
        EXPECT_EQ(p != nullptr, !c.description.isEmpty());
        // Also called with a null handle, which must give an empty description.
        EXPECT_EQ(kiv::monitor_profile_helper::get_profile_description(p), c.description);
        if (p)
            cmsCloseProfile(p);
    }
}

TEST(DisplayProfile, WidgetProfileAndChangedFlag)
{
    injected_profile inject(adobe_bytes());
    QWidget w;
    bool changed = false;
    cmsHPROFILE p = kiv::monitor_profile_helper::get_display_profile(&w, &changed);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(changed);
    cmsCloseProfile(p);
    // The injected bytes are still valid here, so the null result comes from the missing widget
    // alone.
    EXPECT_EQ(kiv::monitor_profile_helper::get_display_profile(nullptr), nullptr);
}

TEST(DisplayProfile, MovesOnOneScreenReadNoProfile)
{
    injected_profile inject(adobe_bytes());
    kiv::monitor_profile_helper monitor;
    QSignalSpy spy(&monitor, &kiv::monitor_profile_helper::profile_changed);
    QWidget w;
    monitor.window_moved(&w); // first report: only records the screen
    monitor.window_moved(&w); // same screen
    EXPECT_EQ(inject.requests, 0);
    EXPECT_EQ(spy.count(), 0);
}

TEST(DisplayProfile, NoX11MeansNoProfile)
{
    // The tests run on the offscreen platform: no root window, no profile.
    EXPECT_TRUE(kiv::monitor_profile_helper::x11_profile_bytes(0).isEmpty());
    EXPECT_EQ(kiv::monitor_profile_helper::get_primary_display_profile(), nullptr);
}

} // namespace
