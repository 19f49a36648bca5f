/*
 * Picks the kernel build, lends each thread a reusable line buffer and wraps the plain strip
 * driver as a strip_runner.
 */
#include "kiv/simd/byte_plane.h"
#include "kiv/simd/cpu_features.h"
#include "kiv/parallel/image_threaded_process.h"
#include <vector>

namespace kiv {

simd_build preferred_simd_build()
{
    return use_avx2() ? simd_build::avx2 : simd_build::sse2;
}

unsigned char* thread_line_scratch(size_t bytes)
{
    thread_local std::vector<unsigned char> line;
    // The buffer only grows, and growing may move it, so earlier pointers go stale.
    if (line.size() < bytes)
        line.resize(bytes);
    return line.data();
}

strip_runner plain_strip_runner()
{
    return [](const QRect& area, const std::function<void(QRect)>& body, bool by_columns) {
        image_threaded_process(area, body, by_columns);
    };
}

} // namespace kiv
