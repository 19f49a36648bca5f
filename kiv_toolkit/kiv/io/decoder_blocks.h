#pragma once
// The memory files shared with the isolated decoder: the file's bytes go in
// through one, the pixels of a picture it reads directly come back through
// another. A fresh memory file costs a cleared page per 4 KiB as it fills,
// as much again as the copy into it, and every new view of it a fault per
// page: both files and their views are kept between decodes while memory is
// plentiful, so that the next picture of a similar size finds its pages in
// place.
#include <QByteArray>
#include <cstddef>

namespace kiv::detail {

// A memory file of a fixed capacity, sealed so that the decoder cannot
// resize it under our view (a read past a file's end would end this
// process), with a writable view of all of it in this process.
struct shared_file {
    int fd = -1;
    std::size_t capacity = 0;
    unsigned char* view = nullptr;
};

// The input file, its capacity any picture file's size; fd -1 when it cannot
// be made. fill_input copies the bytes to its start (on all workers).
shared_file take_input_file();
void fill_input_file(const shared_file& file, const QByteArray& bytes);
// The output file, its capacity any picture the memory allows.
shared_file take_output_file();
// used: the bytes the decode wrote at the file's start (what it holds beyond
// them goes at once).
void give_back_input_file(const shared_file& file, std::size_t used);
void give_back_output_file(const shared_file& file, std::size_t used);

} // namespace kiv::detail
