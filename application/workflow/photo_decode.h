#pragma once
// The photo loaders' shared steps: a photo from the recent images or the file,
// and the working copy the keying engine reads.
#include "engine/keying_members.h"
#include "workflow/recent_images.h"
#include <QString>
#include <future>
#include <optional>

struct decoded_photo {
    keying_members::image_photo image; // 32 bits per pixel; empty when the file cannot be decoded
    file_stamp stamp;                  // the file as it was before decoding
    bool from_buffer = false;
};

class early_photo_decode;

// Takes the photo from the recent images, else from an early decode of the
// file that still holds, else decodes the file (its tags read, turned upright
// by its orientation tag unless ignore_orientation). A decode runs on another
// thread while this one waits with events running (user input held back),
// so the window paints and the command channel answers however long it takes.
decoded_photo recall_or_decode_photo(const recent_image_buffer& recent, const QString& path, bool ignore_orientation,
                                     early_photo_decode* early = nullptr);

// Whether the file holds a whole JPEG or PNG: its signature and its end
// marker (a file still being copied into place mostly lacks the end).
bool looks_like_whole_jpeg_or_png(const QString& path);

// A photo decoded on another thread ahead of its load: while the load waits
// for its file to settle (the wait sleeps the window anyway), or while a
// folder batch saves the photo before it. Before the file has settled only a
// whole-looking JPEG or PNG is decoded early; the result counts only when the
// file is still what it was before the decode.
class early_photo_decode {
public:
    early_photo_decode() = default;
    early_photo_decode(const early_photo_decode&) = delete;
    early_photo_decode& operator=(const early_photo_decode&) = delete;
    ~early_photo_decode();

    // Does nothing when already started or when the file does not look whole
    // (any file counts as whole once it has settled).
    void start(const QString& path, bool ignore_orientation, bool settled = false);
    // The file being decoded (empty: none).
    const QString& path() const { return path_; }
    // Waits for the decode to end, with events running on a thread that has them.
    void wait();
    // True with the photo when the decode of this path, with this orientation
    // choice, ended and the file is unchanged since it was read (once).
    bool take(const QString& path, bool ignore_orientation, decoded_photo& photo);

private:
    QString path_;
    bool ignore_orientation_ = false;
    std::future<decoded_photo> pending_;
    std::optional<decoded_photo> result_;
};

// The display's profile (sRGB when the display has none); the caller closes it.
void* display_profile();
