/*
 * Counts, per thread, the allocations, frees, lock calls and blocking calls made while a
 * RealtimeGuard is alive on that thread, by defining the C allocator, every C++ new and delete
 * form, the pthread and semaphore locks and a set of C library I/O, sleep and wait calls inside
 * the test binary itself. Each definition first calls note, which does nothing unless the calling
 * thread's watching flag is set, and then forwards to the C library's own function, found through
 * dlsym or a glibc internal entry point. The guard's constructor clears the thread's tally and
 * sets the flag, its destructor clears the flag, and violations reads the tally. installProblem
 * confirms at run time that the process really reaches these definitions.
 */
#include "RealtimeGuard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <new>

// The test binary interposes the C allocator, the C++ allocation operators,
// the pthread locks and the C library's blocking calls; the counters only move
// on a thread that holds a guard. Sanitizer runtimes interpose the same
// functions, so their builds leave them alone.

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define QUILLMOOR_SANITIZED 1
#else
 // Used both by the #if tests and as a value in sanitized(), so it must stay a plain 0 or 1.
 #define QUILLMOOR_SANITIZED 0
#endif

#if ! QUILLMOOR_SANITIZED
// The malloc family and the C++ operators forward straight to these glibc internal names, so they
// need no slot resolved through dlsym.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);
#endif

namespace
{
using quillmoor::testing::RealtimeViolations;
using Counter = std::size_t RealtimeViolations::*;

// Per thread: calls from threads without a live guard are forwarded without being counted.
thread_local bool watching = false;
// Per thread as well, so violations() only sees calls made on the thread that reads it.
thread_local RealtimeViolations counts;

// Pointers to members let note bump whichever field a caller names through counts.*counter.
constexpr Counter allocation = &RealtimeViolations::allocations;
constexpr Counter release = &RealtimeViolations::frees;
constexpr Counter lock = &RealtimeViolations::locks;
constexpr Counter blocking = &RealtimeViolations::blockingCalls;

// The C library's own function behind an interposed one. The slot starts as
// null (constant-initialised), so a call during static initialisation still
// finds its target.
template <typename Function>
Function real (Function& slot, const char* name) noexcept
{
    // RTLD_NEXT finds the next definition after this binary, which is the C library's. A failed
    // lookup leaves the slot null, so the next call looks again.
    if (slot == nullptr)
        slot = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    return slot;
}

// Every C library function the binary forwards to the C library's own, once:
// the list declares a slot for each, resolves them all and checks that the
// process calls the binary's version.
#define QUILLMOOR_INTERPOSED(X)                                                                          \
    X (aligned_alloc) X (posix_memalign) X (memalign) X (valloc) X (mmap) X (mmap64)                     \
    X (pthread_mutex_lock) X (pthread_mutex_trylock) X (pthread_mutex_timedlock)                         \
    X (pthread_mutex_clocklock) X (pthread_rwlock_rdlock) X (pthread_rwlock_wrlock)                      \
    X (pthread_rwlock_tryrdlock) X (pthread_rwlock_trywrlock) X (pthread_rwlock_timedrdlock)             \
    X (pthread_rwlock_timedwrlock) X (pthread_rwlock_clockrdlock) X (pthread_rwlock_clockwrlock)         \
    X (pthread_spin_lock) X (pthread_spin_trylock) X (sem_trywait)                                       \
    X (pthread_cond_wait) X (pthread_cond_timedwait) X (pthread_cond_clockwait) X (pthread_join)         \
    X (sem_wait) X (sem_timedwait) X (sem_clockwait) X (sem_post)                                        \
    X (nanosleep) X (clock_nanosleep) X (usleep) X (sleep) X (sched_yield)                               \
    X (read) X (write) X (pread) X (pread64) X (pwrite) X (pwrite64) X (readv) X (writev) X (ioctl)      \
    X (open) X (open64) X (openat) X (openat64) X (fsync) X (poll) X (select) X (syscall)                \
    X (fopen) X (fopen64) X (freopen) X (fclose) X (fflush) X (fread) X (fwrite) X (fgets) X (fgetc)     \
    X (getc) X (fputs) X (fputc) X (putc) X (puts) X (putchar) X (vprintf) X (vfprintf)

// Watched too, but forwarded to the C library's internal entry points.
#define QUILLMOOR_OWN(X) X (malloc) X (calloc) X (realloc) X (free) X (printf) X (fprintf)

// For read this declares decltype (&::read) real_read = nullptr, typed to match the C library's
// declaration.
#define QUILLMOOR_REAL_SLOT(name) decltype (&::name) real_##name = nullptr;
// QUILLMOOR_REAL (read) becomes real (real_read, "read"), resolving the slot on first use.
#define QUILLMOOR_REAL(name) real (real_##name, #name)
// Each expansion adds one "&& ... != nullptr" term, so the whole list becomes one boolean chain.
#define QUILLMOOR_RESOLVED(name) && QUILLMOOR_REAL (name) != nullptr

// One slot for each function in the forwarded list; the QUILLMOOR_OWN ones need none.
QUILLMOOR_INTERPOSED (QUILLMOOR_REAL_SLOT)

// Resolve every target before any test runs, so resolving never happens under a guard.
bool resolveAll() noexcept
{
    // Short-circuits at the first name that cannot be found, leaving the slots after it to be
    // resolved on their first call.
    return true QUILLMOOR_INTERPOSED (QUILLMOOR_RESOLVED);
}

// Runs during static initialisation. installProblem reports a false value.
const bool resolved = resolveAll();

// Only the interposers call it, and sanitized builds compile them out, hence the attribute.
[[maybe_unused]] void note (Counter counter, const char* name) noexcept
{
    // An unguarded thread pays only this thread-local read.
    if (! watching)
        return;
    // Every call counts, including repeats of the same function.
    ++(counts.*counter);
    // Records each distinct function name once, in first-seen order. Names are compared as
    // pointers, which matches because each interposer always passes the same literal. Once every
    // slot holds a name, new names are still counted but not recorded.
    for (auto& slot : counts.seen)
    {
        if (slot == name)
            return;
        if (slot == nullptr)
        {
            slot = name;
            return;
        }
    }
}
} // namespace

