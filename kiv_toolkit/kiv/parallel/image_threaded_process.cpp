#include "kiv/parallel/image_threaded_process.h"
#include <condition_variable>
#include <exception>

namespace kiv::detail {

namespace {

// How many bands this thread is running right now. A band body that calls the
// driver again runs the inner bands itself: queueing them on a pool whose
// workers may all be waiting in outer bands would never finish.
thread_local int bands_running_here = 0;

} // namespace

band_scope::band_scope()
{
    ++bands_running_here;
}

band_scope::~band_scope()
{
    --bands_running_here;
}

namespace {

struct call_state {
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;
    std::exception_ptr error; // the first band failure, rethrown to the caller
};

// Runs one band and keeps its exception (nothing may leave a worker).
void run_band(const std::function<void(QRect)>& fn, const QRect& band, std::exception_ptr& error,
              std::mutex* error_mutex)
{
    band_scope scope;
    try {
        fn(band);
    } catch (...) {
        if (error_mutex) {
            std::lock_guard<std::mutex> guard(*error_mutex);
            if (!error)
                error = std::current_exception();
        } else if (!error) {
            error = std::current_exception();
        }
    }
}

} // namespace

bool inside_band()
{
    return bands_running_here > 0;
}

void run_strips(thread_pool<void>& pool, int n, const QRect& area,
                const std::function<void(QRect)>& strip_function, bool by_columns)
{
    const int left = area.left(), top = area.top(), right = area.right(), bottom = area.bottom();
    const int extent = by_columns ? right - left + 1 : bottom - top + 1;
    const int last = (by_columns ? left : top) + extent - 1;

    // The same cuts whether the bands run on the pool or inline, so nested
    // calls compute exactly what a top-level call does.
    std::vector<QRect> bands;
    auto add_band = [&](int first, int end_inclusive) {
        if (by_columns) {
            if (first <= end_inclusive && top <= bottom)
                bands.emplace_back(QPoint(first, top), QPoint(end_inclusive, bottom));
        } else if (left <= right && first <= end_inclusive) {
            bands.emplace_back(QPoint(left, first), QPoint(right, end_inclusive));
        }
    };
    int start = by_columns ? left : top;
    if (n > 1) {
        const int size = extent / n;
        for (int i = 0; i < n - 1; ++i) {
            add_band(start, start + size - 1);
            start += size;
        }
    }
    add_band(start, last);

    if (inside_band()) {
        std::exception_ptr error;
        for (const QRect& band : bands)
            run_band(strip_function, band, error, nullptr);
        if (error)
            std::rethrow_exception(error);
        return;
    }

    // Shared with the tasks so that a task finishing after the wake-up still
    // has its state; the strip function itself is only used before that.
    auto state = std::make_shared<call_state>();
    const std::function<void(QRect)>* fn = &strip_function;
    const int count = static_cast<int>(bands.size());
    for (const QRect& band : bands) {
        pool.push([state, fn, band](kiv::thread&) {
            run_band(*fn, band, state->error, &state->mutex);
            std::lock_guard<std::mutex> guard(state->mutex);
            ++state->finished;
            state->done.notify_all();
        });
    }

    std::unique_lock<std::mutex> lock(state->mutex);
    state->done.wait(lock, [&] { return state->finished == count; });
    if (state->error)
        std::rethrow_exception(state->error);
}

} // namespace kiv::detail
