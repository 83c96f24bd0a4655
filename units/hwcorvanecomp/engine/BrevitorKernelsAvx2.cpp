// The engine's inner loops built for AVX2 (8 floats per vector).

#include "BrevitorKernels.h"

#pragma GCC target ("avx2")
#include "BrevitorKernelsImpl.h"

namespace qx::kernels
{

KernelSet avx2Set() noexcept
{
    return makeSet<8> ("avx2");
}

} // namespace qx::kernels
