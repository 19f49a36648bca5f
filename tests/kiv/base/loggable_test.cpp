/*
 * Control characters and the line separator appear as a backslash, u and four hex digits. The
 * limit counts characters before escaping: with 2, "a\nbcdef" keeps the escaped line feed whole
 * and reports 7 in all.
 */
#include "kiv/base/loggable.h"
#include <gtest/gtest.h>

TEST(loggable, control_characters_are_shown_and_long_texts_cut)
{
    const struct {
        QString text;
        int most;
        QString logged;
    } rows[] = {
        {"plain", 200, "plain"},
        {"line\nend", 200, "line\\u000aend"},
        {QString("esc\x1b[2J"), 200, "esc\\u001b[2J"},
        {QString(QChar(0x2028)), 200, "\\u2028"},
        {"abcdef", 3, "abc... (6 characters in all)"},
        {"a\nbcdef", 2, "a\\u000a... (7 characters in all)"},
        {QString(300, 'x'), 200, QString(200, 'x') + "... (300 characters in all)"},
        {"", 200, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(kiv::loggable(r.text, r.most), r.logged) << r.text.toStdString();
}
