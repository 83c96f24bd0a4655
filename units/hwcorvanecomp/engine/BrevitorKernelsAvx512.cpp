// The engine's inner loops built for AVX-512 (16 floats per vector).

#include "BrevitorKernels.h"

#pragma GCC target ("avx512f")
#include "BrevitorKernelsImpl.h"

namespace qx::kernels
{

KernelSet avx512Set() noexcept
{
    return makeSet<16, true> ("avx512f");
}

} // namespace qx::kernels
