// The brush file of a photo: its settings record built from the engine and
// the panels' values and applied back (through the host), and the writing and
// reading of the file (layer PNG plus the record in its "Description" tag).
#include "kiv/base/profiling_timer.h"
#include "kiv/base/regular_file.h"
#include "kiv/io/image_load.h"
#include "kiv/io/image_save.h"
#include "kiv/metadata/exiftool.h"
#include "workflow/photo_workflow.h"
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"
#include "workflow/tag_reasons.h"
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cstring>

namespace {

using image_w8 = keying_members::image_w8;

void fill_layer(image_w8& layer, int width, int height, unsigned char value)
{
    layer = image_w8(width, height, false);
    if (layer.data)
        std::memset(layer.data, value, static_cast<size_t>(layer.size));
}

void fill_neutral(image_w8& layer, int width, int height)
{
    fill_layer(layer, width, height, neutral_brush_value);
}

// A layer scaled to the photo and cut to the subject, as the thumbnail's refresh takes it.
image_w8 cut_layer(const image_w8& layer, int scaled_w, int scaled_h, QRect cut, unsigned char neutral)
{
    if (!layer.data) {
        image_w8 out;
        fill_layer(out, cut.width(), cut.height(), neutral);
        return out;
    }
    return layer.scaled_fast(scaled_w, scaled_h).cropped(cut.x(), cut.y(), cut.width(), cut.height(), {{0}});
}

} // namespace

QImage photo_workflow::render_brush_thumbnail()
{
    const QRect box = engine().subject_box;
    if (!engine().working_photo() || box.left() > box.right() || box.top() > box.bottom() || box.isNull())
        return QImage();
    kiv::profiling_timer timer("saving thumbnail", true);
    const int w = box.right() - box.left() + 1;
    const int h = box.bottom() - box.top() + 1;
    const QSize bound = brush_thumbnail_bound(w, h);
    const float s = std::min({static_cast<float>(bound.width()) / w, static_cast<float>(bound.height()) / h, 1.0f});
    const int W = engine().working_photo().width();
    const int H = engine().working_photo().height();
    const int sw = static_cast<int>(W * s);
    const int sh = static_cast<int>(H * s);
    const QRect cut(static_cast<int>(box.left() * s), static_cast<int>(box.top() * s), static_cast<int>(w * s),
                    static_cast<int>(h * s));
    if (sw <= 0 || sh <= 0 || cut.width() <= 0 || cut.height() <= 0)
        return QImage();

    image_w8 mask = cut_layer(engine().mask_file, sw, sh, cut, 0);
    image_w8 stains = cut_layer(engine().stain_mask, sw, sh, cut, neutral_brush_value);
    image_w8 keys = cut_layer(engine().key_mask, sw, sh, cut, 0);
    image_w8 brush = cut_layer(engine().brush_layer, sw, sh, cut, neutral_brush_value);
    image_w8 polygon = cut_layer(engine().polygon_layer, sw, sh, cut, neutral_brush_value);
    image_photo small = engine().working_photo().scaled_fast(sw, sh).cropped(cut.x(), cut.y(), cut.width(), cut.height(), 0u);
    // The refresh gives its target the size of the cut photo; made at that
    // size at once, pixels a pass leaves alone stay opaque black.
    image_qt target(cut.width(), cut.height(), true);

    auto request = std::make_unique<update_images_parameters>();
    request->engine = &engine();
    request->photo = small.to_image_access_argb32();
    request->mask_file = &mask;
    request->stain_mask = &stains;
    request->key_mask = &keys;
    request->brush_layer = &brush;
    request->polygon_layer = &polygon;
    request->target = &target;
    // Every pixel handed in lies inside the subject box, itself inside the crop.
    request->crop_x = 0;
    request->crop_y = 0;
    request->crop_width = cut.width();
    request->crop_height = cut.height();
    request->overlays = false;
    request->view_mode = 3;
    {
        // The thumbnail's refresh must not change the photo's own crop or subject box.
        subject_box_hold hold(engine());
        const QRect kept_box = engine().subject_box;
        const auto kept_points = engine().subject_points;
        const crop_rectangle kept_crop = engine().crop_rect;
        engine().update_images(std::move(request));
        engine().subject_box = kept_box;
        engine().subject_points = kept_points;
        engine().crop_rect = kept_crop;
    }
    return static_cast<const QImage&>(target).copy();
}

