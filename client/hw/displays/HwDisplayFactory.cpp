/*
 * Maps each display kind to its concrete display class. It builds the display with the given
 * context and returns it as a base Display owned by the caller. Every kind named in the switch
 * yields a display. Any other value yields null, which the display unit skips.
 */
#include "HwDisplayFactory.h"

#include "HwEnvelopeDisplay.h"
#include "HwEqCurveDisplay.h"
#include "HwGrHistoryDisplay.h"
#include "HwHarmonicBarsDisplay.h"
#include "HwHarmonicsDisplay.h"
#include "HwNeedleDisplay.h"
#include "HwParamReadoutsDisplay.h"
#include "HwProcessCurveDisplay.h"
#include "HwReadoutsDisplay.h"
#include "HwStereoScopeDisplay.h"
#include "HwTransferDisplay.h"
#include "HwWaveformDisplay.h"
#include "HwWaveshaperDisplay.h"

namespace quillmoor::hw
{

std::unique_ptr<Display> makeDisplay (DisplayKind kind, const DisplayContext& context)
{
    // Each case returns, so reaching the end of the switch means the kind matched none of them.
    switch (kind)
    {
        case DisplayKind::readouts:      return std::make_unique<ReadoutsDisplay> (context);
        case DisplayKind::grHistory:     return std::make_unique<GrHistoryDisplay> (context);
        case DisplayKind::transfer:      return std::make_unique<TransferDisplay> (context);
        case DisplayKind::eqCurve:       return std::make_unique<EqCurveDisplay> (context);
        case DisplayKind::envelope:      return std::make_unique<EnvelopeDisplay> (context);
        case DisplayKind::harmonics:     return std::make_unique<HarmonicsDisplay> (context);
        case DisplayKind::needle:        return std::make_unique<NeedleDisplay> (context);
        case DisplayKind::processCurve:  return std::make_unique<ProcessCurveDisplay> (context);
        case DisplayKind::stereoScope:   return std::make_unique<StereoScopeDisplay> (context);
        case DisplayKind::paramReadouts: return std::make_unique<ParamReadoutsDisplay> (context);
        case DisplayKind::waveform:      return std::make_unique<WaveformDisplay> (context);
        case DisplayKind::waveshaper:    return std::make_unique<WaveshaperDisplay> (context);
        case DisplayKind::harmonicBars:  return std::make_unique<HarmonicBarsDisplay> (context);
    }
    return nullptr;
}

} // namespace quillmoor::hw
