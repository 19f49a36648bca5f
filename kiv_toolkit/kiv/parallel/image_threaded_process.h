#pragma once
// The strip-parallel image driver: cuts a rectangle into N bands of whole rows
// or columns, runs each band on a worker and returns when all have ended.
#include "kiv/base/global_storage.h"
#include "kiv/parallel/thread.h"
#include "kiv/parallel/thread_pool.h"
#include <QRect>
#include <atomic>
#include <exception>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kiv {

template <class Impl>
class image_unified;

// Row addressing of a storage type, specialised by each storage type:
//   static int width(const image_unified<Impl>&), height(...);
//   static unsigned char* row(image_unified<Impl>&, int y);  // first byte of row y
//   static int bytes_per_pixel(const image_unified<Impl>&);
template <class Impl>
struct image_rows;

// A position in the pixel buffer plus what is needed to turn it back into
// coordinates: the first byte of row 0 and the image width in pixels.
template <class Impl>
struct unified_pixel_iterator {
    unsigned char* ptr = nullptr;
    unsigned char* row0 = nullptr;
    int width = 0;

    unsigned char* get() const { return ptr; }
    bool operator==(const unified_pixel_iterator& o) const { return ptr == o.ptr; }
    bool operator!=(const unified_pixel_iterator& o) const { return ptr != o.ptr; }
};

// The strip count N: the stored "custom_core_count", else the hardware thread
// count; never below 1, since the strip size divides by it.
inline int strip_count_automatic()
{
    int hw = static_cast<int>(std::thread::hardware_concurrency());
    int n = global_storage<std::string, int>::get("custom_core_count", hw);
    return n < 1 ? 1 : n;
}

template <int N, class T>
class image_simple;

namespace detail {

template <class Impl, int V>
thread_pool<void>& strip_pool(int n)
{
    // Made at the first call with that call's N and kept to process exit.
    static thread_pool<void> pool(V == 1 ? 1 : n);
    return pool;
}

// Marks the current thread as running a band while it lives.
struct band_scope {
    band_scope();
    ~band_scope();
    band_scope(const band_scope&) = delete;
    band_scope& operator=(const band_scope&) = delete;
};

// True on a thread that is running a band of some driver call: a driver call
// made there runs its bands inline, one after the other, on that thread.
bool inside_band();

// Cuts the area into n bands, queues them on the pool and waits for this
// call's own bands (overlapping calls on one pool never wait on each other).
// Called from inside a band, it runs the same bands inline instead. An
// exception thrown by a band reaches the caller after all bands have ended.
void run_strips(thread_pool<void>& pool, int n, const QRect& area,
                const std::function<void(QRect)>& strip_function, bool by_columns);

} // namespace detail

// Rectangle form.
template <class Impl, int V = 0>
void image_threaded_process(image_unified<Impl>& img, const QRect& area,
                            std::function<void(image_unified<Impl>&, QRect)> strip_function,
                            bool by_columns = false)
{
    const int n = V == 1 ? 1 : strip_count_automatic();
    detail::run_strips(detail::strip_pool<Impl, V>(n), n, area,
                       [&img, &strip_function](QRect r) { strip_function(img, r); }, by_columns);
}

// Rectangle-only form: shares the pool of the 1-byte image instance.
inline void image_threaded_process(const QRect& area, std::function<void(QRect)> strip_function,
                                   bool by_columns = false)
{
    const int n = strip_count_automatic();
    detail::run_strips(detail::strip_pool<image_simple<1, unsigned char>, 0>(n), n, area, strip_function,
                       by_columns);
}

// Pixel-range form: N fresh threads, one per band of whole rows, each given the
// band as a pair of pixel iterators and its byte offset from row 0.
template <class Impl, int V = 0>
void image_threaded_process(
    image_unified<Impl>& img,
    std::function<void(image_unified<Impl>&, unified_pixel_iterator<Impl>, unified_pixel_iterator<Impl>,
                       unsigned int)>
        strip_function)
{
    using rows = image_rows<Impl>;
    const int n = V == 1 ? 1 : strip_count_automatic();
    const int row_count = rows::height(img);
    const int size = row_count / n;

    auto row_address = [&img, row_count](int r) -> unsigned char* {
        if (row_count <= 0)
            return nullptr;
        if (r < row_count)
            return rows::row(img, r);
        // Just past the last row: the last row's start plus its length in bytes.
        return rows::row(img, row_count - 1) +
               static_cast<size_t>(rows::width(img)) * static_cast<size_t>(rows::bytes_per_pixel(img));
    };

    auto run_band = [&img, &strip_function, &row_address](int first_row, int end_row) {
        detail::band_scope scope;
        unsigned char* row0 = row_address(0);
        unified_pixel_iterator<Impl> begin{row_address(first_row), row0, rows::width(img)};
        unified_pixel_iterator<Impl> end{row_address(end_row), row0, rows::width(img)};
        strip_function(img, begin, end, static_cast<unsigned int>(begin.ptr - row0));
    };
    // The first failure of any band, rethrown once all bands have ended.
    std::exception_ptr error;
    std::mutex error_mutex;
    auto band_range = [n, size, row_count](int i) {
        return std::make_pair(i * size, (i == n - 1) ? row_count : (i + 1) * size);
    };

    if (detail::inside_band()) {
        // Nested in another band: run inline (fresh threads here could wait on
        // pools whose workers wait on us).
        for (int i = 0; i < n; ++i) {
            try {
                const auto r = band_range(i);
                run_band(r.first, r.second);
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
        }
    } else {
        std::vector<kiv::thread> threads(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const auto r = band_range(i);
            threads[static_cast<size_t>(i)].start([&run_band, &error, &error_mutex, r](kiv::thread&) {
                try {
                    run_band(r.first, r.second);
                } catch (...) {
                    std::lock_guard<std::mutex> guard(error_mutex);
                    if (!error)
                        error = std::current_exception();
                }
            });
        }
        for (auto& t : threads)
            if (t.system_thread && t.system_thread->joinable())
                t.system_thread->join();
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace kiv
