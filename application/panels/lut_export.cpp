/*
 * Builds a colour table by sending a synthetic 4096 x 4096 photo, which holds each 24-bit colour
 * once, through the engine's composite pass and saving the outcome. export_lut is the interactive
 * half with the dialog, the refusal check, the remembered path and the error box. It hands the
 * chosen path to export_lut_to, which needs no window and reports failure by returning false or
 * throwing. Photo, key mask and table share one index, the colour's 0xRRGGBB value, so the
 * finished pixels go into the table without a lookup.
 */
#include "panels/lut_export.h"
#include "kiv/base/event_turns.h"
#include "engine/keying_engine.h"
#include "engine/lut_desaturate.h"
#include "engine/update_images.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/simd/cpu_features.h"
#include "kiv/ui/message_box.h"
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace {

constexpr int side = 4096; // 4096 x 4096 = one pixel per 24-bit colour

// The export's own refresh must not run the mask steps even when the preview
// happens to be 4096 x 4096: the preview is set aside for its length.
class preview_aside {
public:
    // kept_ starts default-constructed, so this swap leaves the preview in that state. The
    // destructor swaps back, also when the refresh throws.
    explicit preview_aside(keying_members::image_qt& preview) : preview_(preview) { std::swap(kept_, preview_); }
    ~preview_aside() { std::swap(kept_, preview_); }
    preview_aside(const preview_aside&) = delete;
    preview_aside& operator=(const preview_aside&) = delete;

private:
    keying_members::image_qt& preview_;
    keying_members::image_qt kept_;
};

} // namespace

