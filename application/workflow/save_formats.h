#pragma once
// The formats a save writes, as the settings choose them, and the writing of
// one output file: the whole file (pixels and tags) is made under a hidden
// temporary name beside the target and renamed onto it only when complete,
// so a failed or interrupted write never leaves a partial file under the name.
#include "kiv/image/image_unified.h"
#include <QSettings>
#include <QString>
#include <vector>

struct output_format {
    QString extension; // ".png", ".tif", ".jpg", ".bmp"
    int quality = -1;
    kiv::save_libraries library = kiv::save_libraries::freeimage;
    bool drops_transparent_part = false; // the name loses "_transparent_background"
};

// The writer and quality of a PNG for the compression setting: 0 the fast
// encoder's fast mode, 1 its smaller mode, any other value FreeImage with
// quality c x 11 (zlib level c).
output_format png_format(int compression);

// The stored PNG compression ("settings_format_png_compression"), held to 0-9;
// a value that is no whole number reads as the default 1.
int png_compression_setting(const QSettings& settings);

// The enabled formats in writing order: PNG, TIFF, JPEG, BMP.
std::vector<output_format> enabled_output_formats(const QSettings& settings);

// Writes the image to path (pixels, then the orientation and size tags).
// Returns an empty text on success, else why it failed; nothing is left
// behind on failure and a file already at path stays as it was. A picture
// written whole is kept when its tags could not be written (tags_missing
// of the two steps below says why).
QString write_output_file(const kiv::image_unified<kiv::image_freeimage>& image, const QString& path,
                          const output_format& format);

// The same in two steps, the first of which may run on another thread while
// the caller reads the image too (when the writes at the same time only read
// it: see only_reads_image): the file, pixels and tags, under a hidden name;
// then its rename onto path.
struct hidden_output {
    QString error;     // why the file could not be written; empty when it was
    QString temporary; // the written file, under its hidden name
    QString tags_missing; // why the written file has no tags; empty when it has them
};
hidden_output write_hidden_output(const kiv::image_unified<kiv::image_freeimage>& image, const QString& path,
                                  const output_format& format);
// The rename onto path; the hidden file goes on failure.
QString finish_output_file(const hidden_output& written, const QString& path);
// Removes what write_hidden_output left when the file is not finished after all.
void drop_hidden_output(const hidden_output& written);

// Whether writing the format only reads the image: the fast PNG encoder, and
// JPEG of a 32-bit picture (from a 24-bit copy). FreeImage turns the image
// upside down and back while it writes any other format.
bool only_reads_image(const kiv::image_unified<kiv::image_freeimage>& image, const output_format& format);
