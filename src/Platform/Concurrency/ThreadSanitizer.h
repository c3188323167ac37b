#pragma once

// Hand-offs between threads that ThreadSanitizer cannot see for itself because they happen
// inside the Qt libraries, which are not built with it. Outside a ThreadSanitizer build these
// are empty.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MIRELO_THREAD_SANITIZER 1
#endif
#endif

#if defined(MIRELO_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace ThreadSanitizer {

// What this thread did before is seen by the thread that takes the object over.
inline void handOver([[maybe_unused]] const void* object)
{
#if defined(MIRELO_THREAD_SANITIZER)
    __tsan_release(const_cast<void*>(object));
#endif
}

// Everything done before the object was handed over is seen by this thread from here on.
inline void takeOver([[maybe_unused]] const void* object)
{
#if defined(MIRELO_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void*>(object));
#endif
}

} // namespace ThreadSanitizer
