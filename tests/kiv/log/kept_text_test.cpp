#include "kiv/log/kept_text.h"
#include "kiv/log/stream_capture.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string numbered_lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(KeptText, DropsTheOldestWholeLinesOnceTheLimitIsPassed)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string kept; // what is left
    };
    const std::string twenty = numbered_lines(20); // "line 0\n" … "line 19\n": 150 characters
    const Case cases[] = {
        {"within the limit", twenty, 150, twenty},
        {"empty", "", 0, ""},
        // Past 100: at most 75 are kept, from the first line that begins there.
        {"numbered lines", twenty, 100, twenty.substr(twenty.find("line 11\n"))},
        {"a line begins exactly where the kept part starts", "aaaa\nbbbbbbbbbbb\n", 16, "bbbbbbbbbbb\n"},
        // No line begins in the kept part: the end of the long line stays.
        {"one long line", "x\n" + std::string(30, 'y') + "\n", 20, std::string(14, 'y') + "\n"},
        {"an unfinished long line", std::string(30, 'z'), 20, std::string(15, 'z')},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        EXPECT_EQ(kiv::drop_oldest_lines(s, c.limit), c.kept != c.text) << c.name;
        EXPECT_EQ(s, c.kept) << c.name;
        // The wide text of the log window is cut at the same places.
        QString q = QString::fromStdString(c.text);
        EXPECT_EQ(kiv::drop_oldest_lines(q, c.limit), c.kept != c.text) << c.name;
        EXPECT_EQ(q.toStdString(), c.kept) << c.name;
    }
}

// Output that nobody takes (the log window stays closed all session) is kept
// up to the capture's bound: the newest lines, each whole.
TEST(KeptText, CaptureKeepsTheNewestLinesOfAnUntakenStream)
{
    constexpr std::size_t bound = 64 * 1024;
    kiv::stream_capture capture(bound);
    ASSERT_TRUE(capture.start());
    std::size_t written = 0;
    for (int i = 0; i < 20000; ++i) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "photo %05d keyed and saved\n", i);
        written += static_cast<std::size_t>(n);
        // Whole lines in one write each.
        ASSERT_EQ(::write(STDOUT_FILENO, line, static_cast<std::size_t>(n)), n);
    }
    capture.sync();
    capture.stop();
    const std::string kept = capture.take();
    ASSERT_GT(written, 8 * bound);
    EXPECT_LE(kept.size(), bound);
    EXPECT_GE(kept.size(), bound / 2);
    EXPECT_EQ(kept.compare(0, 6, "photo "), 0) << kept.substr(0, 40);
    EXPECT_NE(kept.find("photo 19999 keyed and saved\n"), std::string::npos);
}

} // namespace