kiv::packet photo_workflow::make_brush_settings(bool with_thumbnail)
{
    const workflow_options panels = host_.options();
    brush_settings s;
    s.shrink_mask = panels.shrink_mask;
    s.auto_optimize = panels.auto_optimize;
    s.mask_shift_x = engine().mask_shift_x;
    s.mask_shift_y = engine().mask_shift_y;
    s.crop_left = record_crop_edge(engine().crop_rect.x);
    s.crop_right = record_crop_edge(engine().crop_rect.x + engine().crop_rect.width);
    s.crop_top = record_crop_edge(engine().crop_rect.y);
    s.crop_bottom = record_crop_edge(engine().crop_rect.y + engine().crop_rect.height);
    s.photo_shift_x = panels.photo_shift.x();
    s.photo_shift_y = panels.photo_shift.y();
    s.background_blur = panels.background_blur;
    if (panels.has_points) {
        s.black = panels.black;
        s.white = panels.white;
        s.midrange = panels.midrange;
    }
    s.photo_scale = panels.photo_scale;
    if (panels.image_background)
        s.background_path = panels.background_path;
    s.lut_path = panels.lut_path;
    if (with_thumbnail) {
        const QImage thumbnail = render_brush_thumbnail();
        if (!thumbnail.isNull()) {
            s.thumbnail_png = png_bytes(thumbnail);
            const QString key = thumbnail_key(photo_path);
            thumbnails.erase(key);
            thumbnails.emplace(key, thumbnail);
            last_brush_thumbnail = key;
        }
    }
    s.polygon_json = polygons_to_json(engine().polygons);
    return make_brush_record(s);
}

bool photo_workflow::save_brush(bool quiet, const QString& path)
{
    const brush_attempt attempt = write_brush(path);
    if (attempt.ok)
        return true;
    // The edits are still only in memory: keep them marked for the next save.
    brush_modified = true;
    if (quiet)
        log_brush_failure(attempt.file, attempt.error);
    else
        tell_brush_failure(attempt.file, attempt.error, tr("Brush not saved"),
                           tr("The brush file \"%1\" could not be written (%2).\n"
                              "The corrections stay in memory; save again before leaving this photo.")
                               .arg(QDir::toNativeSeparators(attempt.file), attempt.error),
                           batch_start_photo.isEmpty()); // a batch's own writes are told once
    return false;
}

