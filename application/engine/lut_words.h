#pragma once
// A table of 32-bit ARGB words (0xAARRGGBB), one per 24-bit colour when full.
#include <cstddef>
#include <cstdint>

namespace kiv {

// Colour count of a full table: one word per 0xRRGGBB.
constexpr size_t lut_full_count = size_t(1) << 24;

// A block of words whose first word sits on a 32-byte boundary, followed by at
// least 32 spare bytes, so the pixel passes may read it with vector loads.
// Copies are deep.
class lut_words {
public:
    lut_words() = default;
    // Uninitialised words; throws std::bad_alloc.
    explicit lut_words(size_t count);
    lut_words(const lut_words& other);
    lut_words(lut_words&& other) noexcept;
    lut_words& operator=(const lut_words& other);
    lut_words& operator=(lut_words&& other) noexcept;
    ~lut_words();

    // Makes room for `count` words (uninitialised) unless it already holds
    // exactly that many; the old block goes only once the new one exists.
    void resize(size_t count);
    void clear() noexcept;

    uint32_t* data() { return data_; }
    const uint32_t* data() const { return data_; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    uint32_t& operator[](size_t i) { return data_[i]; }
    uint32_t operator[](size_t i) const { return data_[i]; }

private:
    void* raw_ = nullptr;
    uint32_t* data_ = nullptr;
    size_t count_ = 0;
};

} // namespace kiv
