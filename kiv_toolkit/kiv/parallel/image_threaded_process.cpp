#include "kiv/parallel/image_threaded_process.h"
#include <condition_variable>

namespace kiv::detail {

namespace {
struct call_state {
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;
};
} // namespace

void run_strips(thread_pool<void>& pool, int n, const QRect& area,
                const std::function<void(QRect)>& strip_function, bool by_columns)
{
    const int left = area.left(), top = area.top(), right = area.right(), bottom = area.bottom();
    const int extent = by_columns ? right - left + 1 : bottom - top + 1;
    const int last = (by_columns ? left : top) + extent - 1;
    int start = by_columns ? left : top;

    // Shared with the tasks so that a task finishing after the wake-up still
    // has its state; the strip function itself is only used before that.
    auto state = std::make_shared<call_state>();
    const std::function<void(QRect)>* fn = &strip_function;

    auto push_band = [&](int first, int end_inclusive) {
        pool.push([state, fn, first, end_inclusive, left, top, right, bottom, by_columns](kiv::thread&) {
            if (by_columns) {
                if (first <= end_inclusive && top <= bottom)
                    (*fn)(QRect(QPoint(first, top), QPoint(end_inclusive, bottom)));
            } else if (left <= right && first <= end_inclusive) {
                (*fn)(QRect(QPoint(left, first), QPoint(right, end_inclusive)));
            }
            std::lock_guard<std::mutex> guard(state->mutex);
            ++state->finished;
            state->done.notify_all();
        });
    };

    if (n > 1) {
        const int size = extent / n;
        for (int i = 0; i < n - 1; ++i) {
            push_band(start, start + size - 1);
            start += size;
        }
    }
    push_band(start, last);

    std::unique_lock<std::mutex> lock(state->mutex);
    state->done.wait(lock, [&] { return state->finished == n; });
}

} // namespace kiv::detail
