/*
 * Checks the static input_dialog calls, each of which opens a modal dialog and returns when it
 * closes. Since such a call blocks, every test first arranges an answer that will inspect and
 * close the dialog, and then makes the call. Numbers and list items fall back to the given value
 * on cancel, while texts come back empty; the ok flag tells the two endings apart.
 */
#include "kiv/widgets/input_dialog.h"
#include "support/modal_answer.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using kiv::input_dialog;
using kiv_test::answer_modal;

// Arranges for the next dialog to be filled in by set and then accepted. It must come before the
// call that opens the dialog. The function is captured by value because it runs after accept_with
// has returned.
void accept_with(std::function<void(QInputDialog*)> set)
{
    answer_modal<QInputDialog>([set](QInputDialog* d) {
        set(d);
        // Accepting comes last, since it closes the dialog and fixes what the call returns.
        d->accept();
    });
}

// Like accept_with, arranged before the dialog opens, but leaves through reject.
void cancel()
{
    answer_modal<QInputDialog>([](QInputDialog* d) { d->reject(); });
}

TEST(input_dialog, numbers_return_the_entry_or_the_given_value)
{
    bool ok = false;
    accept_with([](QInputDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Scale");
        EXPECT_EQ(d->labelText(), "Factor:");
        EXPECT_EQ(d->doubleDecimals(), 3);
        EXPECT_DOUBLE_EQ(d->doubleValue(), 1.25);
        d->setDoubleValue(2.5);
    });
    EXPECT_DOUBLE_EQ(input_dialog::get_double(nullptr, "Scale", "Factor:", 1.25, 0, 10, 3, &ok), 2.5);
    EXPECT_TRUE(ok);
    cancel();
    // After a cancel the result is the given 1.25, so a caller that ignores ok still gets a usable
    // number. ok was true from the call before, so false shows that it was written.
    EXPECT_DOUBLE_EQ(input_dialog::get_double(nullptr, "Scale", "Factor:", 1.25, 0, 10, 3, &ok), 1.25);
    EXPECT_FALSE(ok);

    accept_with([](QInputDialog* d) {
        EXPECT_EQ(d->intMinimum(), 1);
        EXPECT_EQ(d->intMaximum(), 50);
        EXPECT_EQ(d->intStep(), 5);
        d->setIntValue(30);
    });
    EXPECT_EQ(input_dialog::get_int(nullptr, "Size", "px:", 10, 1, 50, 5, &ok), 30);
    EXPECT_TRUE(ok);
    cancel();
    // ok may be null, both here and where the argument is left out.
    EXPECT_EQ(input_dialog::get_int(nullptr, "Size", "px:", 10, 1, 50, 5, nullptr), 10);
}

TEST(input_dialog, items_start_at_the_current_index_and_come_back_on_cancel)
{
    const QStringList items{"red", "green", "blue"};
    struct row {
        int current;
        QString on_cancel;
    };
    // Valid indices are 0 to 2, so -1 and 3 lie just outside on either side; with them a cancel
    // returns an empty string instead of an item.
    for (const row& r : {row{1, "green"}, row{-1, ""}, row{3, ""}}) {
        // Starts as true so that the check for false below cannot pass by accident.
        bool ok = true;
        answer_modal<QInputDialog>([r](QInputDialog* d) {
            // For an index outside the list the test does not pin down what the dialog shows
            // first, just what the call returns.
            if (!r.on_cancel.isEmpty()) {
                EXPECT_EQ(d->textValue(), r.on_cancel);
            }
            d->reject();
        });
        EXPECT_EQ(input_dialog::get_item(nullptr, "Key", "Colour:", items, r.current, false, &ok), r.on_cancel)
            << r.current;
        EXPECT_FALSE(ok);
    }
    accept_with([](QInputDialog* d) {
        EXPECT_FALSE(d->isComboBoxEditable());
        d->setTextValue("blue");
    });
    EXPECT_EQ(input_dialog::get_item(nullptr, "Key", "Colour:", items, 0, false), "blue");
}

