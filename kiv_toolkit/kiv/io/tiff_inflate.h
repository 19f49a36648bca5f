#pragma once
// The deflate stream of one TIFF strip or tile decoded to exactly the unit's
// bytes, or refused. libtiff's own deflate decoder, built on libdeflate,
// calls a unit read whole when its stream holds more than the unit or ends
// early in a way that decodes as more: libdeflate stops short of a copy that
// does not fit, and libtiff takes "no room left" for done, so the end of the
// unit is whatever its buffer held before. Here libdeflate decodes a stream
// that ends where its unit does; any other goes through zlib, which fills the
// unit from the stream and reads the stream on to its end. A unit is whole
// only when its stream ends, its checksum right, no earlier than the unit: a
// stream that runs on past its unit (some writers store the last strip
// whole) still has to end right, since data that no longer decodes in step
// (zeros where a copy still being written stops, a changed byte) fills any
// room given it. What is read past the unit is bounded by what a writer
// stores there: a stream that holds more than a whole unit beyond its own
// is not read further, so that the cost follows the picture, not the stream.
#include <cstddef>

struct libdeflate_decompressor;

namespace kiv {

// A unit's data lies in the file whenever it is decoded: one not whole is
// damaged, whether its stream stops short, fails its checks or never ends,
// or holds far more than its unit.
enum class inflate_result {
    whole,
    damaged,
    overruns, // it runs on past the unit by more than `beyond` bytes
};

// One per thread.
class unit_inflater {
public:
    unit_inflater();
    ~unit_inflater();
    unit_inflater(const unit_inflater&) = delete;
    unit_inflater& operator=(const unit_inflater&) = delete;

    // The zlib stream of n bytes at in, decoded into the `bytes` bytes at out
    // (which hold the stream's first bytes, whatever the result); the stream
    // may decode to at most `beyond` bytes past them (a whole strip's or
    // tile's).
    inflate_result inflate(const unsigned char* in, std::size_t n, unsigned char* out, std::size_t bytes,
                           std::size_t beyond);

    // The same with the unit's bytes counted and dropped, not kept: what it
    // holds is a few kilobytes, whatever the unit's size.
    inflate_result ends(const unsigned char* in, std::size_t n, std::size_t bytes, std::size_t beyond);

    // The same through zlib alone, for a stream libdeflate was seen not to
    // fit into the unit.
    inflate_result inflate_past(const unsigned char* in, std::size_t n, unsigned char* out, std::size_t bytes,
                                std::size_t beyond);

private:
    libdeflate_decompressor* fast_ = nullptr;
};

} // namespace kiv