photo_workflow::brush_attempt photo_workflow::write_brush(const QString& path)
{
    kiv::profiling_timer timer("save_brush", true);
    brush_attempt attempt;
    attempt.file = path.isEmpty() ? brush_file_path(photo_path) : path;
    const QString& file = attempt.file;
    if (photo_path.isEmpty())
        return attempt;
    if (!engine().brush_layer.data || engine().brush_layer.width <= 0 || engine().brush_layer.height <= 0) {
        // A photo that could not be decoded has nothing to keep; otherwise a
        // neutral layer of the photo's size (one of any other size would be
        // refused when the photo is opened again).
        if (!brush_modified || !engine().working_photo())
            return attempt;
        fill_neutral(engine().brush_layer, engine().working_photo().width(), engine().working_photo().height());
    }
    timer.lap("pre saving");
    const bool write_layer = (brush_modified || !QFileInfo::exists(file)) && !brush_write_suppressed;
    timer.lap("actual saving");
    attempt.text = hex_encode(make_brush_settings(true).serialize(false));
    const std::string& text = attempt.text;
    if (!write_layer &&
        (brush_write_suppressed || (file == last_brush_path && text == last_brush_description)))
        return attempt;
    // A brush file whose settings could not be read keeps them: only strokes
    // of the person's would be written, with settings that are not its photo's.
    if (settings_not_its_own(photo_path) &&
        QFileInfo(file).absoluteFilePath() == QFileInfo(brush_file_path(photo_path)).absoluteFilePath()) {
        if (write_layer && !brush_write_suppressed) {
            attempt.ok = false;
            attempt.error = unread_settings_kept();
        }
        return attempt;
    }
    // The same layer and text into the file this window just wrote them to,
    // untouched since (a folder batch saves a photo's brush, then leaves the
    // photo and saves it again): the file already is what would be written.
    const QFileInfo existing(file);
    const uint64_t signature = brush_signature();
    if (write_layer && !brush_write_suppressed && existing.absoluteFilePath() == last_written_brush.file &&
        signature == last_written_brush.signature && text == last_written_brush.text &&
        existing.lastModified() == last_written_brush.modified && existing.size() == last_written_brush.size)
        return attempt;

    const brush_write_result written = write_layer ? write_brush_file(file, engine().brush_layer, text)
                                                   : write_brush_description(file, text);
    if (!written.ok) {
        attempt.ok = false;
        attempt.error = written.error;
        return attempt;
    }
    const QString written_file = QFileInfo(file).absoluteFilePath();
    told_brush_failures.erase(written_file);
    forget_untagged(written_file);
    // A batch with the current settings gave them to the photo's brush file.
    if (settings_unread_photo == photo_path && written_file == QFileInfo(brush_file_path(photo_path)).absoluteFilePath())
        settings_unread_photo.clear();
    if (!written.settings_missing.isEmpty()) {
        qWarning("%s", qUtf8Printable(tr("The brush file %1 was saved without its settings: %2")
                                          .arg(file, written.settings_missing)));
        note_untagged(file + ": " + written.settings_missing);
        tell_if_tags_given_up();
    }
    if (write_layer) {
        const QFileInfo now(file);
        last_written_brush = {written_file, signature, text, now.lastModified(), now.size()};
    } else {
        last_written_brush = written_brush();
    }
    // The file now holds this layer: a later load may take it from the buffer.
    if (written_file == QFileInfo(brush_path).absoluteFilePath())
        brush_file_modified = QFileInfo(file).lastModified();
    // And the photo's own brush file holds what was written into it.
    if (photo_path == brush_photo_path && written_file == QFileInfo(brush_file_path(photo_path)).absoluteFilePath()) {
        saved_brush_signature = signature;
        filed_corrections = corrections_signature();
    }
    return attempt;
}

uint64_t photo_workflow::brush_signature()
{
    // The layer and the record without its thumbnail: what a brush file would keep of the state.
    return hash_bytes(hash_layer(hash_start, engine().brush_layer), make_brush_settings(false).serialize(false));
}

bool photo_workflow::should_load_fallback_brush()
{
    const QString fallback = settings.value(QStringLiteral("settings_fallback_brush"), QString()).toString();
    if (fallback.isEmpty() || !QFileInfo(fallback).isFile())
        return false;
    const kiv::packet r = make_brush_settings(false);
    const auto& i = r.int32_values;
    const auto& f = r.float_values;
    return i.size() >= 2 && i[0] == 0 && i[1] == 0 && f.size() >= 4 && f[0] == 0.0f && f[1] == 1.0f &&
           f[2] == 0.5f && f[3] == 1.0f && r.string_values.size() >= 2 && r.string_values[1].empty();
}

