/*
 * Manages the memory behind a word table. resize() takes one raw block, rounds its address up to
 * the boundary and keeps both pointers, because only the raw one may go to free(). Copying goes
 * through resize() and then copies the words, while moving hands the pointers over and leaves the
 * source empty, so a block has one owner at a time.
 */
#include "engine/lut_words.h"
#include "kiv/base/scratch_block.h"
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace kiv {

namespace {
constexpr size_t alignment = 32;
constexpr size_t spare = 32;
} // namespace

lut_words::lut_words(size_t count)
{
    resize(count);
}

lut_words::lut_words(const lut_words& other) : lut_words(other.count_)
{
    if (count_)
        std::memcpy(data_, other.data_, count_ * sizeof(uint32_t));
}

lut_words::lut_words(lut_words&& other) noexcept
    : raw_(std::exchange(other.raw_, nullptr)), data_(std::exchange(other.data_, nullptr)),
      count_(std::exchange(other.count_, 0))
{
}

lut_words& lut_words::operator=(const lut_words& other)
{
    if (this != &other) {
        // The copy is made before anything is released: if its allocation throws, this table still
        // holds its old words.
        lut_words copy(other);
        *this = std::move(copy);
    }
    return *this;
}

lut_words& lut_words::operator=(lut_words&& other) noexcept
{
    if (this != &other) {
        clear();
        raw_ = std::exchange(other.raw_, nullptr);
        data_ = std::exchange(other.data_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

lut_words::~lut_words()
{
    clear();
}

void lut_words::resize(size_t count)
{
    if (count == count_ && (count == 0 || data_))
        return;
    if (count == 0) {
        clear();
        return;
    }
    // Without this bound the byte count below could wrap round to a small block.
    if (count > (SIZE_MAX - alignment - spare) / sizeof(uint32_t))
        throw std::bad_alloc();
    // In huge pages where large: the passes read a full table at random.
    void* raw = allocate_scratch_block(count * sizeof(uint32_t) + alignment + spare).release();
    clear();
    raw_ = raw;
    const auto address = reinterpret_cast<uintptr_t>(raw);
    // Rounds up to a multiple of 32: 0x1010 + 31 = 0x102f, masked to 0x1020. At most 31 bytes are
    // skipped, which the alignment share of the block covers, so the spare bytes stay whole.
    data_ = reinterpret_cast<uint32_t*>((address + alignment - 1) & ~(uintptr_t(alignment) - 1));
    count_ = count;
}

void lut_words::clear() noexcept
{
    std::free(raw_);
    raw_ = nullptr;
    data_ = nullptr;
    count_ = 0;
}

} // namespace kiv
