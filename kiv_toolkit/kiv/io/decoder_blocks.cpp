#include "kiv/io/decoder_blocks.h"
#include "kiv/base/system_memory.h"
#include "kiv/parallel/image_threaded_process.h"
#include <algorithm>
#include <cstring>
#include <cerrno>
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

bool room_to_keep(std::size_t bytes)
{
    const system_memory memory;
    return bytes <= max_kept_bytes && memory.physical > 0 && memory.available >= memory.physical / 4 &&
           memory.available / 4 >= bytes;
}

std::size_t allocated_bytes(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? std::size_t(st.st_blocks) * 512 : ~std::size_t(0);
}

struct kept_files {
    std::mutex mutex;
    int input = -1;
    output_file output;
};

kept_files& kept()
{
    static kept_files* k = new kept_files; // never destroyed: a decode may end during exit
    return *k;
}

void close_output(const output_file& file)
{
    if (file.view)
        ::munmap(const_cast<unsigned char*>(file.view), file.capacity);
    if (file.fd >= 0)
        ::close(file.fd);
}

} // namespace

int take_input_file(std::size_t size)
{
    int fd = -1;
    {
        kept_files& k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        std::swap(fd, k.input);
    }
    if (fd < 0)
        fd = ::memfd_create("moravel-decoder-input", MFD_CLOEXEC);
    // A kept file's pages are written over; a shorter file drops the rest.
    if (fd >= 0 && ::ftruncate(fd, off_t(size)) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

bool fill_input_file(int fd, const QByteArray& bytes)
{
    // On all workers: one thread copying into a memory file is a third as fast.
    const std::size_t size = std::size_t(bytes.size());
    if (fd < 0 || size == 0)
        return fd >= 0;
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED)
        return false;
    auto* to = static_cast<unsigned char*>(view);
    constexpr std::size_t piece = std::size_t(1) << 20;
    const int pieces = int((size + piece - 1) / piece);
    image_threaded_process(QRect(0, 0, 1, pieces), [&](QRect band) {
        const std::size_t from = std::size_t(band.top()) * piece;
        const std::size_t end = std::min(size, std::size_t(band.bottom() + 1) * piece);
        std::memcpy(to + from, bytes.constData() + from, end - from);
    });
    ::munmap(view, size);
    return true;
}

void give_back_input_file(int fd)
{
    if (fd < 0)
        return;
    if (room_to_keep(allocated_bytes(fd))) {
        kept_files& k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        if (k.input < 0) {
            k.input = fd;
            return;
        }
    }
    ::close(fd);
}

output_file take_output_file()
{
    const system_memory memory;
    const std::size_t gib = std::size_t(1) << 30;
    const std::size_t capacity = (std::size_t(memory.physical) / gib + 2) * gib;
    output_file file;
    {
        kept_files& k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        std::swap(file, k.output);
    }
    if (file.fd >= 0 && file.capacity >= capacity)
        return file;
    close_output(file);
    file = output_file();
    // Sealed at its size: the decoder cannot shrink it under our view (a read
    // past a file's end would end this process) nor grow it.
    file.fd = ::memfd_create("moravel-decoder-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file.fd < 0)
        return file;
    file.capacity = capacity;
    void* view = MAP_FAILED;
    if (::ftruncate(file.fd, off_t(capacity)) == 0 &&
        ::fcntl(file.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        view = ::mmap(nullptr, capacity, PROT_READ, MAP_SHARED | MAP_NORESERVE, file.fd, 0);
    if (view == MAP_FAILED) {
        ::close(file.fd);
        return output_file();
    }
    file.view = static_cast<const unsigned char*>(view);
    return file;
}

void give_back_output_file(const output_file& file, std::size_t used)
{
    if (file.fd < 0)
        return;
    // What a decoder wrote beyond its picture goes at once.
    const std::size_t allocated = allocated_bytes(file.fd);
    if (allocated > used && allocated - used > (std::size_t(2) << 20))
        ::fallocate(file.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(used), off_t(file.capacity - used));
    if (room_to_keep(allocated_bytes(file.fd))) {
        kept_files& k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        if (k.output.fd < 0) {
            k.output = file;
            return;
        }
    }
    close_output(file);
}

} // namespace kiv::detail
