/*
 * Serves FreeImage's read, seek and tell calls from a block of memory. The handle FreeImage passes
 * back is the bounded_input itself, so the callbacks share its position and its note of running
 * out. A seek may leave the position past the end without noting anything; a read that asks for
 * more than is left does note it.
 */
#include "kiv/io/bounded_input.h"
#include <algorithm>
#include <cstring>

namespace kiv {

namespace {

// With 10 bytes left, a request for 3 items of 4 copies all 10, moves the position by 10 and
// returns 2.
unsigned DLL_CALLCONV read(void* buffer, unsigned item, unsigned count, fi_handle handle)
{
    auto* in = static_cast<bounded_input*>(handle);
    const std::size_t wanted = std::size_t(item) * count;
    const std::size_t left = in->at < in->size ? in->size - in->at : 0;
    // Noted before the throw, which copies nothing and leaves the position where it was.
    if (wanted > left) {
        in->ran_out = true;
        if (in->stop_when_out)
            throw bounded_input::ran_out_error{};
    }
    // Whole items only count, as FreeImage's own memory reader does; the
    // part of one that is there is copied all the same.
    const std::size_t given = std::min(wanted, left);
    if (given > 0)
        std::memcpy(buffer, in->data + in->at, given);
    in->at += given;
    return item == 0 ? 0 : unsigned(given / item);
}

unsigned DLL_CALLCONV write(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

int DLL_CALLCONV seek(fi_handle handle, long offset, int origin)
{
    auto* in = static_cast<bounded_input*>(handle);
    long base = 0;
    if (origin == SEEK_CUR)
        base = long(in->at);
    else if (origin == SEEK_END)
        base = long(in->size);
    else if (origin != SEEK_SET)
        return -1;
    // A step back before the first byte is refused and the position stays.
    if (offset < 0 && -offset > base)
        return -1;
    in->at = std::size_t(base + offset); // past the end is allowed; reading there gives nothing
    return 0;
}

long DLL_CALLCONV tell(fi_handle handle)
{
    return long(static_cast<bounded_input*>(handle)->at);
}

} // namespace

FreeImageIO bounded_input_io()
{
    FreeImageIO io{};
    io.read_proc = read;
    io.write_proc = write;
    io.seek_proc = seek;
    io.tell_proc = tell;
    return io;
}

bool reader_reads_exactly(FREE_IMAGE_FORMAT fif)
{
    switch (fif) {
    case FIF_BMP:
    case FIF_CUT:
    case FIF_DDS:
    case FIF_EXR:
    case FIF_GIF:
    case FIF_HDR:
    case FIF_ICO:
    case FIF_IFF:
    case FIF_JNG:
    case FIF_KOALA:
    case FIF_MNG:
    case FIF_PCD:
    case FIF_PFM:
    case FIF_PICT:
    case FIF_PSD:
    case FIF_RAS:
    case FIF_SGI:
    case FIF_WBMP:
    case FIF_XPM:
        return true;
    // For a format not listed, running out proves nothing about the file.
    default:
        return false;
    }
}

} // namespace kiv
