#include "support/event_wait.h"
#include "watched_folder.h"

using kiv_test::spin;
using kiv_test::wait_for;
using newcomer_test::watched_window;

// Its own program: a hundred real loads take most of a test program's time.

TEST(main_window_newcomers, a_burst_of_a_hundred_photos_is_loaded_without_loss_or_repeat)
{
    watched_window w;
    QStringList expected;
    for (int i = 0; i < 100; ++i) {
        const QString name = QString("burst_%1.png").arg(i, 3, 10, QLatin1Char('0'));
        w.arrive(name, i);
        expected << w.path(name);
    }
    // Each photo is really loaded and refreshed, one after the other: on a
    // loaded machine that takes a while, so the limit is generous.
    ASSERT_TRUE(wait_for([&] { return w.settled_with(100); }, 120000)) << w.loaded().size();
    spin(1000);
    EXPECT_EQ(w.loaded(), expected);
}