// Example: key 2, colour (40, 200, 60), black 0.25, white 0.75, midrange 0.5. The excess s is (400
// - 40 - 60) / 2 = 150 and e is 10 - 150 + 255 = 115. The points become 63, 191 and 127, so the
// lower ramp gives 128 * 52 / 64 = 104.
unsigned char lut_export_mask_value(int r, int g, int b, int key_color, const tone_curve_points& points)
{
    // p and q may be swapped freely: below, they enter only through their sum and their absolute
    // difference.
    int k, p, q;
    if (key_color == 2)
        k = g, p = r, q = b;
    else if (key_color == 1)
        k = r, p = g, q = b;
    else
        k = b, p = g, q = r;
    int s = (2 * k - p - q) / 2; // C++ division truncates toward zero
    if (s < 0)
        s = 0;
    // Falls as the key excess grows: the pure key colour gives 0, a grey 255. Without excess,
    // unequal other channels lift it past 255, up to 382.
    const int e = std::abs(p - q) / 2 - s + 255;
    const int black = static_cast<int>(255.0f * points.black);
    const int white = static_cast<int>(255.0f * points.white);
    // midrange is a fraction of the span from black to white, not a level of its own.
    const int mid = static_cast<int>(static_cast<float>(white - black) * points.midrange + static_cast<float>(black));
    int v;
    // Black is tested first, so with white at or below black the result is a hard step. Otherwise
    // the ramps meet at mid: the lower one ends at 127 at most, the upper one starts at 128.
    if (e <= black)
        v = 0;
    else if (e >= white)
        v = 255;
    else if (e < mid)
        v = 128 * (e - black) / std::max(mid - black, 1);
    else
        v = 127 * (e - mid) / std::max(white - mid, 1) + 128;
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

QString lut_export_start_path(const QSettings& settings)
{
    // The first non-empty entry wins; whether the path still exists is not checked.
    for (const char* key : {"path_lut_export", "path_lut", "path_save", "photo_path"}) {
        const QString path = settings.value(QLatin1String(key), QString()).toString();
        if (!path.isEmpty())
            return path;
    }
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/";
}

void export_lut(QWidget& window, QSettings& settings, keying_engine& engine, const std::function<bool()>& refused)
{
    const QString path =
        QFileDialog::getSaveFileName(&window, QCoreApplication::translate("lut_export", "Export LUT"),
                                     lut_export_start_path(settings), QStringLiteral("KIV LUT (*.kivlut)"));
    // Comes before refused() is asked, so the answer takes in what these events changed.
    kiv::let_events_run();
    // What the dialog was opened for may no longer be (the companion may have
    // started a folder batch meanwhile, whose photos the engine now holds).
    if (path.isEmpty() || (refused && refused()))
        return;
    // Remembered for the next export only: the exported table carries the
    // key in its alpha and is no colour look for the next start.
    settings.setValue(QStringLiteral("path_lut_export"), path);
    bool written = false;
    // A thrown error and a plain false end in the same box below. bad_alloc is caught first
    // because it derives from std::exception.
    try {
        written = export_lut_to(engine, path);
    } catch (const std::bad_alloc&) {
        qCritical("export_lut: not enough memory for the table.");
    } catch (const std::exception& e) {
        qCritical("export_lut: %s", e.what());
    }
    if (!written)
        kiv::message_box::critical(
            &window, QCoreApplication::translate("lut_export", "Error"),
            QCoreApplication::translate("lut_export", "The LUT could not be written to\n%1").arg(path));
}

bool export_lut_to(keying_engine& engine, const QString& path)
{
    kiv::profiling_timer timer("exporting LUT", true);
    keying_members::image_w8 opaque(side, side, false);
    keying_members::image_w8 neutral(side, side, false);
    keying_members::image_argb colours(side, side, false);
    keying_members::image_w8 mask(side, side, false);
    keying_members::image_qt result(side, side, false);
    // A failed allocation shows as a null buffer here; throwing lets export_lut log it as lack of
    // memory.
    if (!opaque.data || !neutral.data || !colours.data || !mask.data || result.isNull())
        throw std::bad_alloc();

    opaque.fill(kiv::pixel<1, unsigned char>{{255}});
    // This one buffer serves as stain, brush and polygon layer at once, so a write through one
    // would change all three.
    neutral.fill(kiv::pixel<1, unsigned char>{{127}});
    timer.lap("init 0 and 127");

    // Fills the rows as one unbroken array. Colour (40, 200, 60) is word 2672700, which is row
    // 652, column 2108.
    uint32_t* words = reinterpret_cast<uint32_t*>(colours.data);
    for (uint32_t i = 0; i < kiv::lut_full_count; ++i)
        words[i] = 0xFF000000u | i;
    timer.lap("init LUT");

    const tone_curve_points points = engine.tone_curve();
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g) {
            // The same index as in the photo, so each mask byte lies on the pixel of its own
            // colour.
            unsigned char* out = mask.data + (static_cast<size_t>(r) << 16) + (static_cast<size_t>(g) << 8);
            for (int b = 0; b < 256; ++b)
                out[b] = lut_export_mask_value(r, g, b, engine.key_color, points);
        }
    timer.lap("calculate mask");

    // The composite pass reads the key colour's desaturation table, which only
    // a refresh of the preview builds; without a photo there may be none yet.
    kiv::build_desaturation_table(
        kiv::desaturation_lattice(engine.key_color, engine.lut_desaturate_red, engine.lut_desaturate_green, engine.lut_desaturate_blue),
        engine.desaturation_table);
    // Keeps the engine's record of the table's key in step with the table just built.
    engine.desaturation_key = engine.key_color;

    update_images_parameters request;
    request.area = QRect();
    request.engine = &engine;
    request.photo = kiv::image_access_argb32{reinterpret_cast<kiv::pixel_argb*>(colours.data), side, side, 0};
    request.mask_file = &opaque;
    request.stain_mask = &neutral;
    request.key_mask = &mask;
    request.brush_layer = &neutral;
    request.polygon_layer = &neutral;
    request.target = &result;
    request.crop_x = 0;
    request.crop_y = 0;
    request.crop_width = side;
    request.crop_height = side;
    request.overlays = false;
    request.view_mode = 3;
    {
        // Needs a name: an unnamed temporary would put the preview back before the pass runs.
        const preview_aside aside(engine.preview);
        if (kiv::use_avx2())
            update_images_avx2(request);
        else
            update_images_sse2(request);
    }
    // The pass had the image by pointer and could have replaced it; the copy below reads 4096 rows
    // of 4096 pixels.
    if (result.width() != side || result.height() != side)
        return false;

    kiv::lut_rgba_variable table;
    table.edge_length = 256;
    table.title = "LUT created with Norvath - Moravel";
    table.values_full.resize(kiv::lut_full_count);
    for (int y = 0; y < side; ++y)
        std::memcpy(table.values_full.data() + static_cast<size_t>(y) * side, result.row(y),
                    static_cast<size_t>(side) * 4);
    timer.lap("calculate result image");

    const bool saved = table.save_as_kivlut(path, QFileInfo(path).completeBaseName(),
                                            QCoreApplication::applicationName(), QString());
    timer.lap("save_as_kivlut");
    return saved;
}
