#include "workflow/save_formats.h"
#include "kiv/io/image_save.h"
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
        f.quality = compression * 11;
    }
    return f;
}

int png_compression_setting(const QSettings& settings)
{
    bool ok = false;
    const int stored = settings.value("settings_format_png_compression", 1).toInt(&ok);
    return ok ? std::clamp(stored, 0, 9) : 1;
}

std::vector<output_format> enabled_output_formats(const QSettings& settings)
{
    std::vector<output_format> formats;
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            target.absolutePath() + "/." + target.fileName() + "." +
            QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffull, 16) + ".part" + extension;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
    return QString();
}

} // namespace

QString write_output_file(const kiv::image_unified<kiv::image_freeimage>& image, const QString& path,
                          const output_format& format)
{
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        return QStringLiteral("the folder does not exist");
    if (target.isDir())
        return QStringLiteral("a folder has that name");
    const QString temporary = temporary_name_for(path, format.extension);
    if (temporary.isEmpty())
        return QStringLiteral("no temporary name is free");

    const bool ok = image.save(temporary, std::string(), format.quality, format.library, true, true, false);
    if (!ok) {
        QFile::remove(temporary);
        QFile::remove(temporary + "_original");
        // The usual causes: the folder is not writable or the disk is full.
        const QFileInfo folder(target.absolutePath());
        if (!folder.isWritable())
            return QStringLiteral("the folder is not writable");
        return QStringLiteral("the file could not be written");
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return reason;
    }
    return QString();
}
