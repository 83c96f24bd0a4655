#include "BrevitorKernels.h"

namespace qx::kernels
{

const KernelSet& baseline() noexcept
{
    static const KernelSet set = plainSet();
    return set;
}

// The processor reports what it can run, and the system whether it saves the
// wide registers, so both must allow a set before it is chosen. The AVX2 set
// fuses its decimator's sums, so it needs FMA as well.
std::vector<KernelSet> runnableSets()
{
    __builtin_cpu_init();
    std::vector<KernelSet> sets { sse2Set() };
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        sets.push_back (avx2Set());
    if (__builtin_cpu_supports ("avx512f"))
        sets.push_back (avx512Set());
    return sets;
}

const KernelSet& widest() noexcept
{
    static const KernelSet set = runnableSets().back();
    return set;
}

} // namespace qx::kernels