bool photo_workflow::flush_unsaved_brush()
{
    if (!brush_modified)
        return true;
    if (brush_write_suppressed || brush_photo_path.isEmpty() || brush_photo_path == photo_path || !engine().brush_layer.data)
        return false;
    const uint64_t signature = brush_signature();
    if (signature == saved_brush_signature)
        return true;
    // The window still holds the outgoing photo's settings; its thumbnail is the
    // one the strip shows for it.
    kiv::packet record = make_brush_settings(false);
    const auto entry = thumbnails.find(thumbnail_key(brush_photo_path));
    if (entry != thumbnails.end() && !entry->second.isNull() && record.string_values.size() >= 3)
        record.string_values[2] = png_bytes(entry->second);
    const QString file = brush_file_path(brush_photo_path);
    const std::string text = hex_encode(record.serialize(false));
    const brush_write_result written = settings_not_its_own(brush_photo_path)
                                           ? brush_write_result{false, unread_settings_kept()}
                                           : write_brush_file(file, engine().brush_layer, text);
    if (!written.ok) {
        log_brush_failure(file, written.error);
        // The photo is left already: what no file took stays in memory for it.
        if (corrections_signature() != filed_corrections)
            keep_corrections(brush_photo_path, text, file, written.error);
        return false;
    }
    forget_untagged(QFileInfo(file).absoluteFilePath());
    if (!written.settings_missing.isEmpty())
        note_untagged(file + ": " + written.settings_missing);
    saved_brush_signature = signature;
    if (QFileInfo(file).absoluteFilePath() == QFileInfo(brush_path).absoluteFilePath())
        brush_file_modified = QFileInfo(file).lastModified();
    return true;
}

namespace {

// Takes a layer read for a photo of W x H: one of another size is refused
// (neither stretched nor read past its end) and a neutral layer used instead.
void accept_layer(workflow_host& host, keying_engine& engine, image_w8&& layer, const QString& file, int W, int H)
{
    if (layer.data && W > 0 && H > 0 && (layer.width != W || layer.height != H)) {
        host.report_problem(QMessageBox::Warning, photo_workflow::tr("Brush not applied"),
                            photo_workflow::tr("The brush file \"%1\" is %2 × %3 pixels but the photo is %4 × %5 "
                                               "pixels, so its corrections were not applied. The file is left "
                                               "as it is.")
                                .arg(QDir::toNativeSeparators(file), QString::number(layer.width),
                                     QString::number(layer.height), QString::number(W), QString::number(H)),
                            // The names given at once: a "%2" in them stays as it is.
                            photo_workflow::tr("\"%1\" is %2 × %3 pixels, the photo %4 × %5")
                                .arg(QFileInfo(file).fileName(), QString::number(layer.width),
                                     QString::number(layer.height), QString::number(W), QString::number(H)));
        fill_neutral(engine.brush_layer, W, H);
        return;
    }
    engine.brush_layer = std::move(layer);
}

// A brush file is a small PNG: one that is no regular file, or larger than a
// brush may be, is not read at all (and gives no layer).
bool brush_file_readable(const QString& file)
{
    std::string why;
    if (kiv::regular_file_within(file, kiv::max_brush_file_bytes, why))
        return true;
    qWarning("The brush file %s is not read: %s", qUtf8Printable(file), why.c_str());
    return false;
}

image_w8 read_layer(const QString& file)
{
    image_w8 layer;
    if (brush_file_readable(file))
        layer.load(file, true, false, true);
    return layer;
}

} // namespace

