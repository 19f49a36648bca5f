/*
 * Callbacks that let libtiff read a block of memory as if it were a file. They share one
 * tiff_memory, passed as the handle, whose `at` is the file position: seeking sets it and reading
 * advances it.
 */
#include "kiv/io/tiff_memory.h"
#include <algorithm>
#include <cstring>

namespace kiv {

namespace {

tsize_t memory_read(thandle_t h, tdata_t to, tsize_t n)
{
    auto* m = static_cast<tiff_memory*>(h);
    const toff_t left = m->at < m->size ? m->size - m->at : 0;
    const toff_t count = std::min<toff_t>(toff_t(n), left);
    if (count == 0)
        return 0; // no place past the data is formed, nor one of no data
    std::memcpy(to, m->data + m->at, size_t(count));
    m->at += count;
    return tsize_t(count);
}
tsize_t memory_write(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t memory_seek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<tiff_memory*>(h);
    // Nothing is checked against the size here: a position past the end is kept, and the next read
    // returns 0. The offset is unsigned, so a step back wraps round and the sum still comes out
    // right.
    m->at = whence == SEEK_SET ? off : whence == SEEK_CUR ? m->at + off : m->size + off;
    return m->at;
}
int memory_close(thandle_t) { return 0; }
toff_t memory_size(thandle_t h) { return static_cast<tiff_memory*>(h)->size; }
int memory_map(thandle_t h, tdata_t* base, toff_t* size)
{
    auto* m = static_cast<tiff_memory*>(h);
    *base = const_cast<unsigned char*>(m->data);
    *size = m->size;
    return 1;
}
void memory_unmap(thandle_t, tdata_t, toff_t) {}

} // namespace

TIFF* open_tiff_in_memory(tiff_memory& source, const char* name, const char* mode, TIFFOpenOptions* options)
{
    return TIFFClientOpenExt(name, mode, &source, memory_read, memory_write, memory_seek, memory_close, memory_size,
                             memory_map, memory_unmap, options);
}

} // namespace kiv
