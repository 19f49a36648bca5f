/*
 * Provides a strip runner that passes area, body and direction straight on to
 * image_threaded_process.
 */
#include "kiv/byte_plane.h"
#include "kiv/image_threaded_process.h"

namespace kiv {

strip_runner plain_strip_runner()
{
    return [](const QRect& area, const std::function<void(QRect)>& body, bool by_columns) {
        image_threaded_process(area, body, by_columns);
    };
}

} // namespace kiv
