// The engine's inner loops built for the SSE2 baseline (4 floats per vector).

#include "BrevitorKernels.h"

#include "BrevitorKernelsImpl.h"

namespace qx::kernels
{

KernelSet plainSet() noexcept
{
    return makeSet<4, false> ("plain", true);
}

KernelSet sse2Set() noexcept
{
    return makeSet<4, false> ("sse2");
}

} // namespace qx::kernels
