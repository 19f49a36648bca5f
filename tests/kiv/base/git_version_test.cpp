/*
 * Holds the version to seven lowercase hex digits, the table to three components whose application
 * entry equals that version, and the formatted text to one tab-separated line per component in
 * alphabetical order.
 */
#include "kiv/base/git_version.h"
#include <gtest/gtest.h>
#include <regex>

namespace {

TEST(GitVersion, ThreeComponents)
{
    const std::string revision = git_version::version();
    EXPECT_TRUE(std::regex_match(revision, std::regex("[0-9a-f]{7}"))) << revision;
    const auto table = git_version::versions();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at("application"), revision);
    EXPECT_EQ(git_version::versions_formatted(),
              "Component: application\tVersion: " + revision + "\n" +
              "Component: kiv_infrastructure\tVersion: " + table.at("kiv_infrastructure") + "\n" +
              "Component: kiv_toolkit\tVersion: " + table.at("kiv_toolkit") + "\n");
}

} // namespace
