/*
 * Shows the application-wide options in one dialog and saves them together. The constructor reads
 * each option from the store into a widget, and accept_settings() checks the entries and writes
 * them back, so closing the dialog any other way leaves the store as it was. Faders and number
 * fields are tied by small hooks, and the two grid colours live in members that their swatches
 * paint and change. The memory line is computed anew from the buffer field, the system's figures
 * and the recent images whenever that field changes. A new option needs both a read in the
 * constructor and a write in accept_settings(), under the same key.
 */
#include "panels/dialog_settings.h"
#include "kiv/base/event_turns.h"
#include "kiv/base/system_memory.h"
#include "kiv/metadata/metadata_spec.h"
#include "kiv/ui/language.h"
#include "kiv/ui/message_box.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/label.h"
#include "kiv/widgets/qt_hybrid.h"
#include "workflow/output_naming.h"
#include "workflow/recent_images.h"
#include "workflow/save_formats.h"
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>
#include <thread>

namespace {

constexpr kiv::pixel_argb icon_highlight = 0xFFF0F0F0u;
constexpr kiv::pixel_argb icon_normal = 0xFF818885u;

// Kept as a plain marked string because file-level constants are initialised before main installs
// the translators. tr() translates it where the tooltip is set, under the class name given here as
// context.
const char* buffer_tooltip =
    QT_TRANSLATE_NOOP("sv_dialog_settings",
                      "You can optionally reserve a certain amount of memory to keep the most recent images loaded "
                      "for faster switching between them.\nThe memory is an upper limit and not immediatly "
                      "reserved. Also only up to 95% of physical memory will be used.");

// The standard library may report 0 when the thread count is unknown; that becomes 1, so callers
// can divide by the result.
int hardware_threads()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// Writes up to six significant digits without trailing zeros: 20.0 becomes "20" and 12.5 becomes
// "12.5". Whole values therefore come out as text that toInt() can read back.
QString number_text(float value)
{
    return QString::number(double(value), 'g', 6);
}

kiv::checkbox* make_box(const QString& text, bool checked)
{
    auto* box = new kiv::checkbox(text);
    box->setChecked(checked);
    return box;
}

// A width of 0 leaves the field free to grow with its layout.
kiv::lineedit* make_edit(const QString& text, int width)
{
    auto* edit = new kiv::lineedit;
    edit->setText(text);
    if (width > 0)
        edit->setFixedWidth(width);
    return edit;
}

// The bold face is asked for by its own family name as well as by weight; 75 is the bold weight on
// Qt 5's scale.
QFont free_sans(int points, bool bold = false)
{
    QFont font(bold ? "FreeSansBold" : "FreeSans", points);
    if (bold)
        font.setWeight(75);
    return font;
}

} // namespace

// Goes through the text form, so a stored number and a typed string are treated alike. "8" gives
// 8, " 250 " is trimmed and capped to 100, and "0", "-3", "abc" or an empty text give the hardware
// thread count.
int sv_dialog_settings::valid_core_count(const QVariant& value)
{
    bool ok = false;
    const int count = value.toString().trimmed().toInt(&ok);
    if (!ok || count < 1)
        return hardware_threads();
    return std::min(count, 100);
}

