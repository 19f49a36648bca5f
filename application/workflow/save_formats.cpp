/*
 * Turns the settings into a list of formats and writes a picture in two steps. write_hidden_output
 * makes the complete file under a temporary name, and finish_output_file renames it onto the
 * target; write_output_file runs both in a row. A failure of the first step travels inside
 * hidden_output, and the second step hands it back without touching the disk. A caller that does
 * not go on to the rename has to call drop_hidden_output, or the hidden file stays. Errors are
 * translated texts, and an empty one means success.
 */
#include "workflow/save_formats.h"
#include "kiv/io/image_save.h"
#include "kiv/io/write_error.h"
#include "workflow/tag_reasons.h"
#include "workflow/write_reasons.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

output_format png_format(int compression)
{
    output_format f;
    f.extension = QStringLiteral(".png");
    if (compression == 0 || compression == 1) {
        f.library = kiv::save_libraries::fpng;
        f.quality = compression == 0 ? 100 : 0;
    } else {
        f.library = kiv::save_libraries::freeimage;
        // Setting 6 gives 66 and setting 9 gives 99.
        f.quality = compression * 11;
    }
    return f;
}

int png_compression_setting(const QSettings& settings)
{
    bool ok = false;
    const int stored = settings.value("settings_format_png_compression", 1).toInt(&ok);
    // A stored 12 becomes 9 and -3 becomes 0, while text that is no number gives 1.
    return ok ? std::clamp(stored, 0, 9) : 1;
}

std::vector<output_format> enabled_output_formats(const QSettings& settings)
{
    std::vector<output_format> formats;
    // PNG alone is on by default, so fresh settings give one format; with all four switched off
    // the list is empty.
    if (settings.value("settings_format_png", true).toBool())
        formats.push_back(png_format(png_compression_setting(settings)));
    if (settings.value("settings_format_tiff", false).toBool())
        formats.push_back({QStringLiteral(".tif"), -1, kiv::save_libraries::freeimage, false});
    if (settings.value("settings_format_jpeg", false).toBool())
        formats.push_back({QStringLiteral(".jpg"), settings.value("settings_format_jpeg_quality", 100).toInt(),
                           kiv::save_libraries::freeimage, true});
    if (settings.value("settings_format_bmp", false).toBool())
        formats.push_back({QStringLiteral(".bmp"), -1, kiv::save_libraries::freeimage, true});
    return formats;
}

namespace {

// A name beside the target that nobody else uses: hidden, with the target's
// extension last (the writer and the metadata tool choose the format by it).
QString temporary_name_for(const QString& path, const QString& extension)
{
    const QFileInfo target(path);
    // For "a.png" a candidate looks like ".a.png.3f09c2.part.png", with up to 12 random hex
    // digits. It lies in the target's own folder, so the later rename does not have to cross file
    // systems.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            target.absolutePath() + "/." + target.fileName() + "." +
            QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffull, 16) + ".part" + extension;
        // exists() follows links and reports a dangling one as absent, so links are asked about
        // separately; otherwise the write could go through the link to another place.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
    return QString();
}

// Why a write failed, in the person's language: it is said in boxes, the
// notice strip and the log alike.
QString reason(const char* text)
{
    // The text arrives in a variable, so the callers mark their literals with QT_TRANSLATE_NOOP
    // for the translation tools to find.
    return QCoreApplication::translate("save_formats", text);
}

// Why the picture could not be written: the system's reason where the writer
// heard one (code, an errno: a full disk, a read-only one), and a folder that
// takes no new file said plainly.
QString failed_write_reason(const QFileInfo& target, int code)
{
    const QFileInfo folder(target.absolutePath());
    // The folder is blamed only when the code is absent or speaks of permissions; a full disk
    // keeps its own reason even if the folder is also read-only.
    if ((code == 0 || code == EACCES || code == EPERM) && !folder.isWritable())
        return reason(QT_TRANSLATE_NOOP("save_formats", "the folder is not writable"));
    if (code != 0)
        return reason(QT_TRANSLATE_NOOP("save_formats", "the file could not be written: %1")).arg(system_write_reason(code));
    return reason(QT_TRANSLATE_NOOP("save_formats", "the file could not be written"));
}

} // namespace

hidden_output write_hidden_output(const kiv::image_unified<kiv::image_freeimage>& image, const QString& path,
                                  const output_format& format)
{
    hidden_output result;
    const QFileInfo target(path);
    if (!target.absoluteDir().exists()) {
        result.error = reason(QT_TRANSLATE_NOOP("save_formats", "the folder does not exist"));
        return result;
    }
    // Found out before the picture is encoded, since the rename onto a folder would fail only
    // after all that work.
    if (target.isDir()) {
        result.error = reason(QT_TRANSLATE_NOOP("save_formats", "a folder has that name"));
        return result;
    }
    const QString temporary = temporary_name_for(path, format.extension);
    if (temporary.isEmpty()) {
        result.error = reason(QT_TRANSLATE_NOOP("save_formats", "no temporary name is free"));
        return result;
    }
    if (!image.save(temporary, std::string(), format.quality, format.library, true, true, false)) {
        // The code is fetched before the clean-up does its own file work.
        const int code = kiv::last_write_error();
        drop_hidden_output({QString(), temporary});
        result.error = failed_write_reason(target, code);
        return result;
    }
    // Set only on success, so dropping a failed result does nothing.
    result.temporary = temporary;
    // The picture is whole whatever became of its tags: it is kept, and
    // what is missing is said.
    result.tags_missing = tag_failure_reason(kiv::last_tag_failure());
    return result;
}

QString finish_output_file(const hidden_output& written, const QString& path)
{
    if (!written.error.isEmpty())
        return written.error;
    const QString& temporary = written.temporary;
    // std::rename replaces a file already at path, whereas QFile::rename refuses to when the name
    // is taken.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        // errno is read before the removal below, which may overwrite it.
        const QString cause = system_write_reason(errno);
        QFile::remove(temporary);
        return reason(QT_TRANSLATE_NOOP("save_formats", "the written file could not take its name: %1")).arg(cause);
    }
    return QString();
}

void drop_hidden_output(const hidden_output& written)
{
    if (written.temporary.isEmpty())
        return;
    // Removing a file that is not there just returns false, so neither name has to exist.
    QFile::remove(written.temporary);
    QFile::remove(written.temporary + "_original");
}

QString write_output_file(const kiv::image_unified<kiv::image_freeimage>& image, const QString& path,
                          const output_format& format)
{
    // tags_missing is lost here; a caller that reports missing tags runs the two steps itself.
    return finish_output_file(write_hidden_output(image, path, format), path);
}

bool only_reads_image(const kiv::image_unified<kiv::image_freeimage>& image, const output_format& format)
{
    // A picture of 3 bytes per pixel gives false here and for JPEG alike, so its writes must not
    // overlap with other reads of the image.
    if (format.library == kiv::save_libraries::fpng)
        return image.bytes_per_pixel() == 4;
    return format.extension == QLatin1String(".jpg") && image.bits_per_pixel() == 32;
}
