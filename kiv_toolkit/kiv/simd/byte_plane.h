#pragma once
// A non-owning view of pixel rows in memory, for kernels that do not care which
// storage type owns the pixels: first byte, size in pixels and the distance
// between rows in bytes (FreeImage scan lines may be longer than the pixels).
#include <QRect>
#include <cstddef>
#include <functional>

namespace kiv {

struct byte_plane {
    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    unsigned char* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
};

// Which build of a kernel runs: the plain scalar one (kept for comparison),
// the SSE4.1 baseline or the AVX2 twin.
enum class simd_build { reference, sse2, avx2 };

// The build the dispatchers run: AVX2 where the machine allows it and nobody
// forced the baseline (kiv::use_avx2), else SSE2.
simd_build preferred_simd_build();

// One strip pass: rows (or pixel columns) first..last of `src` into `dst`.
using plane_pass = void (*)(const byte_plane& src, const byte_plane& dst, int radius, int first, int last);

// Runs a strip body over bands of whole rows (by_columns false) or whole
// columns of a rectangle and returns when every band is done: the strip driver
// of the storage type that owns the pixels.
using strip_runner = std::function<void(const QRect& area, const std::function<void(QRect)>& body, bool by_columns)>;

// A working line of at least `bytes` for the calling thread, kept and grown as
// needed, so that the band bodies allocate nothing per band. Valid until the
// thread's next call; one user at a time per thread.
unsigned char* thread_line_scratch(size_t bytes);

// The strip driver's rectangle-only form, for pixels that belong to no image.
strip_runner plain_strip_runner();

} // namespace kiv