// Builds the rows from top to bottom in a grid of three columns. The widgets are created without a
// parent; adding them to the layout makes them children of the dialog, which then deletes them.
sv_dialog_settings::sv_dialog_settings(QWidget* parent, QSettings& store, const recent_image_buffer& recent_images)
    : QDialog(parent), settings(&store), recent(recent_images)
{
    QSettings& s = *settings;
    setWindowTitle(tr("Settings"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setStyleSheet("background-color:rgb(47,47,47);color:rgb(198,213,210);");
    setFont(free_sans(12));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    int row = 0;
    // Both helpers take the next free row across all three columns and advance the shared counter.
    // Rows filled by hand below must do the same: they use row for the first widget and row++ for
    // the last, or the next row would be laid on top of them.
    auto add_row = [&](QWidget* widget) { grid->addWidget(widget, row++, 0, 1, 3); };
    auto add_box_row = [&](QLayout* layout) { grid->addLayout(layout, row++, 0, 1, 3); };

    auto* heading = new kiv::label(tr("Output Format:"));
    heading->setFont(free_sans(14, true));
    add_row(heading);

    // Output formats and their quality.
    png_box = make_box(tr("PNG"), s.value("settings_format_png", true).toBool());
    tiff_box = make_box(tr("TIFF"), s.value("settings_format_tiff", false).toBool());
    jpeg_box = make_box(tr("JPEG"), s.value("settings_format_jpeg", false).toBool());
    bmp_box = make_box(tr("BMP"), s.value("settings_format_bmp", false).toBool());
    const int png_compression = png_compression_setting(s);
    png_compression_edit = make_edit(QString::number(png_compression), 20);
    // A QIntValidator still lets the field be empty while typing, so accept_settings() has to
    // parse and check the number again.
    png_compression_edit->setValidator(new QIntValidator(0, 9, png_compression_edit));
    png_compression_fader = new kiv::fader_small(0, 9, 1, false);
    // Wide enough to show "100" in the dialog font.
    jpeg_quality_edit = make_edit(s.value("settings_format_jpeg_quality", 100).toString(), 36);
    jpeg_quality_fader = new kiv::fader_small(1, 100, 100, false);
    // The faders get their values before couple() installs the hooks, so setting them here does
    // not rewrite the texts taken from the store.
    png_compression_fader->set_value(float(png_compression), false);
    jpeg_quality_fader->set_value(s.value("settings_format_jpeg_quality", 100).toFloat(), false);
    auto* compression_label = new kiv::label(tr("Compression:"));
    auto* quality_label = new kiv::label(tr("Quality:"));
    compression_label->setFont(free_sans(9));
    quality_label->setFont(free_sans(9));
    auto* formats = new QGridLayout;
    formats->setContentsMargins(0, 0, 0, 0);
    formats->addWidget(png_box, 0, 0);
    formats->addWidget(compression_label, 0, 1, Qt::AlignBottom);
    formats->addWidget(png_compression_edit, 0, 2, Qt::AlignLeft);
    formats->addWidget(jpeg_box, 0, 3);
    formats->addWidget(quality_label, 0, 4, Qt::AlignBottom);
    formats->addWidget(jpeg_quality_edit, 0, 5, Qt::AlignLeft);
    formats->addWidget(png_compression_fader, 1, 1, 1, 2);
    formats->addWidget(jpeg_quality_fader, 1, 4, 1, 2);
    formats->addWidget(bmp_box, 2, 0);
    formats->addWidget(tiff_box, 2, 3);
    add_box_row(formats);
    add_row(new QWidget);

    // Ties one direction only, from fader to field. The hook keeps a bare pointer to the field;
    // both widgets belong to this dialog and go away with it.
    auto couple = [](kiv::fader* fader, kiv::lineedit* edit) {
        fader->value_changed_hook = [edit](float value) { edit->setText(number_text(value)); };
    };
    couple(png_compression_fader, png_compression_edit);
    couple(jpeg_quality_fader, jpeg_quality_edit);
    // Typing a whole number moves the quality faders with it.
    auto follow = [](kiv::lineedit* edit, kiv::fader* fader) {
        // Together with couple() this forms a circle that ends by itself: moving the fader to 7
        // writes "7", which sets the fader to 7, and writing the same text again emits no
        // textChanged. Text that is not a whole number, such as an empty field during typing,
        // leaves the fader where it is.
        connect(edit, &QLineEdit::textChanged, fader, [fader](const QString& text) {
            bool ok = false;
            const int value = text.toInt(&ok);
            if (ok)
                fader->set_value(float(value), false);
        });
    };
    follow(png_compression_edit, png_compression_fader);
    follow(jpeg_quality_edit, jpeg_quality_fader);

    postfix_edit = make_edit(s.value("settings_file_postfix", "_mv").toString(), 0);
    postfix_edit->setMaximumWidth(100);
    {
        auto* line = new QHBoxLayout;
        line->addWidget(new kiv::label(tr("Suffix for output files:")));
        line->addWidget(postfix_edit, 1);
        add_box_row(line);
    }

    reopen_box = make_box(tr("Reopen last files on program start"), s.value("settings_reopen", true).toBool());
    append_background_box = make_box(tr("Append background name to filename"),
                                     s.value("settings_append_background_name", true).toBool());
    keep_brush_box = make_box(tr("Keep brush when switching images"), s.value("settings_keep_brush", false).toBool());
    add_row(reopen_box);
    add_row(append_background_box);
    add_row(keep_brush_box);

    wheel_speed_edit = make_edit(s.value("settings_mouse_wheel_speed", 100).toString(), 40);
    // The field accepts up to 1000 while the fader ends at 400. accept_settings() stores the
    // field's number, so a speed of 800 can be typed although the fader cannot reach it.
    wheel_speed_edit->setValidator(new QIntValidator(1, 1000, wheel_speed_edit));
    wheel_speed_fader = new kiv::fader_medium(1, 400, 100, false);
    wheel_speed_fader->set_value(s.value("settings_mouse_wheel_speed", 100).toFloat(), false);
    couple(wheel_speed_fader, wheel_speed_edit);
    {
        auto* line = new QHBoxLayout;
        line->addWidget(new kiv::label(tr("Mouse wheel speed:")));
        line->addWidget(wheel_speed_edit);
        line->addWidget(wheel_speed_fader, 1);
        add_box_row(line);
    }

    custom_core_box = make_box(tr("Use custom CPU core count:"),
                               s.value("settings_custom_core_count_enabled", false).toBool());
    // Shows the stored count as it is; valid_core_count() corrects it only when the settings are
    // saved.
    core_count_edit = make_edit(s.value("settings_custom_core_count", hardware_threads()).toString(), 20);
    core_count_edit->setValidator(new QIntValidator(1, 100, core_count_edit));
    // The box and its field share a row, so only the second call advances the counter.
    grid->addWidget(custom_core_box, row, 0, 1, 2);
    grid->addWidget(core_count_edit, row++, 2, Qt::AlignLeft);

    white_brush_box = make_box(tr("Disable color recovery and desaturation with the white brush"),
                               s.value("settings_white_brush_disables_color_correction", false).toBool());
    add_row(white_brush_box);
    add_row(new kiv::label(tr("Some color profiles are not compatible with all output formats.\nIn this case "
                              "another color profile must be used. Use:")));
    {
        auto* srgb = new kiv::radio(tr("sRGB"));
        auto* adobe = new kiv::radio(tr("AdobeRGB"));
        srgb_radio = srgb;
        adobe_radio = adobe;
        // A stored value other than these two checks neither button. If the person picks none,
        // accept_settings() writes "invalid", which comes back here as no selection again.
        const QString profile = s.value("d50_fallback_profile", "srgb").toString();
        srgb->setChecked(profile == "srgb");
        adobe->setChecked(profile == "adobe");
        auto* line = new QHBoxLayout;
        line->addWidget(srgb);
        line->addSpacing(10);
        line->addWidget(adobe);
        line->addStretch();
        grid->addLayout(line, row++, 0, 1, 3, Qt::AlignLeft);
    }

    auto_save_on_load_box = make_box(tr("Auto save only immediately after loading an image"),
                                     s.value("auto_save_only_when_loading", false).toBool());
    auto_save_on_load_box->setToolTip(
        tr("When this option is active the \"Auto Save\" feature will only save the result directly after an image "
           "has been loaded.\nThis means that changes to the image are not saved. This mode is only for some "
           "special usage cases like photo booths.\nUnchecked (the default) means that the image is saved before "
           "loading another image or quitting the application."));
    grid->addWidget(auto_save_on_load_box, row++, 0, 1, 3, Qt::AlignLeft);

    fallback_brush_edit = make_edit(s.value("settings_fallback_brush", "").toString(), 0);
    fallback_open_button = new kiv::button_dark;
    fallback_clear_button = new kiv::button_dark;
    fallback_open_button->set_icon(":/images/icon_open.png", -1, -1, icon_highlight, icon_normal);
    fallback_clear_button->set_icon(":/images/icon_undo.png", -1, -1, icon_highlight, icon_normal);
    fallback_open_button->setFixedSize(23, 22);
    fallback_clear_button->setFixedSize(23, 22);
    fallback_clear_button->setToolTip(tr("Clears the fallback brush."));
    connect(fallback_open_button, &QPushButton::clicked, this, [this] { choose_fallback_brush(); });
    // Empties only the field; the stored brush changes when "Ok" is pressed.
    connect(fallback_clear_button, &QPushButton::clicked, fallback_brush_edit, &QLineEdit::clear);
    {
        auto* line = new QHBoxLayout;
        line->addWidget(new kiv::label(tr("Fallback brush:")));
        line->addWidget(fallback_brush_edit, 1);
        line->addWidget(fallback_open_button);
        line->addWidget(fallback_clear_button);
        add_box_row(line);
    }

    language_combo = new kiv::combobox;
    // The second argument is the language code kept as item data. It is what the lookup below
    // searches for and what is saved under "lang", so the visible names can change freely.
    language_combo->addItem(QString::fromUtf8("Deutsch"), "de");
    language_combo->addItem(QString::fromUtf8("English"), "en");
    // The literal is split after \xA7 because a hex escape takes in every hex digit that follows:
    // the "a" of "ais" would otherwise become part of the escape.
    language_combo->addItem(QString::fromUtf8("Fran\xC3\xA7" "ais"), "fr");
    language_combo->setMaxVisibleItems(5);
    language_combo->setMinimumWidth(100);
    {
        // findData() gives -1 for a language that is not in the list; English is then selected
        // instead.
        const int index = language_combo->findData(kiv::get_language_suffix("lang"));
        language_combo->setCurrentIndex(index >= 0 ? index : language_combo->findData("en"));
    }
    grid->addWidget(new kiv::label(tr("Language:")), row, 0);
    grid->addWidget(language_combo, row++, 1, 1, 2, Qt::AlignLeft);

    const float grid_size = s.value("settings_grid_size", 20.0f).toFloat();
    grid_size_edit = make_edit(number_text(grid_size), 40);
    grid_size_fader = new kiv::fader_medium(5, 100, 20, false);
    grid_size_fader->set_value(grid_size, false);
    couple(grid_size_fader, grid_size_edit);
    {
        auto* line = new QHBoxLayout;
        line->addWidget(new kiv::label(tr("Transparency grid size:")));
        line->addWidget(grid_size_edit);
        line->addWidget(grid_size_fader, 1);
        add_box_row(line);
    }

    // fromRgba() keeps the alpha byte, which the QColor constructor taking a plain number ignores.
    // The value is read as an unsigned number to match the way accept_settings() writes it.
    grid_color_1 = QColor::fromRgba(s.value("settings_grid_color_1", 0xFF808080u).toUInt());
    grid_color_2 = QColor::fromRgba(s.value("settings_grid_color_2", 0xFFFFFFFFu).toUInt());
    // The swatches hold references to these two members, so pass the members themselves, never
    // temporary copies.
    grid_swatch_1 = make_swatch(grid_color_1);
    grid_swatch_2 = make_swatch(grid_color_2);
    {
        auto* line = new QHBoxLayout;
        line->addWidget(new kiv::label(tr("Transparency grid colors:")));
        line->addWidget(grid_swatch_1);
        line->addWidget(grid_swatch_2);
        line->addStretch();
        add_box_row(line);
    }

    fill_transparent_box = make_box(tr("Remove color information of fully transparent pixels"),
                                    s.value("fill_transparent_with_white", false).toBool());
    fill_transparent_box->setToolTip(
        tr("Fills all fully transparent pixels (A: 0) with white. Often improves file size and/or saving time."));
    add_row(fill_transparent_box);

    companion_box = make_box(tr("Pick Tarnell color metadata"), s.value("pick_tn_color_metadata", false).toBool());
    companion_combo = new kiv::combobox;
    companion_combo->setEditable(false);
    // Fills the list and selects the stored field, so it needs the combo box to exist already.
    fill_companion_fields();
    add_row(companion_box);
    add_row(companion_combo);

    buffer_edit = make_edit(s.value("settings_images_buffer", 0).toString(), 0);
    {
        auto* buffer_label = new kiv::label(tr("Last images buffer (in MB):"));
        buffer_label->setToolTip(tr(buffer_tooltip));
        buffer_edit->setToolTip(tr(buffer_tooltip));
        auto* line = new QHBoxLayout;
        line->addWidget(buffer_label);
        line->addWidget(buffer_edit);
        add_box_row(line);
    }
    const kiv::system_memory memory;
    // If all three figures are 0 there is nothing to show, and the label stays null.
    // update_memory_stats() tests for that, so the call below is harmless in this case.
    if (memory.physical != 0 || memory.available != 0 || memory.process_resident != 0) {
        memory_stats_label = new kiv::label;
        memory_stats_label->setToolTip(tr(buffer_tooltip));
        add_row(memory_stats_label);
        // The line follows each change of the field, so the person sees the effect of a buffer
        // size before saving it.
        connect(buffer_edit, &QLineEdit::textChanged, this, [this] { update_memory_stats(); });
    }
    update_memory_stats();

    ok_button = new kiv::button_dark(tr("Ok"));
    // As the default button it is also pressed by the Enter key.
    ok_button->setDefault(true);
    ok_button->setMinimumSize(200, 30);
    connect(ok_button, &QPushButton::clicked, this, [this] { accept_settings(); });
    grid->addWidget(ok_button, row++, 0, 1, 3, Qt::AlignHCenter);

    // Comes last because the size hint depends on every row above, including the text just put
    // into the memory line. A row added after this point would not be counted in the fixed size.
    setFixedSize(sizeHint());
}

// Returns a small colour field that paints the given colour and opens a colour dialog when the
// mouse is released on it. Both handlers keep a reference to the colour, so it must live as long
// as the swatch can still be painted or clicked.
lfgui::qt_hybrid* sv_dialog_settings::make_swatch(QColor& colour)
{
    auto* swatch = new lfgui::qt_hybrid;
    swatch->setFixedSize(30, 19);
    swatch->add_paint_handler([&colour](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(99, 99, 99), 1.0));
        painter.setBrush(colour);
        // The rectangle stays inside the 30 by 19 widget, so the smoothed border is not cut off at
        // the edges.
        painter.drawRect(QRectF(QPointF(1, 1), QPointF(28, 17)));
    });
    swatch->add_mouse_release_handler([&colour, swatch] {
        const QColor chosen = QColorDialog::getColor(colour, nullptr, QString());
        // A cancelled colour dialog returns an invalid colour, and the old one then stays. A
        // chosen one changes only the member; the store gets it with "Ok".
        if (chosen.isValid()) {
            colour = chosen;
            swatch->update();
        }
    });
    return swatch;
}

