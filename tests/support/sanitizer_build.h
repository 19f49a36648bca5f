#pragma once
// Whether this test program is built with ThreadSanitizer, for the checks
// that must allow for it (its shadow memory) or only make sense under it.

namespace kiv_test {

#if defined(__SANITIZE_THREAD__)
constexpr bool under_thread_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool under_thread_sanitizer = true;
#else
constexpr bool under_thread_sanitizer = false;
#endif
#else
constexpr bool under_thread_sanitizer = false;
#endif

} // namespace kiv_test
