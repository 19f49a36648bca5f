#include "kiv/simd/byte_plane.h"
#include "kiv/simd/cpu_features.h"
#include "kiv/parallel/image_threaded_process.h"

namespace kiv {

simd_build preferred_simd_build()
{
    return use_avx2() ? simd_build::avx2 : simd_build::sse2;
}

strip_runner plain_strip_runner()
{
    return [](const QRect& area, const std::function<void(QRect)>& body, bool by_columns) {
        image_threaded_process(area, body, by_columns);
    };
}

} // namespace kiv
