/*
 * Checks kiv::split against a table in which empty parts are kept, so the result has one part more
 * than the cuts made.
 */
#include "kiv/base/split.h"
#include <gtest/gtest.h>

namespace {

struct split_case {
    std::string text;
    char separator;
    // 0 means no limit; with 2, "a:b:c:d" is cut twice and "c:d" stays whole.
    int max_splits;
    std::vector<std::string> parts;
};

TEST(Split, Table)
{
    const std::vector<split_case> cases = {
        {"", ';', 0, {""}},
        {";", ';', 0, {"", ""}},
        {"a;b;", ';', 0, {"a", "b", ""}},
        {"k:v:w", ':', 1, {"k", "v:w"}},
        {"k:v:w", ':', 0, {"k", "v", "w"}},
        {"abc", ' ', 0, {"abc"}},
        {"1 2  3", ' ', 0, {"1", "2", "", "3"}},
        {"a:b:c:d", ':', 2, {"a", "b", "c:d"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv::split(c.text, c.separator, c.max_splits), c.parts) << "text \"" << c.text << "\"";
}

} // namespace
