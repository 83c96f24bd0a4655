#include "RealtimeGuard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <new>

// The test binary interposes the C allocator, the pthread locks and the C
// library's blocking calls; the counters only move on a thread that holds a
// guard. Sanitizer runtimes interpose the same functions, so their builds
// leave them alone.

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define QUILLMOOR_SANITIZED 1
#else
 #define QUILLMOOR_SANITIZED 0
#endif

#if ! QUILLMOOR_SANITIZED
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);
#endif

namespace
{
thread_local bool watching = false;
thread_local quillmoor::testing::RealtimeViolations counts;

// The C library's own function behind an interposed one. The slot starts as
// null (constant-initialised), so a call during static initialisation still
// finds its target.
template <typename Function>
Function real (Function& slot, const char* name) noexcept
{
    if (slot == nullptr)
        slot = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    return slot;
}

// Every C library function the binary interposes, once: the list below
// declares a slot for each and resolves them all.
#define QUILLMOOR_INTERPOSED(X)                                                        \
    X (pthread_mutex_lock) X (pthread_rwlock_rdlock) X (pthread_rwlock_wrlock)         \
    X (pthread_cond_wait) X (pthread_cond_timedwait) X (pthread_join)                  \
    X (sem_wait) X (sem_timedwait) X (nanosleep) X (clock_nanosleep) X (usleep)        \
    X (sleep) X (sched_yield) X (read) X (write) X (open) X (openat) X (fsync)         \
    X (poll) X (select) X (syscall)

#define QUILLMOOR_REAL_SLOT(name) decltype (&::name) real_##name = nullptr;
#define QUILLMOOR_REAL(name) real (real_##name, #name)
#define QUILLMOOR_RESOLVED(name) && QUILLMOOR_REAL (name) != nullptr

QUILLMOOR_INTERPOSED (QUILLMOOR_REAL_SLOT)

// Resolve every target before any test runs, so resolving never happens under a guard.
bool resolveAll() noexcept
{
    return true QUILLMOOR_INTERPOSED (QUILLMOOR_RESOLVED);
}

const bool resolved = resolveAll();

[[maybe_unused]] void noteLock() noexcept
{
    if (watching) ++counts.locks;
}

[[maybe_unused]] void noteBlockingCall() noexcept
{
    if (watching) ++counts.blockingCalls;
}
} // namespace

#if ! QUILLMOOR_SANITIZED
extern "C" void* malloc (std::size_t size)
{
    if (watching) ++counts.allocations;
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    if (watching) ++counts.allocations;
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, std::size_t size)
{
    if (watching) ++counts.allocations;
    return __libc_realloc (pointer, size);
}

extern "C" void free (void* pointer)
{
    if (watching && pointer != nullptr) ++counts.frees;
    __libc_free (pointer);
}

// Locks: each counts once, whether or not it had to wait.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    noteLock();
    return QUILLMOOR_REAL (pthread_mutex_lock) (mutex);
}

extern "C" int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    noteLock();
    return QUILLMOOR_REAL (pthread_rwlock_rdlock) (lock);
}

extern "C" int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    noteLock();
    return QUILLMOOR_REAL (pthread_rwlock_wrlock) (lock);
}

// Calls that may put the thread to sleep or wait on the kernel. The macro
// keeps each interposer to its signature and the arguments it forwards.
#define QUILLMOOR_BLOCKING(result, name, parameters, arguments)     \
    extern "C" result name parameters                               \
    {                                                               \
        noteBlockingCall();                                         \
        return QUILLMOOR_REAL (name) arguments;                     \
    }

QUILLMOOR_BLOCKING (int, pthread_cond_wait, (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
QUILLMOOR_BLOCKING (int, pthread_cond_timedwait, (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t), (c, m, t))
QUILLMOOR_BLOCKING (int, pthread_join, (pthread_t thread, void** result), (thread, result))
QUILLMOOR_BLOCKING (int, sem_wait, (sem_t* s), (s))
QUILLMOOR_BLOCKING (int, sem_timedwait, (sem_t* s, const timespec* t), (s, t))
QUILLMOOR_BLOCKING (int, nanosleep, (const timespec* t, timespec* left), (t, left))
QUILLMOOR_BLOCKING (int, clock_nanosleep, (clockid_t c, int f, const timespec* t, timespec* left), (c, f, t, left))
QUILLMOOR_BLOCKING (int, usleep, (useconds_t us), (us))
QUILLMOOR_BLOCKING (unsigned, sleep, (unsigned s), (s))
QUILLMOOR_BLOCKING (int, sched_yield, (), ())
QUILLMOOR_BLOCKING (ssize_t, read, (int fd, void* data, size_t n), (fd, data, n))
QUILLMOOR_BLOCKING (ssize_t, write, (int fd, const void* data, size_t n), (fd, data, n))
QUILLMOOR_BLOCKING (int, fsync, (int fd), (fd))
QUILLMOOR_BLOCKING (int, poll, (pollfd* fds, nfds_t n, int timeout), (fds, n, timeout))
QUILLMOOR_BLOCKING (int, select, (int n, fd_set* r, fd_set* w, fd_set* e, timeval* t), (n, r, w, e, t))

#undef QUILLMOOR_BLOCKING

// The variadic ones forward what their callers can pass.
extern "C" int open (const char* path, int flags, ...)
{
    noteBlockingCall();
    va_list rest;
    va_start (rest, flags);
    const auto mode = static_cast<mode_t> (va_arg (rest, unsigned));
    va_end (rest);
    return QUILLMOOR_REAL (open) (path, flags, mode);
}

extern "C" int openat (int directory, const char* path, int flags, ...)
{
    noteBlockingCall();
    va_list rest;
    va_start (rest, flags);
    const auto mode = static_cast<mode_t> (va_arg (rest, unsigned));
    va_end (rest);
    return QUILLMOOR_REAL (openat) (directory, path, flags, mode);
}

// Futex waits (std::atomic::wait, some lock implementations) arrive here.
extern "C" long syscall (long number, ...)
{
    noteBlockingCall();
    va_list rest;
    va_start (rest, number);
    long a[6];
    for (auto& argument : a)
        argument = va_arg (rest, long);
    va_end (rest);
    return QUILLMOOR_REAL (syscall) (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

void* operator new (std::size_t size)
{
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }
#endif

namespace quillmoor::testing
{

bool RealtimeGuard::canWatch() noexcept
{
    return ! QUILLMOOR_SANITIZED && resolved;
}

RealtimeGuard::RealtimeGuard()
{
    counts = {};
    watching = canWatch();
}

RealtimeGuard::~RealtimeGuard()
{
    watching = false;
}

std::string RealtimeViolations::describe() const
{
    return std::to_string (allocations) + " allocations, " + std::to_string (frees) + " frees, "
           + std::to_string (locks) + " locks, " + std::to_string (blockingCalls) + " blocking calls";
}

RealtimeViolations RealtimeGuard::violations() const noexcept
{
    return counts;
}

} // namespace quillmoor::testing
