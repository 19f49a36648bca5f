#pragma once
// The memory files shared with the isolated decoder: the file's bytes go in
// through one, the pixels of a picture it reads directly come back through
// another. A fresh memory file costs a cleared page per 4 KiB as it fills,
// as much again as the copy into it; both are kept between decodes while
// memory is plentiful, so that the next picture of a similar size finds its
// pages in place.
#include <QByteArray>
#include <cstddef>

namespace kiv::detail {

// A memory file of the bytes' size, filled by fill_input_file; -1 when it
// cannot be made.
int take_input_file(std::size_t size);
bool fill_input_file(int fd, const QByteArray& bytes);
void give_back_input_file(int fd);

// A memory file of a fixed size the decoder cannot change (it may only write
// within it), with a read-only view of it in this process.
struct output_file {
    int fd = -1;
    std::size_t capacity = 0;
    const unsigned char* view = nullptr;
};
// The capacity covers any picture the memory allows. fd -1 when it cannot be made.
output_file take_output_file();
// used: the bytes the decode wrote.
void give_back_output_file(const output_file& file, std::size_t used);

} // namespace kiv::detail
