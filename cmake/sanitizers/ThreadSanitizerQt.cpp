// Linked into every program of the ThreadSanitizer build (MIRELO_SANITIZE=thread): what the
// sanitizer needs to follow Qt, whose libraries are not built with it.
#include <QMutex>

#include <cstdarg>
#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>
#include <sys/types.h>

namespace {

template <typename Function> Function next(const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

// QProcess starts a child with clone(CLONE_VM | CLONE_VFORK | CLONE_PIDFD), and the
// sanitizer's handling of clone does not survive a child that shares the parent's memory: the
// child stops on a failed CHECK before it can exec. The runtime's clone is a weak definition;
// this one takes its place and calls the C library's clone directly. The parent is suspended
// until the child has exec'd, and the child runs only Qt's own start-up code in between.
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto libcClone = next<Clone>("clone");
    return libcClone(function, stack, flags, argument, parentTid, tls, childTid);
}

// QMutex locks and unlocks inline: the uncontended paths are atomic operations on the mutex
// word, compiled into our code, which the sanitizer sees. The contended paths go through these
// functions inside Qt, where it sees nothing, so two threads that met on a busy mutex would be
// reported as racing on what it guards. Each is wrapped to tell the sanitizer, on the same
// mutex word as the inline paths.
void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    using Lock = void (*)(QBasicMutex*);
    static const auto qtLock = next<Lock>("_ZN11QBasicMutex12lockInternalEv");
    qtLock(this);
    __tsan_acquire(&d_ptr);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    using Lock = bool (*)(QBasicMutex*, int);
    static const auto qtLock = next<Lock>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = qtLock(this, timeout);
    if (locked)
        __tsan_acquire(&d_ptr);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    using Unlock = void (*)(QBasicMutex*);
    static const auto qtUnlock = next<Unlock>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(&d_ptr);
    qtUnlock(this);
}
