/*
 * Checks which buttons, labels, icon and default kiv::message_box gives a box, and that the answer
 * comes back to the caller. A message_box_recorder stands in for the person: it is created with
 * the answer to give and keeps a record of each box shown. It therefore has to exist before the
 * box is opened. The second test also builds a box directly to read its style sheet.
 */
#include "kiv/ui/message_box.h"
#include "support/message_box_recorder.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

using SB = QMessageBox::StandardButton;
using box = kiv::message_box;

TEST(MessageBox, ButtonsDefaultsAndResults)
{
    // The call is stored as a function and not run while the table is built, so that the loop can
    // first set up a recorder with the row's answer.
    struct row {
        const char* name;
        std::function<SB()> show;
        QMessageBox::Icon icon;
        std::map<SB, QString> buttons; // empty label: only the button's presence is checked
        SB expected_default;
        SB answer;
        SB expected_result;
    };
    // With NoButton as the default, the first button that accepts is taken. Ok accepts, but Yes
    // and No have roles of their own in Qt, so a Yes/No box then has no default. A default that is
    // not among the buttons, such as Save for Ok and Cancel, leaves the box without one. Texts are
    // assigned in a fixed order: Yes and No, then Cancel for a third text, or YesToAll and NoToAll
    // when there are four.
    const std::vector<row> rows = {
        {"information Ok, no default given: Ok accepts, so it is default",
         [] { return box::information(nullptr, "T", "x", QMessageBox::Ok, QMessageBox::NoButton); },
         QMessageBox::Information, {{QMessageBox::Ok, {}}}, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
        {"question Yes/No, no default given: neither accepts, none chosen",
         [] { return box::question(nullptr, "T", "x", QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton); },
         QMessageBox::Question, {{QMessageBox::Yes, {}}, {QMessageBox::No, {}}}, QMessageBox::NoButton,
         QMessageBox::No, QMessageBox::No},
        {"question Yes/No with No as default",
         [] { return box::question(nullptr, "T", "x", QMessageBox::Yes | QMessageBox::No, QMessageBox::No); },
         QMessageBox::Question, {{QMessageBox::Yes, {}}, {QMessageBox::No, {}}}, QMessageBox::No, QMessageBox::Yes,
         QMessageBox::Yes},
        {"default not in the set: no default, not even the accepting Ok",
         [] { return box::warning(nullptr, "T", "x", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Save); },
         QMessageBox::Warning, {{QMessageBox::Ok, {}}, {QMessageBox::Cancel, {}}}, QMessageBox::NoButton,
         QMessageBox::Cancel, QMessageBox::Cancel},
        {"first accepting button in ascending order becomes default",
         [] {
             // The order in this expression has no effect, since the flags are merged into one
             // number. By value Save comes before Open and Open before Discard, so Save is the
             // first accepting button.
             return box::critical(nullptr, "T", "x", QMessageBox::Discard | QMessageBox::Save | QMessageBox::Open,
                                  QMessageBox::NoButton);
         },
         QMessageBox::Critical, {{QMessageBox::Save, {}}, {QMessageBox::Open, {}}, {QMessageBox::Discard, {}}},
         QMessageBox::Save, QMessageBox::Discard, QMessageBox::Discard},
        {"two texts: first text is Yes",
         [] { return box::question(nullptr, "T", "x", "Keep", "Drop", QMessageBox::NoButton); },
         QMessageBox::Question, {{QMessageBox::Yes, "Keep"}, {QMessageBox::No, "Drop"}}, QMessageBox::NoButton,
         QMessageBox::Yes, QMessageBox::Yes},
        {"two texts: second text is No",
         [] { return box::question(nullptr, "T", "x", "Keep", "Drop", QMessageBox::Yes); },
         QMessageBox::Question, {{QMessageBox::Yes, "Keep"}, {QMessageBox::No, "Drop"}}, QMessageBox::Yes,
         QMessageBox::No, QMessageBox::No},
        {"three texts with cancel",
         [] { return box::question(nullptr, "T", "x", "Save", "Discard", "Back", QMessageBox::Cancel); },
         QMessageBox::Question,
         {{QMessageBox::Yes, "Save"}, {QMessageBox::No, "Discard"}, {QMessageBox::Cancel, "Back"}},
         QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel},
        {"four texts",
         [] { return box::question(nullptr, "T", "x", "y", "n", "ya", "na", QMessageBox::NoButton); },
         QMessageBox::Question,
         {{QMessageBox::Yes, "y"}, {QMessageBox::No, "n"}, {QMessageBox::YesToAll, "ya"}, {QMessageBox::NoToAll, "na"}},
         QMessageBox::NoButton, QMessageBox::YesToAll, QMessageBox::YesToAll},
        {"critical with two texts",
         [] { return box::critical(nullptr, "T", "x", "Retry", "Give up", QMessageBox::No); },
         QMessageBox::Critical, {{QMessageBox::Yes, "Retry"}, {QMessageBox::No, "Give up"}}, QMessageBox::No,
         QMessageBox::No, QMessageBox::No},
        {"closed without a button",
         [] { return box::information(nullptr, "T", "x", QMessageBox::Ok, QMessageBox::NoButton); },
         QMessageBox::Information, {{QMessageBox::Ok, {}}}, QMessageBox::Ok, QMessageBox::NoButton,
         QMessageBox::NoButton},
    };
    for (const row& r : rows) {
        // A new recorder for each row gives it its own answer and an empty list of boxes.
        message_box_recorder recorder(r.answer);
        // The result follows the answer and not the default: the row with No as default answers
        // Yes and expects Yes. In the last row NoButton stands for a closed box and is returned as
        // it is, although Ok is the default.
        EXPECT_EQ(r.show(), r.expected_result) << r.name;
        // Guards front() below, which must not be called on an empty list.
        ASSERT_EQ(recorder.boxes.size(), 1u) << r.name;
        const recorded_box& shown = recorder.boxes.front();
        EXPECT_EQ(shown.icon, r.icon) << r.name;
        EXPECT_EQ(shown.default_button, r.expected_default) << r.name;
        // Equal counts together with the presence check below prove that the two sets match, so an
        // extra button fails as well as a missing one.
        ASSERT_EQ(shown.buttons.size(), r.buttons.size()) << r.name;
        for (const auto& b : r.buttons) {
            // Has to come before at(), which throws when the key is missing.
            ASSERT_TRUE(shown.buttons.count(b.first)) << r.name << " lacks button " << b.first;
            if (!b.second.isEmpty()) {
                EXPECT_EQ(shown.buttons.at(b.first), b.second) << r.name;
            }
        }
    }
}

TEST(MessageBox, RecordsTitleAndTextAndIsDark)
{
    message_box_recorder recorder(QMessageBox::Ok);
    // Leaves out the buttons and the default, so this also covers the short form of the call.
    box::warning(nullptr, QStringLiteral("Can't set metadata"), QStringLiteral("The tool failed.\nTry again."));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].title, QStringLiteral("Can't set metadata"));
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("The tool failed.\nTry again."));

    // Built directly and never shown, because the style sheet is read from the box object itself.
    // The checks look for text in the sheet only; they do not load the images.
    box b(QMessageBox::Information, "T", "x", QMessageBox::Ok, nullptr);
    EXPECT_TRUE(b.styleSheet().contains(QLatin1String("background-color: rgb(47,47,47)")));
    EXPECT_TRUE(b.styleSheet().contains(QLatin1String(":/gui/button/dark_normal.png")));
    EXPECT_TRUE(b.styleSheet().contains(QLatin1String(":/gui/button/dark_pressed.png")));
}

} // namespace
