/*
 * Turns logarithmic slider positions into the numbers shown or used, limits typed integers, and
 * builds the buttons, dial backgrounds and picture dialog that several panels need. The pieces are
 * independent of each other and keep no shared state.
 */
#include "panels/panel_rows.h"
#include "kiv/base/event_turns.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/dial.h"
#include "kiv/io/file_patterns.h"
#include <QCoreApplication>
#include <QFileDialog>
#include <QPainter>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

QString log_row_text(float v, int cap)
{
    // Without this case 10^0 would show as 1. For other values, 750 gives 5.62 and shows 5, and
    // 3000 with a cap of 100 shows 100.
    if (v == 0.0f)
        return QStringLiteral("0");
    const double n = std::floor(std::pow(10.0, static_cast<double>(v) / 1000.0));
    // The cap is applied while the number is still a double, so a huge power never reaches the
    // conversion to int.
    return QString::number(static_cast<int>(std::min(n, static_cast<double>(cap))));
}

int smoothness_width(float v)
{
    // Slider 0 gives 1, 750 gives 5, and 2000 or more gives 100; negative positions are raised to
    // 1.
    const double n = std::floor(std::pow(10.0, static_cast<double>(v) / 1000.0));
    return static_cast<int>(std::max(1.0, std::min(n, 100.0)));
}

strict_int_validator::strict_int_validator(int bottom, int top, QObject* parent) : QIntValidator(bottom, top, parent) {}

QValidator::State strict_int_validator::validate(QString& input, int& pos) const
{
    const State state = QIntValidator::validate(input, pos);
    if (state != Intermediate)
        return state;
    bool ok = false;
    // With a range of 10 to 100, "150" is refused but "5" stays, as it can still grow to 50. Empty
    // text does not parse and stays intermediate, so a field can be cleared.
    const qlonglong v = locale().toLongLong(input, &ok);
    // More digits only make a number larger (or, below 0, smaller): one
    // beyond the range can never become valid.
    if (ok && ((v > top() && v >= 0) || (v < bottom() && v < 0)))
        return Invalid;
    return state;
}

kiv::button_dark* make_panel_icon_button(const QString& icon, bool two_colour, bool checkable)
{
    // Made without a parent; the caller has to place it in a layout or otherwise own it.
    auto* b = new kiv::button_dark(nullptr);
    if (two_colour && !icon.isEmpty())
        b->set_multicolor_icon(icon, -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    else if (!icon.isEmpty())
        b->set_icon(icon, -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    b->setCheckable(checkable);
    b->setFixedSize(23, 22);
    return b;
}

void set_dial_raster(kiv_dial* dial)
{
    // Each dial keeps its own copy, loaded at its first paint.
    dial->pre_paint_hook = [raster = QImage()](QPainter& painter, int& dx, int& dy) mutable {
        // The captured image changes here, which is why the lambda is mutable.
        if (raster.isNull())
            raster.load(QStringLiteral(":/gui/poti/raster.png"));
        painter.drawImage(0, 0, raster);
        dx = -2;
        dy = 0;
    };
}

QString pictures_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/";
}

QString ask_image_file(QWidget* parent, const QString& title, const QString& folder)
{
    // The file name is appended directly, hence the slash the folder must end in; Qt opens the
    // dialog in the directory part.
    const QString file = QFileDialog::getOpenFileName(
        parent, title, folder + "dummy.file",
        QCoreApplication::translate("panel_rows", "All Supported Image Files") + " (" +
            kiv::freeimage_file_extensions::filter_normal().join(' ') + ")");
    kiv::let_events_run();
    return file;
}
