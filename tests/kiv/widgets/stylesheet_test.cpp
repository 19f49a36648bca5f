/*
 * Checks a style sheet model that reads text into name and value pairs and into rules with a
 * selector, merges further text with set() and writes it all back in a fixed order. Bare pairs
 * come first, sorted by name, and rules follow, each on its own line. The free function
 * join_style_sheets() is covered too; it only puts two texts together.
 */
#include "kiv/widgets/stylesheet.h"
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using kiv::qt::stylesheet;

TEST(Stylesheet, ParsesMergesAndWrites)
{
    struct cas {
        const char* what;
        const char* first;
        const char* second;
        const char* expected;
    };
    // In "a:1;b;:2;c:" only the first pair survives: b has no colon, the next has no name and c
    // has no value. A pair is split at its first colon, which keeps url(:/gui/x.png) whole. Rules
    // merge when their selectors match, so QCheckBox gains the spacing while its
    // ::indicator:checked rule stays separate.
    const cas cases[] = {
        {"names sorted, last value wins", "color:red;font-size:14px;", "color:blue;", "color:blue;font-size:14px;"},
        {"only complete pairs", "a:1;b;:2;c:", "", "a:1;"},
        {"value keeps further colons", "background-image:url(:/gui/x.png);", "",
         "background-image:url(:/gui/x.png);"},
        {"last pair without ';'", "color:red", "font-size:14px", "color:red;font-size:14px;"},
        {"blanks stay in values", "font-size: 16px;", "", "font-size: 16px;"},
        {"empty", "", "", ""},
        {"rules pass through after the bare pairs", "QToolTip{border:1px solid rgb(99,99,99);}color:red;",
         "font-size:14px;", "color:red;font-size:14px;QToolTip{border:1px solid rgb(99,99,99);}\n"},
        {"a rule merges with the same rule",
         "QCheckBox{font-size: 16px;}QCheckBox::indicator:checked  {image:url(:/a.png);}",
         "QCheckBox{spacing:7px;}",
         "QCheckBox{font-size: 16px;spacing:7px;}\nQCheckBox::indicator:checked{image:url(:/a.png);}\n"},
        {"comments are dropped", "/* note; with: colon */color:red;", "", "color:red;"},
        {"line breaks around names", "color:red;\nfont-size:12px;", "\ncolor:blue;", "color:blue;font-size:12px;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stylesheet sheet(QString::fromUtf8(c.first));
        sheet.set(c.second);
        EXPECT_EQ(sheet.to_text(), c.expected);
        // Written text reads back to the same model.
        EXPECT_EQ(stylesheet(QString::fromStdString(sheet.to_text())).to_text(), c.expected);
    }
}

TEST(Stylesheet, AppliesToWidgetAndJoins)
{
    QWidget w;
    stylesheet("color:red;width:3px;").apply(&w);
    EXPECT_EQ(w.styleSheet(), "color:red;width:3px;");

    struct cas {
        const char* first;
        const char* second;
        const char* expected;
    };
    // A ';' is added only where the first text would otherwise run into the second. "a:1" needs
    // one, while a text that is empty or ends in ';' or '}' does not. Trailing blanks are skipped
    // when looking for that end but stay in the result.
    const cas joins[] = {
        {"", "a:1;", "a:1;"},
        {"a:1;", "b:2;", "a:1;b:2;"},
        {"a:1", "b:2;", "a:1;b:2;"},
        {"X{a:1;}", "b:2;", "X{a:1;}b:2;"},
        {"a:1;  ", "b:2;", "a:1;  b:2;"},
    };
    for (const auto& c : joins)
        EXPECT_EQ(kiv::qt::join_style_sheets(c.first, c.second), c.expected) << c.first;
}

} // namespace
