// Face layout files: any controls.json is read into a layout with its
// complaints listed, and every control read has a box to draw in.

#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "HwCorvaneCompUnit.h"
#include "HwFaceLayout.h"
#include "HwProcessor.h"

using namespace quillmoor;

namespace
{
// The product's parameter ids (with the bypass) and faceplate bindings.
struct Unit
{
    Unit()
    {
        const auto spec = hwcorvanecomp::makeUnit();
        for (const auto& p : spec.params)
            paramIds.add (p.id);
        paramIds.add (hw::bypassId);
        bindings = spec.face.bindings;
    }

    juce::StringArray paramIds;
    hw::FaceLayout::Bindings bindings;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const Unit unit;
    const auto layout = hw::FaceLayout::parse (fuzz::textOf (data, size), unit.paramIds, unit.bindings);

    fuzz::require (layout.version == 1 || ! layout.problems.isEmpty(), "a layout that was not accepted says why");
    for (const auto& control : layout.controls)
        juce::ignoreUnused (control.extent());
    return 0;
}
