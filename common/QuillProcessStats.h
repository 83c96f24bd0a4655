#pragma once

// What this process holds, as the benchmarks and the soak measure it: its
// resident memory and its threads, read from the kernel's account of it.

namespace quillmoor
{

/** Resident memory of this process in MB, or 0 where the system does not say. */
double residentMegabytes();

/** Threads of this process, or 0 where the system does not say. */
int threadCount();

} // namespace quillmoor
