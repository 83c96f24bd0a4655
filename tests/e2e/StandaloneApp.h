#pragma once

// The product's Standalone application under test, and the settings it saves
// when its window is closed read back.

#include "EditorWindow.h"

namespace e2e
{

/** A Standalone application of the product for one test, with a clean home folder. */
class StandaloneApp : public EditorWindow
{
protected:
    juce::StringArray command() const override;
    juce::BorderSize<int> frame() const override;

    /** The parameter values in the settings the application saved when it closed. */
    Values savedValues() const;
};

} // namespace e2e
