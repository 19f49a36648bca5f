#pragma once
#include <cstddef>
#include <string>

namespace kiv {

// A non-owning range of elements: a pointer and a length. The owner must keep
// the elements alive while the view is in use.
template <typename T>
struct view {
    const T* ptr = nullptr;
    size_t length = 0;

    view() = default;
    view(const T* p, size_t n) : ptr(p), length(n) {}
    template <typename Traits, typename Alloc>
    view(const std::basic_string<T, Traits, Alloc>& s) : ptr(s.data()), length(s.size()) {}

    size_t size() const { return length; }
    const T& operator[](size_t i) const { return ptr[i]; }
};

} // namespace kiv