void photo_workflow::load_brush(bool apply_auto_optimize, QString path)
{
    kiv::profiling_timer timer("load_brush", true);
    engine().mask_shift_x = 0;
    engine().mask_shift_y = 0;

    host_.prepare_points();

    const bool own_brush = path.isEmpty();
    if (own_brush)
        path = brush_file_path(photo_path);
    timer.lap("pre loading");
    // Unsaved corrections of the photo being left reach its brush file first;
    // only a layer that its file holds may be buffered under that file's time.
    const bool layer_in_file = flush_unsaved_brush();
    settings_unread_photo.clear();
    if (engine().brush_layer.data && layer_in_file)
        recent.add_brush(engine().brush_layer, brush_path, brush_file_modified);
    brush_path = path;

    const int W = engine().working_photo().width();
    const int H = engine().working_photo().height();
    // Corrections of this photo that its brush file could not take come back
    // before anything its file, the remote or the fallback brush hold.
    kept_corrections kept;
    const bool from_memory = own_brush && recent.take_corrections(photo_path, kept);
    if (from_memory) {
        engine().brush_layer = std::move(kept.layer);
        if (W > 0 && H > 0 && (engine().brush_layer.width != W || engine().brush_layer.height != H))
            engine().brush_layer = engine().brush_layer.scaled_bilinear(W, H);
    } else if (QFileInfo(path).isFile()) {
        kiv::profiling_timer load_timer("load brush", true);
        QDateTime modified;
        image_w8 layer = recent.brush(path, modified);
        if (layer.data) {
            brush_file_modified = modified;
            load_timer.name += " from buffered images " + path.toStdString();
        } else {
            layer = read_layer(path);
            brush_file_modified = QFileInfo(path).lastModified();
            load_timer.name += " from drive " + path.toStdString();
        }
        accept_layer(host_, engine(), std::move(layer), path, W, H);
    } else if (!remote_brush_path.isEmpty()) {
        path = remote_brush_path;
        accept_layer(host_, engine(), read_layer(path), path, W, H);
    } else if (should_load_fallback_brush()) {
        path = settings.value(QStringLiteral("settings_fallback_brush"), QString()).toString();
        accept_layer(host_, engine(), read_layer(path), path, W, H);
    } else {
        const bool keep = force_keep_brush || settings.value(QStringLiteral("settings_keep_brush"), false).toBool();
        if (keep && engine().brush_layer.width > 0 && engine().brush_layer.height > 0 && engine().brush_layer.data) {
            if (W > 0 && H > 0 && (engine().brush_layer.width != W || engine().brush_layer.height != H))
                engine().brush_layer = engine().brush_layer.scaled_bilinear(W, H);
        } else {
            fill_neutral(engine().brush_layer, W, H);
            // No brush file yet: this layer is written when the photo is left.
            prepare_untouched_brush_file(W, H);
        }
        force_keep_brush = false;
    }

    timer.lap("actual loading/creating");
    brush_modified = false;
    fill_neutral(engine().stain_mask, W, H);

    if (previous_photo_size.width() > 0 && previous_photo_size.height() > 0) {
        const float pw = static_cast<float>(previous_photo_size.width());
        const float ph = static_cast<float>(previous_photo_size.height());
        const crop_rectangle& s = saved_crop_rect;
        crop_rectangle c;
        c.x = static_cast<float>(s.x * W / pw);
        c.y = static_cast<float>(s.y * H / ph);
        c.width = static_cast<float>((s.x + s.width) * W / pw) - c.x;
        c.height = static_cast<float>((s.y + s.height) * H / ph) - c.y;
        engine().crop_rect = c;
    } else if (!engine().crop_placed) {
        engine().crop_rect = {0, 0, static_cast<double>(W), static_cast<double>(H)};
        if (host_.options().shrink_mask)
            engine().mask_shrink();
    }
    if (engine().crop_rect.x + engine().crop_rect.width > W - 1)
        engine().crop_rect.width = W - 1 - engine().crop_rect.x;
    if (engine().crop_rect.y + engine().crop_rect.height > H - 1)
        engine().crop_rect.height = H - 1 - engine().crop_rect.y;
    previous_photo_size = QSize(W, H);
    if (engine().crop_rect.width > 1 && engine().crop_rect.height > 1)
        saved_crop_rect = engine().crop_rect;

    timer.lap("A");
    if (from_memory) {
        // Applied as its file would have been, and still to be written.
        last_brush_description.clear();
        last_brush_path.clear();
        engine().polygons.clear();
        engine().polygon_layer_stale = true;
        if (const std::optional<kiv::packet> record = extract_brush_record(kept.record))
            apply_brush_record(read_brush_record(*record), apply_auto_optimize, path);
        brush_modified = true;
    } else if (!QFileInfo(path).isFile()) {
        brush_modified = true;
        last_brush_description.clear();
        last_brush_path.clear();
    } else {
        bool read = true;
        const kiv::exif_tag_map tags =
            brush_file_readable(path) ? kiv::exiftool::read_tags(path, false, false, &read) : kiv::exif_tag_map();
        if (!read)
            settings_not_read(path);
        const auto description = tags.find(QStringLiteral("Description"));
        last_brush_description = description == tags.end() ? std::string() : description->second.toStdString();
        last_brush_path = path;
        timer.lap("exiftool::read_tags");
        const std::optional<kiv::packet> record = extract_brush_record(last_brush_description);
        engine().polygons.clear();
        engine().polygon_layer_stale = true;
        if (record)
            apply_brush_record(read_brush_record(*record), apply_auto_optimize, path);
    }

    timer.lap("B");
    host_.brush_read();

    timer.lap("C");
    emit thumbnails_changed();
    engine().update_polygons();
    brush_photo_path = photo_path;
    saved_brush_signature = from_memory ? 0 : brush_signature();
    filed_corrections = from_memory ? no_filed_corrections : corrections_signature();
    if (batch_start_photo.isEmpty())
        told_brush_failures.clear();
}