#if ! QUILLMOOR_SANITIZED
extern "C" void* malloc (std::size_t size)
{
    note (allocation, "malloc");
    // Calls the internal entry point directly, not through a slot.
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    note (allocation, "calloc");
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, std::size_t size)
{
    note (allocation, "realloc");
    return __libc_realloc (pointer, size);
}

extern "C" void free (void* pointer)
{
    // free (nullptr) does nothing, so it is not counted, though it is still passed on.
    if (pointer != nullptr)
        note (release, "free");
    __libc_free (pointer);
}

// Each watched call counts once, whether or not it had to wait or failed. The
// macro keeps each interposer to its signature and the arguments it forwards.
#define QUILLMOOR_WATCH(counter, result, name, parameters, arguments)   \
    extern "C" result name parameters                                   \
    {                                                                   \
        note (counter, #name);                                          \
        return QUILLMOOR_REAL (name) arguments;                         \
    }

// First group: the allocator's other entry points, with mmap counted as an allocation. For
// example, a call to aligned_alloc records "aligned_alloc", bumps allocations and returns
// real_aligned_alloc (a, n).
QUILLMOOR_WATCH (allocation, void*, aligned_alloc, (size_t a, size_t n), (a, n))
QUILLMOOR_WATCH (allocation, int, posix_memalign, (void** p, size_t a, size_t n), (p, a, n))
QUILLMOOR_WATCH (allocation, void*, memalign, (size_t a, size_t n), (a, n))
QUILLMOOR_WATCH (allocation, void*, valloc, (size_t n), (n))
QUILLMOOR_WATCH (allocation, void*, mmap, (void* a, size_t n, int p, int f, int fd, off_t o), (a, n, p, f, fd, o))
QUILLMOOR_WATCH (allocation, void*, mmap64, (void* a, size_t n, int p, int f, int fd, off64_t o), (a, n, p, f, fd, o))

QUILLMOOR_WATCH (lock, int, pthread_mutex_lock, (pthread_mutex_t* m), (m))
QUILLMOOR_WATCH (lock, int, pthread_mutex_trylock, (pthread_mutex_t* m), (m))
QUILLMOOR_WATCH (lock, int, pthread_mutex_timedlock, (pthread_mutex_t* m, const timespec* t), (m, t))
QUILLMOOR_WATCH (lock, int, pthread_mutex_clocklock, (pthread_mutex_t* m, clockid_t c, const timespec* t), (m, c, t))
QUILLMOOR_WATCH (lock, int, pthread_rwlock_rdlock, (pthread_rwlock_t* l), (l))
QUILLMOOR_WATCH (lock, int, pthread_rwlock_wrlock, (pthread_rwlock_t* l), (l))
QUILLMOOR_WATCH (lock, int, pthread_rwlock_tryrdlock, (pthread_rwlock_t* l), (l))
QUILLMOOR_WATCH (lock, int, pthread_rwlock_trywrlock, (pthread_rwlock_t* l), (l))
QUILLMOOR_WATCH (lock, int, pthread_rwlock_timedrdlock, (pthread_rwlock_t* l, const timespec* t), (l, t))
QUILLMOOR_WATCH (lock, int, pthread_rwlock_timedwrlock, (pthread_rwlock_t* l, const timespec* t), (l, t))
QUILLMOOR_WATCH (lock, int, pthread_rwlock_clockrdlock, (pthread_rwlock_t* l, clockid_t c, const timespec* t), (l, c, t))
QUILLMOOR_WATCH (lock, int, pthread_rwlock_clockwrlock, (pthread_rwlock_t* l, clockid_t c, const timespec* t), (l, c, t))
QUILLMOOR_WATCH (lock, int, pthread_spin_lock, (pthread_spinlock_t* l), (l))
QUILLMOOR_WATCH (lock, int, pthread_spin_trylock, (pthread_spinlock_t* l), (l))
QUILLMOOR_WATCH (lock, int, sem_trywait, (sem_t* s), (s))

QUILLMOOR_WATCH (blocking, int, pthread_cond_wait, (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
QUILLMOOR_WATCH (blocking, int, pthread_cond_timedwait, (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t), (c, m, t))
QUILLMOOR_WATCH (blocking, int, pthread_cond_clockwait, (pthread_cond_t* c, pthread_mutex_t* m, clockid_t k, const timespec* t), (c, m, k, t))
QUILLMOOR_WATCH (blocking, int, pthread_join, (pthread_t thread, void** result), (thread, result))
QUILLMOOR_WATCH (blocking, int, sem_wait, (sem_t* s), (s))
QUILLMOOR_WATCH (blocking, int, sem_timedwait, (sem_t* s, const timespec* t), (s, t))
QUILLMOOR_WATCH (blocking, int, sem_clockwait, (sem_t* s, clockid_t c, const timespec* t), (s, c, t))
QUILLMOOR_WATCH (blocking, int, sem_post, (sem_t* s), (s))
QUILLMOOR_WATCH (blocking, int, nanosleep, (const timespec* t, timespec* left), (t, left))
QUILLMOOR_WATCH (blocking, int, clock_nanosleep, (clockid_t c, int f, const timespec* t, timespec* left), (c, f, t, left))
QUILLMOOR_WATCH (blocking, int, usleep, (useconds_t us), (us))
QUILLMOOR_WATCH (blocking, unsigned, sleep, (unsigned s), (s))
QUILLMOOR_WATCH (blocking, int, sched_yield, (), ())

QUILLMOOR_WATCH (blocking, ssize_t, read, (int fd, void* data, size_t n), (fd, data, n))
QUILLMOOR_WATCH (blocking, ssize_t, write, (int fd, const void* data, size_t n), (fd, data, n))
QUILLMOOR_WATCH (blocking, ssize_t, pread, (int fd, void* data, size_t n, off_t o), (fd, data, n, o))
QUILLMOOR_WATCH (blocking, ssize_t, pread64, (int fd, void* data, size_t n, off64_t o), (fd, data, n, o))
QUILLMOOR_WATCH (blocking, ssize_t, pwrite, (int fd, const void* data, size_t n, off_t o), (fd, data, n, o))
QUILLMOOR_WATCH (blocking, ssize_t, pwrite64, (int fd, const void* data, size_t n, off64_t o), (fd, data, n, o))
QUILLMOOR_WATCH (blocking, ssize_t, readv, (int fd, const iovec* v, int n), (fd, v, n))
QUILLMOOR_WATCH (blocking, ssize_t, writev, (int fd, const iovec* v, int n), (fd, v, n))
QUILLMOOR_WATCH (blocking, int, fsync, (int fd), (fd))
QUILLMOOR_WATCH (blocking, int, poll, (pollfd* fds, nfds_t n, int timeout), (fds, n, timeout))
QUILLMOOR_WATCH (blocking, int, select, (int n, fd_set* r, fd_set* w, fd_set* e, timeval* t), (n, r, w, e, t))

QUILLMOOR_WATCH (blocking, FILE*, fopen, (const char* path, const char* mode), (path, mode))
QUILLMOOR_WATCH (blocking, FILE*, fopen64, (const char* path, const char* mode), (path, mode))
QUILLMOOR_WATCH (blocking, FILE*, freopen, (const char* path, const char* mode, FILE* f), (path, mode, f))
QUILLMOOR_WATCH (blocking, int, fclose, (FILE* f), (f))
QUILLMOOR_WATCH (blocking, int, fflush, (FILE* f), (f))
QUILLMOOR_WATCH (blocking, size_t, fread, (void* data, size_t size, size_t n, FILE* f), (data, size, n, f))
QUILLMOOR_WATCH (blocking, size_t, fwrite, (const void* data, size_t size, size_t n, FILE* f), (data, size, n, f))
QUILLMOOR_WATCH (blocking, char*, fgets, (char* text, int n, FILE* f), (text, n, f))
QUILLMOOR_WATCH (blocking, int, fgetc, (FILE* f), (f))
QUILLMOOR_WATCH (blocking, int, getc, (FILE* f), (f))
QUILLMOOR_WATCH (blocking, int, fputs, (const char* text, FILE* f), (text, f))
QUILLMOOR_WATCH (blocking, int, fputc, (int c, FILE* f), (c, f))
QUILLMOOR_WATCH (blocking, int, putc, (int c, FILE* f), (c, f))
QUILLMOOR_WATCH (blocking, int, puts, (const char* text), (text))
QUILLMOOR_WATCH (blocking, int, putchar, (int c), (c))
QUILLMOOR_WATCH (blocking, int, vprintf, (const char* format, va_list a), (format, a))
QUILLMOOR_WATCH (blocking, int, vfprintf, (FILE* f, const char* format, va_list a), (f, format, a))

#undef QUILLMOOR_WATCH

// The variadic ones forward what their callers can pass.
extern "C" int printf (const char* format, ...)
{
    // Forwards through the resolved vprintf slot, not the binary's vprintf, so one printf counts
    // once rather than twice.
    note (blocking, "printf");
    va_list rest;
    va_start (rest, format);
    const int written = QUILLMOOR_REAL (vprintf) (format, rest);
    va_end (rest);
    return written;
}

extern "C" int fprintf (FILE* file, const char* format, ...)
{
    // Likewise goes to the C library's vfprintf, so the call is counted only under "fprintf".
    note (blocking, "fprintf");
    va_list rest;
    va_start (rest, format);
    const int written = QUILLMOOR_REAL (vfprintf) (file, format, rest);
    va_end (rest);
    return written;
}

extern "C" int ioctl (int fd, unsigned long request, ...)
{
    note (blocking, "ioctl");
    va_list rest;
    va_start (rest, request);
    // The optional third argument is read as a single pointer and passed on as one.
    void* argument = va_arg (rest, void*);
    va_end (rest);
    return QUILLMOOR_REAL (ioctl) (fd, request, argument);
}

// The opening calls take a mode after their flags when they create a file.
#define QUILLMOOR_OPEN(name, parameters, arguments)                                 \
    extern "C" int name parameters                                                  \
    {                                                                               \
        note (blocking, #name);                                                     \
        va_list rest;                                                               \
        va_start (rest, flags);                                                     \
        const auto mode = static_cast<mode_t> (va_arg (rest, unsigned));            \
        va_end (rest);                                                              \
        return QUILLMOOR_REAL (name) arguments;                                     \
    }

// Each expansion uses its own slot, so open and open64, and openat and openat64, reach their own C
// library functions.
QUILLMOOR_OPEN (open, (const char* path, int flags, ...), (path, flags, mode))
QUILLMOOR_OPEN (open64, (const char* path, int flags, ...), (path, flags, mode))
QUILLMOOR_OPEN (openat, (int directory, const char* path, int flags, ...), (directory, path, flags, mode))
QUILLMOOR_OPEN (openat64, (int directory, const char* path, int flags, ...), (directory, path, flags, mode))

#undef QUILLMOOR_OPEN

// Futex waits (std::atomic::wait, semaphores, some lock implementations) arrive here.
extern "C" long syscall (long number, ...)
{
    note (blocking, "syscall");
    va_list rest;
    va_start (rest, number);
    // The call number is not inspected: six long arguments are always read and all six are passed
    // on.
    long a[6];
    for (auto& argument : a)
        argument = va_arg (rest, long);
    va_end (rest);
    return QUILLMOOR_REAL (syscall) (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

//==============================================================================
// The C++ allocation operators, every form, each under its own name.
namespace
{
// A zero size becomes 1, so operator new (0) still gets a distinct non-null block. Going straight
// to __libc_malloc keeps the interposed malloc from counting the same allocation a second time.
void* allocate (const char* name, std::size_t size) noexcept
{
    note (allocation, name);
    return __libc_malloc (size == 0 ? 1 : size);
}

void* allocateAligned (const char* name, std::size_t size, std::align_val_t alignment) noexcept
{
    note (allocation, name);
    // The alignment arrives as std::align_val_t and is converted back to a byte count for
    // memalign.
    return __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size);
}

// Only the throwing forms use this: they turn a null result into std::bad_alloc, while the nothrow
// forms return null as it is.
void* orThrow (void* p)
{
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void releaseAs (const char* name, void* p) noexcept
{
    // Deleting a null pointer is not counted, as with free.
    if (p != nullptr)
        note (release, name);
    __libc_free (p);
}
} // namespace

using std::align_val_t;
using std::nothrow_t;
using std::size_t;

// Each form passes its own name, so the seen list shows which form of new or delete was used, not
// just that one was.
void* operator new (size_t n) { return orThrow (allocate ("operator new", n)); }
void* operator new[] (size_t n) { return orThrow (allocate ("operator new[]", n)); }
void* operator new (size_t n, const nothrow_t&) noexcept { return allocate ("operator new(nothrow)", n); }
void* operator new[] (size_t n, const nothrow_t&) noexcept { return allocate ("operator new[](nothrow)", n); }
void* operator new (size_t n, align_val_t a) { return orThrow (allocateAligned ("operator new(align)", n, a)); }
void* operator new[] (size_t n, align_val_t a) { return orThrow (allocateAligned ("operator new[](align)", n, a)); }
void* operator new (size_t n, align_val_t a, const nothrow_t&) noexcept { return allocateAligned ("operator new(align, nothrow)", n, a); }
void* operator new[] (size_t n, align_val_t a, const nothrow_t&) noexcept { return allocateAligned ("operator new[](align, nothrow)", n, a); }

void operator delete (void* p) noexcept { releaseAs ("operator delete", p); }
void operator delete[] (void* p) noexcept { releaseAs ("operator delete[]", p); }
void operator delete (void* p, size_t) noexcept { releaseAs ("operator delete(size)", p); }
void operator delete[] (void* p, size_t) noexcept { releaseAs ("operator delete[](size)", p); }
void operator delete (void* p, const nothrow_t&) noexcept { releaseAs ("operator delete(nothrow)", p); }
void operator delete[] (void* p, const nothrow_t&) noexcept { releaseAs ("operator delete[](nothrow)", p); }
void operator delete (void* p, align_val_t) noexcept { releaseAs ("operator delete(align)", p); }
void operator delete[] (void* p, align_val_t) noexcept { releaseAs ("operator delete[](align)", p); }
void operator delete (void* p, size_t, align_val_t) noexcept { releaseAs ("operator delete(size, align)", p); }
void operator delete[] (void* p, size_t, align_val_t) noexcept { releaseAs ("operator delete[](size, align)", p); }
void operator delete (void* p, align_val_t, const nothrow_t&) noexcept { releaseAs ("operator delete(align, nothrow)", p); }
void operator delete[] (void* p, align_val_t, const nothrow_t&) noexcept { releaseAs ("operator delete[](align, nothrow)", p); }
#endif

namespace quillmoor::testing
{

bool RealtimeGuard::sanitized() noexcept
{
    // True when the interposers were compiled out because a sanitizer runtime supplies the same
    // functions.
    return QUILLMOOR_SANITIZED != 0;
}

bool RealtimeGuard::platformWatches() noexcept
{
    // Always true here.
    return true;
}

// Returns an empty string when watching works. Otherwise it returns the first problem found: a
// sanitized build, an unresolved C library function, or a comma-separated list of names the
// process does not reach in this binary.
std::string RealtimeGuard::installProblem()
{
    if (sanitized())
        return "a sanitizer build leaves the allocator and the locks to the sanitizer";
    if (! resolved)
        return "some C library function behind a watched one could not be found";

    std::string problems;
#if ! QUILLMOOR_SANITIZED
    // The process must reach the binary's own version of each function, or
    // calls from shared libraries would pass unseen.
 #define QUILLMOOR_CHECK_OWN(name)                                                               \
    if (dlsym (RTLD_DEFAULT, #name) != reinterpret_cast<void*> (&::name))                        \
        problems += std::string (problems.empty() ? "" : ", ") + #name + " is not interposed";
    // For example, if read and write resolve elsewhere, this yields "read is not interposed, write
    // is not interposed".
    QUILLMOOR_INTERPOSED (QUILLMOOR_CHECK_OWN)
    QUILLMOOR_OWN (QUILLMOOR_CHECK_OWN)
 #undef QUILLMOOR_CHECK_OWN
#endif
    return problems;
}

bool RealtimeGuard::canWatch() noexcept
{
    // Worked out once, on the first call, and reused by every later guard. The dlsym checks in
    // installProblem run before the constructor sets watching, so they are never counted.
    static const bool installed = ! sanitized() && installProblem().empty();
    return installed;
}

RealtimeGuard::RealtimeGuard()
{
    // Cleared before watching starts, so a guard begins at zero and throws away whatever an
    // earlier guard on this thread counted. A guard created inside another one also resets the
    // outer guard's tally.
    counts = {};
    // When the binary cannot watch, the flag stays false and the guard reports zero for
    // everything.
    watching = canWatch();
}

RealtimeGuard::~RealtimeGuard()
{
    // Stops counting for the whole thread, including for any outer guard still alive on it. The
    // tally stays in place until the next guard clears it.
    watching = false;
}

RealtimeViolations RealtimeGuard::violations() const noexcept
{
    // Returns a copy of the calling thread's tally, so it must be called on the thread that made
    // the guard.
    return counts;
}

} // namespace quillmoor::testing