// Reads the list of metadata fields that another application of the same organisation keeps as
// JSON text in its own user settings. The fields of type color are offered by display name, with
// their code as item data. If that text is missing, malformed or not an array, the list stays
// empty.
void sv_dialog_settings::fill_companion_fields()
{
    QSettings companion(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                        "Tarnell");
    const QJsonDocument document = QJsonDocument::fromJson(companion.value("metadata").toString().toUtf8());
    if (!document.isArray())
        return;
    kiv::metadata_spec_list fields;
    fields.load(document.array());
    for (const kiv::metadata_spec& field : fields.specs)
        if (field.type == kiv::metadata_type::color)
            companion_combo->addItem(field.display_name, field.code);
    // The stored code is looked up after the list is filled. A field that no longer exists gives
    // -1 and leaves the combo box's own selection alone.
    const int index = companion_combo->findData(settings->value("tn_color_metadata").toString());
    if (index >= 0)
        companion_combo->setCurrentIndex(index);
}

// Opens in the place of the stored brush if that file exists, else in the stored photo folder,
// else in the pictures folder. The first choice comes from the store, not from text typed into the
// field since the dialog was opened.
void sv_dialog_settings::choose_fallback_brush()
{
    QString start = settings->value("settings_fallback_brush", "").toString();
    if (!QFileInfo(start).isFile()) {
        start = settings->value("path_photo", "audsfuahdbfgauhsdfouhwefuzhfgwer").toString() + "/";
        if (!QFileInfo(start).isDir())
            start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/";
    }
    const QString chosen = QFileDialog::getOpenFileName(this, tr("Open Fallback Brush"), start, tr("Brush (*.brush)"));
    kiv::let_events_run();
    // A cancelled file dialog returns an empty string; the field then keeps its text.
    if (!chosen.isEmpty())
        fallback_brush_edit->setText(chosen);
}

