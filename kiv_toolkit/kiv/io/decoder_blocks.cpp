/*
 * Lends out memory files for a decoder's input and pixels and keeps at most one of each between
 * uses, so that pages already allocated can serve again. Taking a file empties its slot, so two
 * decodes at once never get the same one; giving it back trims it, then keeps or closes it. The
 * mutex guards the slots only: a file belongs to its taker until given back.
 */
#include "kiv/io/decoder_blocks.h"
#include "kiv/base/regular_file.h"
#include "kiv/base/system_memory.h"
#include "kiv/parallel/image_threaded_process.h"
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::detail {

namespace {

// Kept only while a quarter of the memory is free and the file would take at
// most a quarter of what is free, and never more than this.
constexpr std::size_t max_kept_bytes = std::size_t(512) << 20;

// With 16 GiB of memory and 4 GiB free, a file of 512 MiB is kept; with 3 GiB free none is.
bool room_to_keep(std::size_t bytes)
{
    const system_memory memory;
    return bytes <= max_kept_bytes && memory.physical > 0 && memory.available >= memory.physical / 4 &&
           memory.available / 4 >= bytes;
}

// Counts the pages really taken, not the file's length. On failure it gives the largest number,
// which room_to_keep refuses, so the file is closed.
std::size_t allocated_bytes(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? std::size_t(st.st_blocks) * 512 : ~std::size_t(0);
}

struct kept_files {
    std::mutex mutex;
    shared_file input, output;
};

kept_files& kept()
{
    static kept_files* k = new kept_files; // never destroyed: a decode may end during exit
    return *k;
}

void close_file(const shared_file& file)
{
    if (file.view)
        ::munmap(file.view, file.capacity);
    if (file.fd >= 0)
        ::close(file.fd);
}

shared_file make_file(const char* name, std::size_t capacity)
{
    shared_file file;
    file.fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file.fd < 0)
        return shared_file();
    file.capacity = capacity;
    void* view = MAP_FAILED;
    // The length is set before the seals, which then fix it: no holder of the descriptor can
    // shrink the file under the mapping, where touching lost pages would raise SIGBUS.
    if (::ftruncate(file.fd, off_t(capacity)) == 0 &&
        ::fcntl(file.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        view = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, file.fd, 0);
    if (view == MAP_FAILED) {
        ::close(file.fd);
        return shared_file();
    }
    file.view = static_cast<unsigned char*>(view);
    return file;
}

// A kept file still holds bytes of its last use; a new one reads as zeros.
shared_file take(shared_file kept_files::*slot, const char* name, std::size_t capacity)
{
    shared_file file;
    {
        kept_files& k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        std::swap(file, k.*slot);
    }
    if (file.fd >= 0 && file.capacity >= capacity)
        return file;
    close_file(file);
    return make_file(name, capacity);
}

void give_back(shared_file kept_files::*slot, const shared_file& file, std::size_t used)
{
    if (file.fd < 0)
        return;
    // What a decode left beyond its bytes (a larger picture before, or a
    // decoder that wrote where it should not) goes at once.
    const std::size_t allocated = allocated_bytes(file.fd);
    // Up to 2 MiB of excess stays. The hole leaves the sealed length alone, and is skipped when
    // used reaches the capacity, as fallocate refuses an empty range.
    if (allocated > used && allocated - used > (std::size_t(2) << 20) && used < file.capacity)
        ::fallocate(file.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(used), off_t(file.capacity - used));
    if (room_to_keep(allocated_bytes(file.fd))) {
        kept_files& k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        // Another decode may have filled the slot meanwhile; this file is then closed.
        if ((k.*slot).fd < 0) {
            k.*slot = file;
            return;
        }
    }
    close_file(file);
}

} // namespace

shared_file take_input_file()
{
    return take(&kept_files::input, "moravel-decoder-input", std::size_t(max_picture_file_bytes));
}

void fill_input_file(const shared_file& file, const QByteArray& bytes)
{
    // On all workers: one thread copying into a memory file is a third as fast.
    const std::size_t size = std::min(std::size_t(bytes.size()), file.capacity);
    constexpr std::size_t piece = std::size_t(1) << 20;
    const int pieces = int((size + piece - 1) / piece);
    if (pieces == 0)
        return;
    // Each row stands for one piece of 1 MiB: 2.5 MiB make 3 rows, the last cut short at size.
    // bottom() is inclusive, hence the + 1.
    image_threaded_process(QRect(0, 0, 1, pieces), [&](QRect band) {
        const std::size_t from = std::size_t(band.top()) * piece;
        const std::size_t end = std::min(size, std::size_t(band.bottom() + 1) * piece);
        std::memcpy(file.view + from, bytes.constData() + from, end - from);
    });
}

shared_file take_output_file()
{
    const system_memory memory;
    const std::size_t gib = std::size_t(1) << 30;
    // Whole GiB plus two, so above physical memory: 15.5 GiB give 17.
    return take(&kept_files::output, "moravel-decoder-pixels", (std::size_t(memory.physical) / gib + 2) * gib);
}

void give_back_input_file(const shared_file& file, std::size_t used)
{
    give_back(&kept_files::input, file, used);
}

void give_back_output_file(const shared_file& file, std::size_t used)
{
    give_back(&kept_files::output, file, used);
}

} // namespace kiv::detail
