#include "RealtimeGuard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

// The test binary interposes the C allocator and pthread_mutex_lock; the
// counters only move on a thread that holds a guard. Sanitizer runtimes
// interpose the same functions, so their builds leave them alone.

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

using MutexLock = int (*) (pthread_mutex_t*);

MutexLock realMutexLock()
{
    static const auto real = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return real;
}

// Resolve the real lock before any test runs, so resolving never happens under a guard.
const bool resolved = realMutexLock() != nullptr;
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

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (watching) ++counts.locks;
    return realMutexLock() (mutex);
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

RealtimeViolations RealtimeGuard::violations() const noexcept
{
    return counts;
}

} // namespace quillmoor::testing