// Works out the process size with a full buffer. The images already buffered are part of the used
// memory, so they are subtracted once. With 8192 MB available, 500 MB used, 200 MB of it buffered,
// and "1000" in the field, the result is 1000 + 500 - 200 = 1300 MB, shown as 15%, since
// whole-number division drops the rest.
QString sv_dialog_settings::memory_stats_text(uint64_t physical, uint64_t available, uint64_t used,
                                              const QString& buffer_text, uint64_t buffered_bytes)
{
    const int64_t megabyte = 1048576;
    // Text that is not a whole number counts as 0. The sums are signed, so a small buffer cannot
    // make the subtraction wrap around to a huge number.
    const int64_t buffer = buffer_text.toLongLong();
    const int64_t planned = buffer * megabyte + int64_t(used) - int64_t(buffered_bytes);
    // Without an available figure there is no share to show.
    const QString share = available == 0 ? QStringLiteral("?") : QString::number(planned * 100 / int64_t(available));
    // Each arg() call replaces the lowest numbered marker still left, so the calls must stay in
    // the order %1 to %6.
    return tr("Currently a total of %1 MB of %2 MB physical memory are available.\n%3 currently uses %4 MB. With a "
              "full buffer and the currently\nloaded images it would use %5 MB which is %6% of the available memory.")
        .arg(int64_t(available) / megabyte)
        .arg(int64_t(physical) / megabyte)
        .arg(QCoreApplication::applicationName())
        .arg(int64_t(used) / megabyte)
        .arg(planned / megabyte)
        .arg(share);
}

