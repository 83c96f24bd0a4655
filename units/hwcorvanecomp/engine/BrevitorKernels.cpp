#include "BrevitorKernels.h"

namespace qx::kernels
{

const KernelSet& baseline() noexcept
{
    static const KernelSet set = sse2Set();
    return set;
}

// The processor reports what it can run, and the system whether it saves the
// wide registers, so both must allow a set before it is chosen.
const KernelSet& widest() noexcept
{
    static const KernelSet set = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("avx512f"))
            return avx512Set();
        if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
            return avx2Set();
        return sse2Set();
    }();
    return set;
}

} // namespace qx::kernels
