#pragma once

// What this process holds, as the benchmarks and the soak measure it: its
// resident memory and its threads, read from the kernel's account of it, and
// the heap in use, from the allocator's.

namespace quillmoor
{

/** Resident memory of this process in MB, or 0 where the system does not say. */
double residentMegabytes();

/** Memory the allocator has handed out and not had back, in MB, or 0 where it does not say. Unlike
    resident memory it does not count what the allocator keeps for later, so it grows only with what
    the process holds on to. */
double heapMegabytes();

/** Threads of this process, or 0 where the system does not say. */
int threadCount();

} // namespace quillmoor
