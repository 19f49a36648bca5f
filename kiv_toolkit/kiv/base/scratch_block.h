#pragma once
// A private working block for one call of an image operation (the temporary
// plane of a two-pass kernel). Large blocks are asked for in huge pages: a
// fresh 24 MP plane otherwise costs tens of thousands of page faults per call,
// which can take longer than the passes themselves.
#include <cstddef>
#include <memory>

namespace kiv {

struct scratch_block_free {
    void operator()(unsigned char* p) const;
};
using scratch_block = std::unique_ptr<unsigned char[], scratch_block_free>;

// Uninitialised; throws std::bad_alloc when the memory is not there.
scratch_block allocate_scratch_block(size_t bytes);

} // namespace kiv
