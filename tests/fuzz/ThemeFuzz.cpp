// Theme files: any theme.json gives a theme, and no size it sets is anything
// but a finite number the editor can lay out with.

#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "HwTheme.h"

#include <cmath>

using namespace quillmoor;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto theme = hw::Theme::fromJson (fuzz::textOf (data, size));

    using T = hw::Theme;
    for (auto token : { &T::windowWidth, &T::sideMargin, &T::menuBarHeight, &T::gapBarUnit, &T::gapUnitDisplay,
                       &T::displayHeight, &T::advancedHeight, &T::unitHeader, &T::earWidth, &T::infoBarHeight,
                       &T::infoBarGap, &T::gutter, &T::corner, &T::keyHeight, &T::fontSize, &T::smallFontSize })
        fuzz::require (std::isfinite (theme.*token), "every theme size is a finite number");
    return 0;
}
