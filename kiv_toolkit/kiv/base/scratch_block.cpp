/*
 * Hands out raw working memory, from malloc when small and aligned to 2 MiB from 4 MiB upwards,
 * and frees both kinds with std::free.
 */
#include "kiv/base/scratch_block.h"
#include <cstdlib>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace kiv {

namespace {
constexpr size_t huge_page = size_t(2) << 20;
}

void scratch_block_free::operator()(unsigned char* p) const { std::free(p); }

scratch_block allocate_scratch_block(size_t bytes)
{
    // malloc(0) may return null, which would be reported below as out of memory.
    if (bytes == 0)
        bytes = 1;
    void* p = nullptr;
    if (bytes >= 2 * huge_page) {
        // aligned_alloc wants a multiple of the alignment: 5 MiB becomes 6 MiB.
        const size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
        p = std::aligned_alloc(huge_page, rounded);
#ifdef __linux__
        if (p)
            madvise(p, rounded, MADV_HUGEPAGE); // advice only: ignored where not offered
#endif
    } else {
        p = std::malloc(bytes);
    }
    if (!p)
        throw std::bad_alloc();
    return scratch_block(static_cast<unsigned char*>(p));
}

} // namespace kiv