TEST(input_dialog, texts_return_the_entry_or_nothing)
{
    bool ok = false;
    accept_with([](QInputDialog* d) {
        EXPECT_EQ(d->textEchoMode(), QLineEdit::Password);
        EXPECT_EQ(d->okButtonText(), "Apply");
        EXPECT_EQ(d->cancelButtonText(), "Skip");
        d->setTextValue("typed");
    });
    EXPECT_EQ(input_dialog::get_text(nullptr, "Name", "Name:", QLineEdit::Password, "start", &ok,
                                     Qt::WindowFlags(), Qt::ImhNone, "Apply", "Skip"),
              "typed");
    EXPECT_TRUE(ok);

    // A plain Qt dialog supplies the expected captions, so the test holds in whatever language and
    // style Qt uses for them.
    QInputDialog plain;
    const QString qt_ok = plain.okButtonText();
    const QString qt_cancel = plain.cancelButtonText();
    answer_modal<QInputDialog>([&](QInputDialog* d) {
        EXPECT_EQ(d->okButtonText(), qt_ok);
        EXPECT_EQ(d->cancelButtonText(), qt_cancel);
        d->reject();
    });
    // Unlike numbers and items, a cancelled text does not return the starting "start", so a caller
    // needs ok to tell a cancel from an emptied field.
    EXPECT_EQ(input_dialog::get_text(nullptr, "Name", "Name:", QLineEdit::Normal, "start", nullptr), "");

    accept_with([](QInputDialog* d) {
        // The plain text editor can hold several lines; the line break has to survive the way in
        // and the way out.
        EXPECT_TRUE(d->testOption(QInputDialog::UsePlainTextEditForTextInput));
        EXPECT_EQ(d->textValue(), "line 1\nline 2");
    });
    EXPECT_EQ(input_dialog::get_multi_line_text(nullptr, "Note", "Text:", "line 1\nline 2", &ok), "line 1\nline 2");
    cancel();
    EXPECT_EQ(input_dialog::get_multi_line_text(nullptr, "Note", "Text:", "line 1", &ok), "");
    EXPECT_FALSE(ok);
}

// Both looks are read from inside the open dialog, because the dialog is gone once the call
// returns.
TEST(input_dialog, dark_or_flat_dress)
{
    QString dark, flat;
    // Starts as true, so the check for false also proves that the answer ran.
    bool help_button = true;
    answer_modal<QInputDialog>([&](QInputDialog* d) {
        dark = d->styleSheet();
        help_button = d->windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
        d->reject();
    });
    input_dialog::get_int(nullptr, "t", "l");
    // new_flat_style is a static switch shared by the whole program and affects dialogs opened
    // after it is set.
    input_dialog::new_flat_style = true;
    answer_modal<QInputDialog>([&](QInputDialog* d) {
        flat = d->styleSheet();
        d->reject();
    });
    input_dialog::get_int(nullptr, "t", "l");
    // Put back so that later tests in the same process get the dark look again.
    input_dialog::new_flat_style = false;

    EXPECT_FALSE(help_button);
    EXPECT_TRUE(dark.startsWith("* {background: none;background-color: rgb(47,47,47);border-image: none;color: rgb(198,213,210); }"
                                "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 stretch;}"));
    EXPECT_TRUE(dark.contains("QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border-width:0px;border-left:1px solid rgb(99,99,99);}QComboBox::down-arrow"));
    EXPECT_TRUE(flat.contains("QAbstractButton::pressed{border-style:none;border:none;}QAbstractButton::hover{color:#f0f0f0;}"));
    EXPECT_TRUE(flat.contains("QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border:none;}"));
    // The scroll bar rules close the sheet in both looks.
    for (const QString& s : {dark, flat})
        EXPECT_TRUE(s.endsWith("QScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: top; subcontrol-origin: margin;}"));
}

} // namespace
