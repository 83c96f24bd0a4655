// The guard that the real-time tests rely on must see what it claims to see.

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

TEST (RealtimeGuard, SeesAllocationsFreesLocksAndBlockingCallsOnItsThreadOnly)
{
    QUILLMOOR_REQUIRE_REALTIME_GUARD();
    std::mutex mutex;
    // Allocated before the guard but freed under it, so it adds a free without adding an
    // allocation.
    auto outside = std::make_unique<int> (1);
    // Started before the guard; its creation and its own sleep happen off the watched thread and
    // are not counted.
    std::thread other ([] { std::this_thread::sleep_for (std::chrono::microseconds (10)); });

    quillmoor::testing::RealtimeGuard guard;
    // Constructing the guard counts nothing by itself.
    EXPECT_TRUE (guard.violations().none());

    // One allocation and, with the reset below, the first of two frees.
    auto inside = std::make_unique<int[]> (64);
    inside.reset();
    outside.reset();
    {
        // One lock is counted; the matching unlock adds nothing.
        const std::lock_guard<std::mutex> lock (mutex);
    }
    other.join();                                               // waits: 1
    std::this_thread::sleep_for (std::chrono::microseconds (10));   // sleeps: 1
    std::this_thread::yield();                                  // yields: 1
    const int file = ::open ("/dev/null", O_WRONLY);            // opens: 1
    EXPECT_EQ (::write (file, "x", 1), 1);                      // writes: 1
    ::close (file);

    // Read while the guard is still alive.
    const auto v = guard.violations();
    EXPECT_EQ (v.allocations, 1u) << v.describe();
    EXPECT_EQ (v.frees, 2u) << v.describe();
    EXPECT_EQ (v.locks, 1u) << v.describe();
    // Five blocking calls: join, sleep, yield, open and write; close is not among the watched
    // functions.
    EXPECT_EQ (v.blockingCalls, 5u) << v.describe();
}

namespace
{
using quillmoor::testing::RealtimeViolations;
using Counter = std::size_t RealtimeViolations::*;

// Calls through a pointer the compiler cannot see through, so that no call is
// inlined, folded into another function or removed.
template <typename Function>
Function* opaque (Function* function)
{
    // Reading the pointer back through a volatile local forces a real load, so the returned
    // function is never a known constant.
    Function* volatile p = function;
    return p;
}

// Holds the block the release rows free, set by the test before the guard starts; the allocation
// rows store into it so their result is observably used.
void* volatile sink = nullptr;

// Everything the rows act on, made before the guard starts watching.
struct Subjects
{
    pthread_mutex_t mutex {};
    pthread_rwlock_t rwlock {};
    pthread_spinlock_t spin {};
    pthread_cond_t cond {};
    sem_t semaphore {};
    timespec past {};   // a deadline that has passed: timed calls return at once
    // Descriptors for /dev/zero and /dev/null, -1 until the constructor opens them; reads always
    // find data and writes are accepted.
    int zero = -1, null = -1;
    // Streams on the same two devices, for the stdio rows.
    FILE* in = nullptr;
    FILE* out = nullptr;
    char text[16] = {};
    // Covers all 16 bytes of text, for the readv and writev rows.
    iovec vector { text, sizeof (text) };

    // A thread that ends at once, so the pthread_join row returns promptly.
    pthread_t finished {};
    // Set by the pthread_join row, so the destructor does not join the same thread a second time.
    bool joined = false;

    // Wakes condition waits until the subjects go.
    std::atomic<bool> woken { false };
    // Ends the waker's loop.
    std::atomic<bool> stop { false };
    std::thread waker;

