#include "kiv/ui/app_nap_manager.h"
#include <gtest/gtest.h>

namespace {

TEST(AppNap, HeldActivities)
{
    kiv::app_nap_manager nap;
    EXPECT_FALSE(nap.user_held());
    EXPECT_FALSE(nap.background_held());

    nap.start_user("Moravel");
    nap.start_user("Moravel"); // already held: still one activity
    nap.start_background("export");
    EXPECT_TRUE(nap.user_held());
    EXPECT_TRUE(nap.background_held());

    nap.stop_background(); // leaves the user activity in force
    EXPECT_TRUE(nap.user_held());
    EXPECT_FALSE(nap.background_held());

    nap.stop_user(); // one stop ends the one activity
    EXPECT_FALSE(nap.user_held());
    nap.stop_user();
    nap.stop_background();
    EXPECT_FALSE(nap.user_held());
    EXPECT_FALSE(nap.background_held());
}

} // namespace
