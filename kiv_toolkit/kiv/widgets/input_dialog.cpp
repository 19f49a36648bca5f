/*
 * Asks the user for one number, item or text through a modal QInputDialog that wears a style sheet
 * built here. Each question makes its dialog on the stack, styles and labels it, sets the mode,
 * limits and start value, and hands it to run(), which blocks until the dialog closes. The static
 * new_flat_style is read anew for each question, so a change shows from the next dialog on. What a
 * question returns depends on the bool from run(); the optional ok pointer receives the same bool.
 */
#include "kiv/widgets/input_dialog.h"

namespace kiv {

namespace {

// The universal selector has the lowest specificity, so the type rules joined after it override
// these colours wherever they name their own.
const char* const common_top = "* {background: none;background-color: rgb(47,47,47);border-image: none;color: rgb(198,213,210); }";
// The disabled rule stands after the hover rule because the later of two equally specific matches
// wins, so a disabled button keeps its grey text.
const char* const common_hover_disabled =
    "QAbstractButton::hover{color:#f0f0f0;}QAbstractButton::disabled{color:rgba(129,136,133,50%);}";
// The add-line and sub-line heights of 0 take away the scroll bar's arrow buttons; min-height
// keeps the handle large enough to grab in a very long list.
const char* const common_bottom =
    "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}"
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"
    "QScrollBar:vertical{border: none; background-color:rgb(47,47,47); width:11px; margin: 0px 0px 0px 0px; }"
    "QScrollBar::handle:vertical{border: 1px solid black; border-radius: 5px; background: rgb(0,0,0); min-height: 20px;}"
    "QScrollBar::add-line:vertical{background: black; height: 0px; subcontrol-position: bottom; subcontrol-origin: margin;}"
    "QScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: top; subcontrol-origin: margin;}";

QString dark_style()
{
    // The QString wrapper is needed: two plain char pointers cannot be added. Neighbouring
    // literals without a plus are already joined by the compiler.
    return QString(common_top) +
           "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 stretch;}"
           "QAbstractButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.png) 3 stretch;}" +
           common_hover_disabled +
           "QLineEdit { border: 1px solid rgb(99,99,99); background-color: rgb(38,38,38); }"
           "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}"
           "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}"
           "QComboBox QAbstractItemView::item{padding-left:0.5em;}"
           "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border-width:0px;border-left:1px solid rgb(99,99,99);}" +
           common_bottom;
}

QString flat_style()
{
    // Has the same parts in the same order as dark_style(), but without borders and button images.
    // A pressed button therefore looks like a resting one, and only the hover colour gives
    // feedback.
    return QString(common_top) +
           "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; border:none;}"
           "QAbstractButton::pressed{border-style:none;border:none;}" +
           common_hover_disabled +
           "QLineEdit {background:rgb(38,38,38);color:rgb(220,220,220);border:none;selection-background-color:rgb(198,213,210);selection-color:#000;}"
           "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border:none;selection-color:#000;color:rgb(160,160,160);}"
           "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);background-color:rgb(36,36,36);border:none;selection-color:#000;color:rgb(198,213,210);}"
           "QComboBox QAbstractItemView::item{padding-left:0.5em;}"
           "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border:none;}" +
           common_bottom;
}

// Must run before the dialog is shown, because the style functions change window flags.
void prepare(QInputDialog& dialog, const QString& title, const QString& label)
{
    if (input_dialog::new_flat_style)
        style_dialog_flat(dialog);
    else
        style_dialog(dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
}

// Writes ok on acceptance and on cancel alike, so the caller's variable is set either way; a null
// ok is allowed.
bool run(QInputDialog& dialog, bool* ok)
{
    // exec() runs its own event loop until the dialog closes. Escape and the window's close button
    // give Rejected and so count as cancel.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted;
}

} // namespace

// One flag for the whole program, dark by default.
bool input_dialog::new_flat_style = false;

void style_dialog(QInputDialog& dialog)
{
    // Only the help button's bit is cleared, so flags passed in by the caller survive.
    // setWindowFlags() hides a visible widget, which is why styling comes before exec().
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setStyleSheet(dark_style());
}

void style_dialog_flat(QInputDialog& dialog)
{
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setStyleSheet(flat_style());
}

// On cancel the caller's value comes back untouched, neither rounded nor clamped: with value 200
// and maximum 100 the dialog shows 100, OK returns 100 and cancel returns 200.
double input_dialog::get_double(QWidget* parent, const QString& title, const QString& label, double value,
                                double minimum, double maximum, int decimals, bool* ok, Qt::WindowFlags flags)
{
    QInputDialog dialog(parent, flags);
    prepare(dialog, title, label);
    dialog.setInputMode(QInputDialog::DoubleInput);
    // Decimals come first, since the spin box rounds its limits and value to the decimals in
    // force: 0.1234 set while two are in force would become 0.12. The range precedes the value
    // because a value is clamped to the current range.
    dialog.setDoubleDecimals(decimals);
    dialog.setDoubleRange(minimum, maximum);
    dialog.setDoubleValue(value);
    return run(dialog, ok) ? dialog.doubleValue() : value;
}

// As in get_double(), cancel returns the value as given: 15 in a range of 0 to 10 shows as 10, but
// cancel gives 15. The step only drives the arrows, so with step 5 a typed 7 is still accepted.
int input_dialog::get_int(QWidget* parent, const QString& title, const QString& label, int value, int minimum,
                          int maximum, int step, bool* ok, Qt::WindowFlags flags)
{
    QInputDialog dialog(parent, flags);
    prepare(dialog, title, label);
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(minimum, maximum);
    dialog.setIntValue(value);
    dialog.setIntStep(step);
    return run(dialog, ok) ? dialog.intValue() : value;
}

QString input_dialog::get_item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                               int current, bool editable, bool* ok, Qt::WindowFlags flags,
                               Qt::InputMethodHints hints)
{
    // items.at() needs a valid index, so anything else starts with an empty text: with three items
    // both -1 and 3 do. The same text is the answer on cancel, so only ok tells a cancel from
    // picking the start item again.
    const QString start = current >= 0 && current < items.size() ? items.at(current) : QString();
    QInputDialog dialog(parent, flags);
    prepare(dialog, title, label);
    // The items go in before the start text, so that the text can be found among them.
    dialog.setComboBoxItems(items);
    dialog.setTextValue(start);
    dialog.setComboBoxEditable(editable);
    dialog.setInputMethodHints(hints);
    return run(dialog, ok) ? dialog.textValue() : start;
}

QString input_dialog::get_multi_line_text(QWidget* parent, const QString& title, const QString& label,
                                          const QString& text, bool* ok, Qt::WindowFlags flags,
                                          Qt::InputMethodHints hints)
{
    QInputDialog dialog(parent, flags);
    if (new_flat_style)
        style_dialog_flat(dialog);
    else
        style_dialog(dialog);
    // Chosen before the text is set, so that the text goes to the multi-line editor. setOptions()
    // replaces the whole set of options rather than adding one.
    dialog.setOptions(QInputDialog::UsePlainTextEditForTextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setInputMethodHints(hints);
    // Cancel drops the text passed in. An accepted empty text looks the same, so a caller who must
    // tell them apart needs ok.
    return run(dialog, ok) ? dialog.textValue() : QString();
}

QString input_dialog::get_text(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                               const QString& text, bool* ok, Qt::WindowFlags flags, Qt::InputMethodHints hints,
                               QString ok_text, QString cancel_text)
{
    QInputDialog dialog(parent, flags);
    prepare(dialog, title, label);
    dialog.setTextValue(text);
    dialog.setTextEchoMode(echo);
    dialog.setInputMethodHints(hints);
    // An empty caption leaves Qt's own button text in place.
    if (!ok_text.isEmpty())
        dialog.setOkButtonText(ok_text);
    if (!cancel_text.isEmpty())
        dialog.setCancelButtonText(cancel_text);
    return run(dialog, ok) ? dialog.textValue() : QString();
}

} // namespace kiv