    Subjects()
    {
        pthread_mutex_init (&mutex, nullptr);
        pthread_rwlock_init (&rwlock, nullptr);
        pthread_cond_init (&cond, nullptr);
        pthread_spin_init (&spin, PTHREAD_PROCESS_PRIVATE);
        // The count starts at 16, so the sem_wait rows take a unit without blocking.
        sem_init (&semaphore, 0, 16);
        clock_gettime (CLOCK_REALTIME, &past);
        // One second before now: every timed lock or wait gets a deadline that has already passed.
        past.tv_sec -= 1;
        zero = ::open ("/dev/zero", O_RDONLY);
        null = ::open ("/dev/null", O_WRONLY);
        in = std::fopen ("/dev/zero", "r");
        out = std::fopen ("/dev/null", "w");
        // A captureless lambda converts to the plain function pointer pthread_create takes.
        pthread_create (&finished, nullptr, [] (void*) -> void* { return nullptr; }, nullptr);
        // Every millisecond it sets woken and broadcasts under the mutex, so any condition wait
        // ends within about a millisecond.
        waker = std::thread ([this]
        {
            while (! stop)
            {
                pthread_mutex_lock (&mutex);
                woken = true;
                pthread_cond_broadcast (&cond);
                pthread_mutex_unlock (&mutex);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    }

    ~Subjects()
    {
        // The waker is stopped and joined before the mutex and condition it uses are destroyed
        // below.
        stop = true;
        waker.join();
        if (! joined)
            pthread_join (finished, nullptr);
        std::fclose (in);
        std::fclose (out);
        ::close (zero);
        ::close (null);
        sem_destroy (&semaphore);
        pthread_spin_destroy (&spin);
        pthread_rwlock_destroy (&rwlock);
        pthread_cond_destroy (&cond);
        pthread_mutex_destroy (&mutex);
    }

    // One wait that returns once the waker has run.
    void waitOnce()
    {
        // woken is cleared under the mutex, so only a broadcast after this point can end the wait;
        // the loop also absorbs spurious wakeups.
        pthread_mutex_lock (&mutex);
        woken = false;
        do
            opaque (&pthread_cond_wait) (&cond, &mutex);
        while (! woken);
        pthread_mutex_unlock (&mutex);
    }
};

// One watched function: its name, the counter it must raise, and a call that makes it run once.
struct Row
{
    const char* name;   // the watched function, as the guard names it
    Counter counter;    // where it counts
    // Runs the watched function on subjects made before the guard started.
    std::function<void (Subjects&)> call;
};

void* mapPage (decltype (&::mmap) map)
{
    // One private anonymous read-write page of 4096 bytes; the mapping function is passed in so
    // mmap and mmap64 share this code.
    return map (nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// Member pointers, compared against row.counter and read through v.*row.counter.
constexpr Counter allocation = &RealtimeViolations::allocations;
constexpr Counter release = &RealtimeViolations::frees;
constexpr Counter lock = &RealtimeViolations::locks;
constexpr Counter blocking = &RealtimeViolations::blockingCalls;

void print (const char* format, ...)
{
    // Forwards the variable arguments as a va_list, so the vprintf row reaches vprintf itself
    // rather than printf.
    va_list rest;
    va_start (rest, format);
    opaque (&std::vprintf) (format, rest);
    va_end (rest);
}

void printTo (FILE* file, const char* format, ...)
{
    // The same for vfprintf, writing to the given stream.
    va_list rest;
    va_start (rest, format);
    opaque (&std::vfprintf) (file, format, rest);
    va_end (rest);
}

const std::vector<Row>& rows()
{
    using S = Subjects;
    // Matches the 64-byte alignment the test uses when it allocates for release rows whose names
    // contain "align".
    const auto align = std::align_val_t (64);
    // Static and built on the first call, which happens in the for statement before any guard
    // exists, so the table's own allocations are never counted.
    static const std::vector<Row> table {
        { "malloc", allocation, [] (S&) { sink = opaque (&std::malloc) (16); std::free (sink); } },
        { "calloc", allocation, [] (S&) { sink = opaque (&std::calloc) (2, 8); std::free (sink); } },
        { "realloc", allocation, [] (S&) { sink = opaque (&std::realloc) (nullptr, 16); std::free (sink); } },
        { "aligned_alloc", allocation, [] (S&) { sink = opaque (&::aligned_alloc) (64, 64); std::free (sink); } },
        { "posix_memalign", allocation, [] (S&) { void* p = nullptr; opaque (&::posix_memalign) (&p, 64, 64); std::free (p); } },
        { "memalign", allocation, [] (S&) { sink = opaque (&::memalign) (64, 64); std::free (sink); } },
        { "valloc", allocation, [] (S&) { sink = opaque (&::valloc) (64); std::free (sink); } },
        { "mmap", allocation, [] (S&) { ::munmap (mapPage (opaque (&::mmap)), 4096); } },
        { "mmap64", allocation, [] (S&) { ::munmap (mapPage (opaque (&::mmap64)), 4096); } },
        { "operator new", allocation, [] (S&) { sink = ::operator new (16); ::operator delete (sink); } },
        { "operator new[]", allocation, [] (S&) { sink = ::operator new[] (16); ::operator delete[] (sink); } },
        { "operator new(nothrow)", allocation, [] (S&) { sink = ::operator new (16, std::nothrow); ::operator delete (sink); } },
        { "operator new[](nothrow)", allocation, [] (S&) { sink = ::operator new[] (16, std::nothrow); ::operator delete[] (sink); } },
        { "operator new(align)", allocation, [align] (S&) { sink = ::operator new (16, align); ::operator delete (sink, align); } },
        { "operator new[](align)", allocation, [align] (S&) { sink = ::operator new[] (16, align); ::operator delete[] (sink, align); } },
        { "operator new(align, nothrow)", allocation, [align] (S&) { sink = ::operator new (16, align, std::nothrow); ::operator delete (sink, align); } },
        { "operator new[](align, nothrow)", allocation, [align] (S&) { sink = ::operator new[] (16, align, std::nothrow); ::operator delete[] (sink, align); } },

        { "free", release, [] (S&) { opaque (&std::free) (sink); } },
        { "operator delete", release, [] (S&) { ::operator delete (sink); } },
        { "operator delete[]", release, [] (S&) { ::operator delete[] (sink); } },
        { "operator delete(size)", release, [] (S&) { ::operator delete (sink, 16); } },
        { "operator delete[](size)", release, [] (S&) { ::operator delete[] (sink, 16); } },
        { "operator delete(nothrow)", release, [] (S&) { ::operator delete (sink, std::nothrow); } },
        { "operator delete[](nothrow)", release, [] (S&) { ::operator delete[] (sink, std::nothrow); } },
        { "operator delete(align)", release, [align] (S&) { ::operator delete (sink, align); } },
        { "operator delete[](align)", release, [align] (S&) { ::operator delete[] (sink, align); } },
        { "operator delete(size, align)", release, [align] (S&) { ::operator delete (sink, 16, align); } },
        { "operator delete[](size, align)", release, [align] (S&) { ::operator delete[] (sink, 16, align); } },
        { "operator delete(align, nothrow)", release, [align] (S&) { ::operator delete (sink, align, std::nothrow); } },
        { "operator delete[](align, nothrow)", release, [align] (S&) { ::operator delete[] (sink, align, std::nothrow); } },

        { "pthread_mutex_lock", lock, [] (S& s) { opaque (&pthread_mutex_lock) (&s.mutex); pthread_mutex_unlock (&s.mutex); } },
        { "pthread_mutex_trylock", lock, [] (S& s) { if (opaque (&pthread_mutex_trylock) (&s.mutex) == 0) pthread_mutex_unlock (&s.mutex); } },
        { "pthread_mutex_timedlock", lock, [] (S& s) { if (opaque (&pthread_mutex_timedlock) (&s.mutex, &s.past) == 0) pthread_mutex_unlock (&s.mutex); } },
        { "pthread_mutex_clocklock", lock, [] (S& s) { if (opaque (&pthread_mutex_clocklock) (&s.mutex, CLOCK_REALTIME, &s.past) == 0) pthread_mutex_unlock (&s.mutex); } },
        { "pthread_rwlock_rdlock", lock, [] (S& s) { opaque (&pthread_rwlock_rdlock) (&s.rwlock); pthread_rwlock_unlock (&s.rwlock); } },
        { "pthread_rwlock_wrlock", lock, [] (S& s) { opaque (&pthread_rwlock_wrlock) (&s.rwlock); pthread_rwlock_unlock (&s.rwlock); } },
        { "pthread_rwlock_tryrdlock", lock, [] (S& s) { if (opaque (&pthread_rwlock_tryrdlock) (&s.rwlock) == 0) pthread_rwlock_unlock (&s.rwlock); } },
        { "pthread_rwlock_trywrlock", lock, [] (S& s) { if (opaque (&pthread_rwlock_trywrlock) (&s.rwlock) == 0) pthread_rwlock_unlock (&s.rwlock); } },
        { "pthread_rwlock_timedrdlock", lock, [] (S& s) { if (opaque (&pthread_rwlock_timedrdlock) (&s.rwlock, &s.past) == 0) pthread_rwlock_unlock (&s.rwlock); } },
        { "pthread_rwlock_timedwrlock", lock, [] (S& s) { if (opaque (&pthread_rwlock_timedwrlock) (&s.rwlock, &s.past) == 0) pthread_rwlock_unlock (&s.rwlock); } },
        { "pthread_rwlock_clockrdlock", lock, [] (S& s) { if (opaque (&pthread_rwlock_clockrdlock) (&s.rwlock, CLOCK_REALTIME, &s.past) == 0) pthread_rwlock_unlock (&s.rwlock); } },
        { "pthread_rwlock_clockwrlock", lock, [] (S& s) { if (opaque (&pthread_rwlock_clockwrlock) (&s.rwlock, CLOCK_REALTIME, &s.past) == 0) pthread_rwlock_unlock (&s.rwlock); } },
        { "pthread_spin_lock", lock, [] (S& s) { opaque (&pthread_spin_lock) (&s.spin); pthread_spin_unlock (&s.spin); } },
        { "pthread_spin_trylock", lock, [] (S& s) { if (opaque (&pthread_spin_trylock) (&s.spin) == 0) pthread_spin_unlock (&s.spin); } },
        { "sem_trywait", lock, [] (S& s) { opaque (&sem_trywait) (&s.semaphore); } },

        { "pthread_cond_wait", blocking, [] (S& s) { s.waitOnce(); } },
        { "pthread_cond_timedwait", blocking, [] (S& s) { pthread_mutex_lock (&s.mutex); opaque (&pthread_cond_timedwait) (&s.cond, &s.mutex, &s.past); pthread_mutex_unlock (&s.mutex); } },
        { "pthread_cond_clockwait", blocking, [] (S& s) { pthread_mutex_lock (&s.mutex); opaque (&pthread_cond_clockwait) (&s.cond, &s.mutex, CLOCK_REALTIME, &s.past); pthread_mutex_unlock (&s.mutex); } },
        { "pthread_join", blocking, [] (S& s) { opaque (&pthread_join) (s.finished, nullptr); s.joined = true; } },
        { "sem_wait", blocking, [] (S& s) { opaque (&sem_wait) (&s.semaphore); } },
        { "sem_timedwait", blocking, [] (S& s) { opaque (&sem_timedwait) (&s.semaphore, &s.past); } },
        { "sem_clockwait", blocking, [] (S& s) { opaque (&sem_clockwait) (&s.semaphore, CLOCK_REALTIME, &s.past); } },
        { "sem_post", blocking, [] (S& s) { opaque (&sem_post) (&s.semaphore); } },
        { "nanosleep", blocking, [] (S&) { const timespec none {}; opaque (&::nanosleep) (&none, nullptr); } },
        { "clock_nanosleep", blocking, [] (S&) { const timespec none {}; opaque (&::clock_nanosleep) (CLOCK_MONOTONIC, 0, &none, nullptr); } },
        { "usleep", blocking, [] (S&) { opaque (&::usleep) (0); } },
        { "sleep", blocking, [] (S&) { opaque (&::sleep) (0); } },
        { "sched_yield", blocking, [] (S&) { opaque (&::sched_yield)(); } },

        { "read", blocking, [] (S& s) { opaque (&::read) (s.zero, s.text, 1); } },
        { "write", blocking, [] (S& s) { opaque (&::write) (s.null, "x", 1); } },
        { "pread", blocking, [] (S& s) { opaque (&::pread) (s.zero, s.text, 1, 0); } },
        { "pread64", blocking, [] (S& s) { opaque (&::pread64) (s.zero, s.text, 1, 0); } },
        { "pwrite", blocking, [] (S& s) { opaque (&::pwrite) (s.null, "x", 1, 0); } },
        { "pwrite64", blocking, [] (S& s) { opaque (&::pwrite64) (s.null, "x", 1, 0); } },
        { "readv", blocking, [] (S& s) { opaque (&::readv) (s.zero, &s.vector, 1); } },
        { "writev", blocking, [] (S& s) { opaque (&::writev) (s.null, &s.vector, 1); } },
        { "ioctl", blocking, [] (S& s) { int waiting = 0; opaque (&::ioctl) (s.zero, FIONREAD, &waiting); } },
        { "open", blocking, [] (S&) { ::close (opaque (&::open) ("/dev/null", O_RDONLY)); } },
        { "open64", blocking, [] (S&) { ::close (opaque (&::open64) ("/dev/null", O_RDONLY)); } },
        { "openat", blocking, [] (S&) { ::close (opaque (&::openat) (AT_FDCWD, "/dev/null", O_RDONLY)); } },
        { "openat64", blocking, [] (S&) { ::close (opaque (&::openat64) (AT_FDCWD, "/dev/null", O_RDONLY)); } },
        { "fsync", blocking, [] (S& s) { opaque (&::fsync) (s.null); } },
        { "poll", blocking, [] (S&) { opaque (&::poll) (nullptr, 0, 0); } },
        { "select", blocking, [] (S&) { timeval none {}; opaque (&::select) (0, nullptr, nullptr, nullptr, &none); } },
        { "syscall", blocking, [] (S&) { opaque (&::syscall) (SYS_getpid); } },

        { "fopen", blocking, [] (S&) { std::fclose (opaque (&std::fopen) ("/dev/null", "r")); } },
        { "fopen64", blocking, [] (S&) { std::fclose (opaque (&::fopen64) ("/dev/null", "r")); } },
        { "freopen", blocking, [] (S& s) { s.out = opaque (&std::freopen) ("/dev/null", "w", s.out); } },
        { "fclose", blocking, [] (S&) { FILE* f = ::fmemopen (nullptr, 16, "w"); opaque (&std::fclose) (f); } },
        { "fflush", blocking, [] (S& s) { opaque (&std::fflush) (s.out); } },
        { "fread", blocking, [] (S& s) { opaque (&std::fread) (s.text, 1, 1, s.in); } },
        { "fwrite", blocking, [] (S& s) { opaque (&std::fwrite) ("x", 1, 1, s.out); } },
        { "fgets", blocking, [] (S& s) { opaque (&std::fgets) (s.text, 2, s.in); } },
        { "fgetc", blocking, [] (S& s) { opaque (&std::fgetc) (s.in); } },
        { "getc", blocking, [] (S& s) { opaque (&::getc) (s.in); } },
        { "fputs", blocking, [] (S& s) { opaque (&std::fputs) ("x", s.out); } },
        { "fputc", blocking, [] (S& s) { opaque (&std::fputc) ('x', s.out); } },
        { "putc", blocking, [] (S& s) { opaque (&::putc) ('x', s.out); } },
        { "puts", blocking, [] (S&) { opaque (&std::puts) (""); } },
        { "putchar", blocking, [] (S&) { opaque (&::putchar) ('\n'); } },
        { "printf", blocking, [] (S&) { opaque (&std::printf) ("%.0s", ""); } },
        { "fprintf", blocking, [] (S& s) { opaque (&std::fprintf) (s.out, "%d", 1); } },
        { "vprintf", blocking, [] (S&) { print ("%.0s", ""); } },
        { "vfprintf", blocking, [] (S& s) { printTo (s.out, "%d", 1); } },
    };
    return table;
}
} // namespace

// One row per watched function: each must count where it belongs and be
// named, so that a test's failure says which call the audio thread made.
TEST (RealtimeGuard, CatchesEveryWatchedFunction)
{
    QUILLMOOR_REQUIRE_REALTIME_GUARD();
    // Each row runs under its own guard with fresh subjects.
    for (const auto& row : rows())
    {
        // Built before the guard and destroyed after it, so the opens, thread starts and stream
        // set-up are outside what is counted.
        Subjects subjects;
        // Release rows need a live block in sink before the guard starts.
        const bool frees = row.counter == release;
        if (frees)
            sink = std::string_view (row.name).find ("align") != std::string_view::npos ? ::operator new (16, std::align_val_t (64))
                                                                                       : std::malloc (16);

        // Declared outside the guard's scope so the counts survive the guard's destruction.
        RealtimeViolations v;
        {
            quillmoor::testing::RealtimeGuard guard;
            row.call (subjects);
            v = guard.violations();
        }
        // At least one rather than exactly one: the check only requires the row's own counter to
        // move.
        EXPECT_GE (v.*row.counter, 1u) << row.name << ": " << v.describe();
        // The guard must also record the name, so a real test's failure message can say which call
        // the audio thread made.
        EXPECT_TRUE (v.saw (row.name)) << row.name << " was not seen: " << v.describe();
    }
}

TEST (RealtimeGuard, InstallsItselfOutsideSanitizerBuilds)
{
    // Sanitizer builds skip the check, since there the sanitizer handles the allocator and the
    // locks.
    if (quillmoor::testing::RealtimeGuard::sanitized())
        GTEST_SKIP() << "a sanitizer build leaves the allocator and the locks to the sanitizer";
    // Outside those builds the guard must be able to watch; if not, installProblem gives the
    // reason.
    EXPECT_TRUE (quillmoor::testing::RealtimeGuard::canWatch()) << quillmoor::testing::RealtimeGuard::installProblem();
}
