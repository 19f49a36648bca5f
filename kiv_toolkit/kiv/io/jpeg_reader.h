#pragma once
// A JPEG decoded through libjpeg's own interface, so that every warning it
// gives is heard: libjpeg goes on past a file that ends early or data it
// cannot decode, fills in what it did not find and says so only in
// warnings, of which TurboJPEG keeps just the last. A decode that met any
// warning not known to be harmless is a failure, and why() says which kind;
// a file that lacks only its end marker, every code of its picture read, is
// not, unless it ends in zeros (a file still being written).
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
#include <jpeglib.h>

namespace kiv {

class jpeg_reader {
public:
    jpeg_reader(const unsigned char* data, std::size_t size);
    ~jpeg_reader();
    jpeg_reader(const jpeg_reader&) = delete;
    jpeg_reader& operator=(const jpeg_reader&) = delete;

    // Reads the markers up to the first scan.
    bool read_header();
    JDIMENSION width() const { return info_.image_width; }
    JDIMENSION height() const { return info_.image_height; }

    // Decodes every row as blue, green, red and alpha (255) into rows of
    // pitch bytes, the top row first, as FreeImage's accurate mode asks
    // libjpeg to: the exact integer transform and smooth chroma upsampling.
    // A CMYK (or YCCK) picture's inks become colours as FreeImage's reader
    // makes them: each of the (inverted) cyan, magenta and yellow times the
    // (inverted) black.
    bool read_pixels(unsigned char* rows, std::size_t pitch);

    // Why the last step failed, as the sentence to tell.
    std::string why() const;

    // Whether bytes were left between the data of a scan (or of a restart
    // interval) and the marker after it. Cameras, webcams and scanners pad
    // there, and libjpeg and every other reader show such a file as
    // written; but a changed byte that puts the codes out of step, ending
    // them early, leaves the same sign, and nothing in the file tells which.
    // The picture is the one every reader shows; it may be damaged.
    bool stray_bytes_after_data() const { return errors_.stray_after_data; }

    struct errors : jpeg_error_mgr {
        std::jmp_buf jump;
        bool cut_short = false;     // the data ended before the picture did (or only its end marker is missing)
        bool damaged = false;       // a part of it could not be decoded
        bool in_scan = false;       // the last marker read started a scan (or was a restart in one)
        bool stray_after_data = false; // bytes were left between a scan's data and a marker
        int components_in_scans = 0; // summed over the scans begun
        std::string first_damage;   // what libjpeg said of the first damage
        std::string fatal;          // what it said when it gave up
    };

private:
    // Whether the scans read so far hold every code of the picture, so that
    // the data ending after them (with no end marker) left nothing out.
    bool every_code_read() const;
    // Whether the file ends in zero bytes that no scan's codes end with.
    bool ends_in_zeros() const;

    const unsigned char* data_;
    std::size_t size_;
    jpeg_decompress_struct info_{};
    errors errors_;
};

} // namespace kiv
