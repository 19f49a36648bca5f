#pragma once
// Hand-overs between threads that ThreadSanitizer cannot see, told to it where
// they happen. Debian's Qt is not instrumented: its QMutex and QSemaphore wait
// on futexes TSan never sees, so what Qt hands from one thread to another looks
// unordered to it. A release on one thread and the acquire that follows it on
// another, on the same address, order what came before the release before
// what comes after the acquire, as the lock or semaphore they stand for does.
// Only what Qt really orders may be annotated: anything more would hide races.
// Outside the ThreadSanitizer build they are nothing.

#if defined(__SANITIZE_THREAD__)
#define KIV_THREAD_HANDOVER_ANNOTATED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KIV_THREAD_HANDOVER_ANNOTATED 1
#endif
#endif

#ifdef KIV_THREAD_HANDOVER_ANNOTATED
#include <sanitizer/tsan_interface.h>
#endif

namespace kiv {

// The calling thread hands over what it has done so far at token.
inline void handover_release(const void* token)
{
#ifdef KIV_THREAD_HANDOVER_ANNOTATED
    __tsan_release(const_cast<void*>(token));
#else
    (void)token;
#endif
}

// The calling thread takes over what was handed over at token.
inline void handover_acquire(const void* token)
{
#ifdef KIV_THREAD_HANDOVER_ANNOTATED
    __tsan_acquire(const_cast<void*>(token));
#else
    (void)token;
#endif
}

} // namespace kiv
