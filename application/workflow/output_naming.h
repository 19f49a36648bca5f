#pragma once
// How saved images are named: output folder, the photo's base name and a
// postfix make the stem; saving adds the background part and the extension.
#include <QString>

// The default postfix ("settings_file_postfix").
extern const char* const default_output_postfix;

// The folder as an absolute, cleaned path with exactly one trailing "/"; a
// value without a trailing "/" names that folder itself. An empty value is
// the fallback folder.
QString output_folder_path(const QString& folder, const QString& fallback);

// A file name without its extension: everything from the last "." of the
// name on is dropped; a name without "." stays whole.
QString file_base_name(const QString& path);

// Why a postfix cannot be used (empty when it can): it is appended to file
// names in the output folder, so it must not lead out of it or carry control
// characters.
QString output_postfix_problem(const QString& postfix);

// The stem: folder alone without a photo, else folder + base + postfix. The
// postfix must have passed output_postfix_problem.
QString output_stem(const QString& folder, const QString& photo_path, const QString& postfix);

// Whether a name (a stem or a written file) lies directly in the folder.
bool lies_in_folder(const QString& name, const QString& folder);

// "Keep original size" with the size and its reduced aspect ratio.
QString keep_original_size_caption(int width, int height);

// The file a save writes for one format ("png", "tif", "jpg", "bmp"): the
// name (stem and background part) and the extension; JPEG and BMP files,
// which hold no transparency, never carry "_transparent_background".
QString output_file_name(const QString& name, const QString& extension);
