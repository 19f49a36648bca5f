#pragma once
// Writing a brush file without ever leaving a half-written one: the PNG and
// its tags go to a hidden file beside it, which then replaces the brush file
// in one step. A failure leaves the old brush file as it was.
//
// Every brush file the program writes goes through here, so here is the one
// place that decides what may be replaced: nothing, or a brush file this
// program wrote (is_written_brush_file). Anything else in its place -- a file
// of the user's that merely has the name, a folder, a symbolic link wherever
// it points -- is left as it is and the write fails, saying so.
#include "kiv/image/image_unified.h"
#include <QString>
#include <string>

struct brush_write_result {
    bool ok = false;
    QString error; // what went wrong, for the user
    // Written, but the settings (kept in its tags) are not in it: why, for
    // the user; empty when they are.
    QString settings_missing;
};

// The layer as an 8-bit grey PNG with the record text in "Description".
brush_write_result write_brush_file(const QString& path, const kiv::image_unified<kiv::image_simple<1, unsigned char>>& layer,
                                    const std::string& description);
// The value of every pixel of an untouched brush layer (the stain and
// polygon layers' neutral value too).
constexpr unsigned char neutral_brush_value = 127;

// Starts making, on another thread, the pixels of the file an untouched
// layer of this size will be written as, so that its write does not wait
// for them.
void prepare_untouched_brush_file(int width, int height);
// The same for a layer that may be untouched (nothing when it is not).
void prepare_brush_file(const kiv::image_unified<kiv::image_simple<1, unsigned char>>& layer);
// Only the "Description" of an existing brush file.
brush_write_result write_brush_description(const QString& path, const std::string& description);

// Whether the file begins as a PNG does: a regular file, opened without
// following a link and without waiting (a named pipe is none).
bool has_png_signature(const QString& path);
// Whether the file at `path` is a brush file this program wrote: a regular
// file (not a link to one) holding a PNG no larger than a brush file that
// carries the program's mark (put in every brush file it writes, whatever
// becomes of its tags) or, as earlier versions wrote them, whose
// "Description" carries a sound brush record.
bool is_written_brush_file(const QString& path);
// The same; tags_read (when given) is false when the file carries no mark and
// the metadata tool could not read its tags, so that nothing could tell.
bool written_brush_file(const QString& path, bool* tags_read);
