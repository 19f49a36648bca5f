#pragma once
// The strips and tiles of a camera RAW file built on TIFF (DNG, CR2, NEF,
// ARW, PEF, ORF, RW2 and the like) as its own directories give them, read
// here because LibRaw keeps no size for a tiled picture (what it keeps is the
// end of the tiles' table), reads a table of SHORT byte counts two counts at
// a time, and decodes past the end of a file cut short, or over the zeros of
// a copy still being written, without a word: the picture's last tile comes
// out garbled.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

// What the walk of a camera file's directories found.
struct camera_raw_units {
    // The data is built on TIFF and its directories were followed.
    bool tiff = false;
    // A directory gives a DNG version: the file is a DNG.
    bool dng = false;
    // False, with why: as ending before its picture does when a directory,
    // its values, or a strip or tile of any of them (their chain and the
    // directories under them) does not lie whole within the file, or when
    // the JPEG-coded strip or tile that ends last in the file ends in zeros
    // that run on to the file's end where its end marker should be; as its
    // header damaged when a directory's end shows the zeros of a copy still
    // being written (an entry of no type, a colour matrix's or white
    // balance's fraction over zero, an active area of no rows or columns,
    // values or a strip or tile placed in the file's header), or when the directories name more strips and tiles than the
    // file can hold (each takes two bytes of a table at least); in a DNG,
    // as a strip or tile of its picture without data when the strips or
    // tiles that hold the place asked about are fewer than its picture is
    // divided into, or hold fewer bytes than its coding takes for it (a
    // bit a sample as it is or in lossless JPEG, a bit for 1024 in deflate
    // or lossy JPEG).
    bool whole = true;
    std::string why;
    // The place asked about is the start of, or lies inside, a strip or tile
    // of stated size, or is where a table of such strips or tiles lies: the
    // picture data there is judged by the walk.
    bool names_place = false;
    // The strips and tiles read, each table once: never more than half the
    // file's bytes, whatever its directories name.
    std::uint64_t units_read = 0;
    // The colour fractions read: at most a 4 x 4 matrix's for each entry,
    // the most LibRaw builds colours from.
    std::uint64_t fractions_read = 0;
};

// Walks the directories of data built on TIFF; for other data tiff is false
// and whole true, and so is whole for a directory this cannot follow (LibRaw
// judges it). place: where the picture's data begins as LibRaw found it.
camera_raw_units read_camera_raw_units(const unsigned char* data, std::size_t size, std::uint64_t place = 0);

// read_camera_raw_units(...).whole, with why.
bool camera_raw_units_whole(const unsigned char* data, std::size_t size, std::string& why);

} // namespace kiv