void photo_workflow::settings_not_read(const QString& file)
{
    // A read that failed is no "no record": the controls keep what they
    // showed, which is another photo's.
    settings_unread_photo = photo_path;
    settings_unread_file = file;
    settings_unread_why = tag_failure_reason(kiv::exiftool::given_up() ? kiv::tag_failure::tool_stuck
                                                                       : kiv::tag_failure::tool_failed);
    // A folder batch tells it with the photos it could not save, and for
    // the photo it ends on.
    if (batch_running())
        qWarning("The settings of %s could not be read from %s (%s).", qUtf8Printable(photo_path),
                 qUtf8Printable(file), qUtf8Printable(settings_unread_why));
    else
        tell_settings_not_read();
}

void photo_workflow::tell_settings_not_read()
{
    if (settings_unread_photo.isEmpty() || settings_unread_photo != photo_path)
        return;
    host_.tell_problem(tr("Settings not read"),
                       tr("The settings of \"%1\" could not be read from the brush file \"%2\" (%3). The settings "
                          "on screen are not its own: it is not saved with them unless you save it yourself, and "
                          "its brush file is left as it is.")
                           .arg(QFileInfo(photo_path).fileName(), QDir::toNativeSeparators(settings_unread_file),
                                settings_unread_why),
                       tr("\"%1\": its settings could not be read (%2)")
                           .arg(QFileInfo(photo_path).fileName(), settings_unread_why));
}

bool photo_workflow::settings_not_its_own(const QString& photo) const
{
    if (batch_running() && batch_use_current_settings)
        return false;
    return !settings_unread_photo.isEmpty() && photo == settings_unread_photo;
}

QString photo_workflow::unread_settings_kept() const
{
    return tr("its settings could not be read (%1), and the settings on screen, which are not its photo's, would "
              "replace them; it is left as it is")
        .arg(settings_unread_why);
}

void photo_workflow::apply_brush_record(const brush_settings& r, bool apply_auto_optimize, const QString& path)
{
    kiv::profiling_timer timer("apply brush record", false);
    engine().mask_shift_x = r.mask_shift_x;
    engine().mask_shift_y = r.mask_shift_y;
    host_.apply_record_controls(r, apply_auto_optimize);
    if (r.has_crop) {
        engine().crop_rect = record_crop(r, engine().working_photo().width(), engine().working_photo().height());
        engine().crop_placed = true;
        if (engine().crop_rect.width > 1 && engine().crop_rect.height > 1)
            saved_crop_rect = engine().crop_rect;
    }
    timer.lap("set optimizer");
    if (r.has_paths) {
        if (!r.background_path.isEmpty())
            host_.load_background(r.background_path);
        timer.lap("load_background");
        engine().load_lut(r.lut_path);
        timer.lap("load_lut");
    }
    if (r.has_thumbnail) {
        kiv::profiling_timer thumbnail_timer("loading thumbnail", true);
        const QString key = thumbnail_key(path);
        thumbnails.erase(key);
        thumbnails.emplace(key, QImage::fromData(QByteArray::fromStdString(r.thumbnail_png)));
    }
    if (r.has_polygons) {
        engine().polygons = polygons_from_json(r.polygon_json);
        engine().polygon_layer_stale = true;
    }
    if (r.has_shift_and_blur)
        host_.apply_record_placement(r);
}
