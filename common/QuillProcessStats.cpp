/*
 * Reads this process's memory and thread counts from Linux's /proc files and glibc's allocator.
 * Each returns 0 on other systems or when its source cannot be read.
 */
#include "QuillProcessStats.h"

#include <fstream>
#include <string>

#if defined(__linux__)
 #include <unistd.h>
#endif
#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace quillmoor
{

double residentMegabytes()
{
#if defined(__linux__)
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    // The second field of statm is resident pages, so 25600 pages of 4096 bytes give 100 MB. An
    // unreadable file leaves resident at 0.
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / 1048576.0;
#else
    return 0.0;
#endif
}

double heapMegabytes()
{
#if defined(__GLIBC__)
    // Small blocks from every arena, and the large ones the allocator maps on their own.
    const auto info = ::mallinfo2();
    // uordblks is the bytes in use from the arenas and hblkhd the bytes in separately mapped
    // blocks.
    return static_cast<double> (info.uordblks + info.hblkhd) / 1048576.0;
#else
    return 0.0;
#endif
}

int threadCount()
{
    std::ifstream status ("/proc/self/status");
    std::string word;
    // Reads word by word until the "Threads:" label, whose next word is the count; without that
    // label the result is 0.
    while (status >> word)
        if (word == "Threads:")
        {
            int count = 0;
            status >> count;
            return count;
        }
    return 0;
}

} // namespace quillmoor
