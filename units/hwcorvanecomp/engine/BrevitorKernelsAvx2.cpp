// The engine's inner loops built for AVX2 with FMA (8 floats per vector).

#include "BrevitorKernels.h"

#pragma GCC target ("avx2,fma")
#include "BrevitorKernelsImpl.h"

namespace qx::kernels
{

KernelSet avx2Set() noexcept
{
    return makeSet<8, true> ("avx2");
}

} // namespace qx::kernels
