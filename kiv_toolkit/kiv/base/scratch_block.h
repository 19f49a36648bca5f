#pragma once
// A private working block for one call of an image operation (the temporary
// plane of a two-pass kernel). Large blocks are asked for in huge pages: a
// fresh 24 MP plane otherwise costs tens of thousands of page faults per call,
// which can take longer than the passes themselves.
#include <cstddef>
#include <memory>
#include <new>

namespace kiv {

struct scratch_block_free {
    void operator()(unsigned char* p) const;
};
using scratch_block = std::unique_ptr<unsigned char[], scratch_block_free>;

// Uninitialised; throws std::bad_alloc when the memory is not there.
scratch_block allocate_scratch_block(size_t bytes);

// A standard allocator over allocate_scratch_block: a container of a large
// table read at random (a 2^24-entry colour table) is spread over a few dozen
// huge pages, which the processor's address cache holds, instead of 16384
// ordinary ones.
template <class T>
struct huge_page_allocator {
    using value_type = T;
    huge_page_allocator() = default;
    template <class U>
    huge_page_allocator(const huge_page_allocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return reinterpret_cast<T*>(allocate_scratch_block(n * sizeof(T)).release());
    }
    void deallocate(T* p, size_t) noexcept { scratch_block_free()(reinterpret_cast<unsigned char*>(p)); }
    template <class U>
    bool operator==(const huge_page_allocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const huge_page_allocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace kiv