// Reads the system figures afresh on each call, so the text reflects the memory in use at that
// moment. It does nothing when the label was never created or when no figure can be read.
void sv_dialog_settings::update_memory_stats()
{
    const kiv::system_memory memory;
    if (!memory_stats_label || (memory.physical == 0 && memory.available == 0 && memory.process_resident == 0))
        return;
    // The bytes are summed from the live list of recent images, which the dialog only refers to
    // and does not own.
    const uint64_t buffered = buffered_bytes(recent.entries);
    memory_stats_label->setText(memory_stats_text(memory.physical, memory.available, memory.process_resident,
                                                  buffer_edit->text(), buffered));
}

// Runs all checks before the first write, so a refused entry leaves the store untouched and the
// dialog open. A new check belongs above the writes for the same reason.
bool sv_dialog_settings::accept_settings()
{
    // The hook may be unset; calling an empty std::function would throw, so it is tested first.
    if (refused && refused())
        return false;
    if (!png_box->isChecked() && !jpeg_box->isChecked() && !tiff_box->isChecked() && !bmp_box->isChecked()) {
        kiv::message_box::critical(this, tr("Invalid Selection"), tr("You need to select at least one output format."));
        return false;
    }
    bool compression_ok = false;
    // Needs the separate flag because 0 is a valid compression, and toInt() also returns 0 for
    // text it cannot read.
    const int compression = png_compression_edit->text().toInt(&compression_ok);
    if (!compression_ok || compression < 0 || compression > 9) {
        kiv::message_box::critical(this, tr("Invalid PNG Compression Setting"),
                                   tr("PNG Compression Strength Setting not recognized.\nEnter a number between 0 and 9."));
        return false;
    }
    // Here 0 is not a valid quality, so a single test catches an empty field, text that is not a
    // number and a typed 0.
    const int quality = jpeg_quality_edit->text().toInt();
    if (quality == 0) {
        kiv::message_box::critical(this, tr("Invalid JPEG Quality Setting"),
                                   tr("JPEG Quality Setting not recognized.\nEnter a number between 1 and 100."));
        return false;
    }
    // Every later save would otherwise fall back to the default suffix unseen.
    const QString postfix_problem = output_postfix_problem(postfix_edit->text());
    // An empty answer means that the suffix can be used; otherwise the text names the problem and
    // is shown above the general hint.
    if (!postfix_problem.isEmpty()) {
        kiv::message_box::critical(this, tr("Invalid Suffix Setting"),
                                   postfix_problem + "\n" + tr("Enter a suffix without \"/\", \"..\" or control characters."));
        return false;
    }

    QSettings& s = *settings;
    s.setValue("settings_format_png", png_box->isChecked());
    s.setValue("settings_format_tiff", tiff_box->isChecked());
    s.setValue("settings_format_jpeg", jpeg_box->isChecked());
    s.setValue("settings_format_bmp", bmp_box->isChecked());
    s.setValue("settings_format_jpeg_quality", quality);
    s.setValue("settings_format_png_compression", compression);
    s.setValue("settings_file_postfix", postfix_edit->text());
    s.setValue("settings_reopen", reopen_box->isChecked());
    s.setValue("settings_append_background_name", append_background_box->isChecked());
    s.setValue("settings_keep_brush", keep_brush_box->isChecked());
    // Taken from the field, since the fader covers only part of the range the field accepts.
    s.setValue("settings_mouse_wheel_speed", wheel_speed_edit->text().toInt());
    s.setValue("settings_custom_core_count_enabled", custom_core_box->isChecked());
    // The worker count divides the work into strips: never 0.
    s.setValue("settings_custom_core_count", valid_core_count(core_count_edit->text()));
    s.setValue("settings_white_brush_disables_color_correction", white_brush_box->isChecked());
    s.setValue("d50_fallback_profile",
               srgb_radio->isChecked() ? "srgb" : adobe_radio->isChecked() ? "adobe" : "invalid");
    s.setValue("auto_save_only_when_loading", auto_save_on_load_box->isChecked());
    // Stores the item's code, such as "de", not its visible name.
    s.setValue("lang", language_combo->currentData());
    s.setValue("settings_fallback_brush", fallback_brush_edit->text());
    // Written as unsigned numbers with alpha included, the form the constructor passes to
    // fromRgba().
    s.setValue("settings_grid_color_1", uint(grid_color_1.rgba()));
    s.setValue("settings_grid_color_2", uint(grid_color_2.rgba()));
    s.setValue("settings_grid_size", grid_size_fader->value_float());
    s.setValue("fill_transparent_with_white", fill_transparent_box->isChecked());
    s.setValue("pick_tn_color_metadata", companion_box->isChecked());
    s.setValue("tn_color_metadata", companion_combo->currentData());
    const int buffer = buffer_edit->text().toInt();
    // Unreadable, empty and negative entries all become 0, while "512" is kept as 512.
    s.setValue("settings_images_buffer", buffer < 1 ? 0 : buffer);
    // Two options without a control on screen keep their values.
    const QString filter = s.value("settings_file_filter", "normal").toString();
    // "normal" and "raw" are written back unchanged and a missing entry becomes "normal"; a
    // different value is stored as "all".
    s.setValue("settings_file_filter", filter == "normal" || filter == "raw" ? filter : QString("all"));
    s.setValue("color_managed_external_view", s.value("color_managed_external_view", false).toBool());
    // Closes the dialog after the last write, so a caller that sees it accepted already finds the
    // new values in the settings object.
    accept();
    return true;
}
