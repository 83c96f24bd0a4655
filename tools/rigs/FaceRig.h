#pragma once

// The product's faceplate without an editor: a processor, the theme, a host
// double standing in for the editor, the parsed layout and helpers to drive
// controls with JUCE mouse events and to render the panel off-screen.
// Shared by the face tests, the render tool and the paint benchmark.

#include "HwCorvaneCompUnit.h"
#include "HwFaceplate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace facerig
{
using namespace quillmoor;

/** Stands in for the editor: records learn clicks and menus, answers tooltips. */
class HostDouble : public hw::FaceHost
{
public:
    void showLearnMenu (const hw::ControlSpec& spec) override { menus.add (spec.id); }
    bool isLearnMode() const override { return learning; }
    void learnClicked (const hw::ControlSpec& spec) override { learnClicks.add (spec.id); }
    juce::String armedParam() const override { return armed; }
    juce::String tooltipFor (const hw::ControlSpec& spec) const override { return spec.label; }

    bool learning = false;
    juce::String armed;
    juce::StringArray menus, learnClicks;
};

/** The unit's parameter ids plus the bypass id, as the layout reader wants them. */
inline juce::StringArray paramIdsOf (const hw::UnitSpec& unit)
{
    juce::StringArray ids;
    for (const auto& p : unit.params)
        ids.add (p.id);
    ids.add (hw::bypassId);
    return ids;
}

/** The product's processor, theme, host double and faceplate at a given width. */
struct Rig
{
    explicit Rig (bool withArt = true, int width = 1200)
        : unit (hwcorvanecomp::makeUnit()),
          processor (unit),
          lnf (hw::Theme {}),
          layout (hw::FaceLayout::parse (unit.face.layoutJson, paramIdsOf (unit), unit.face.bindings))
    {
        auto face = unit.face;
        if (! withArt)
            face.image = [] (const juce::String&) { return juce::Image(); };
        faceplate = std::make_unique<hw::Faceplate> (processor, host, lnf, face, layout);
        setWidth (width);
    }

    /** Sizes the faceplate to width, keeping the art's aspect. */
    void setWidth (int width)
    {
        faceplate->setSize (width, juce::roundToInt (static_cast<float> (width) * layout.height / layout.width));
    }

    /** Paints the whole faceplate, controls included, into a fresh image. */
    juce::Image render() const
    {
        juce::Image image (juce::Image::ARGB, faceplate->getWidth(), faceplate->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        faceplate->paintEntireComponent (g, true);
        return image;
    }

    /** One editor tick that shows this gain reduction (negative decibels) and no audio. */
    void showReduction (float grDb)
    {
        hw::UiFeed feed;
        feed.grDb = grDb;
        faceplate->feed (feed);
    }

    /** Sets a parameter to a plain value as the host would. */
    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    hw::UnitSpec unit;
    hw::Processor processor;
    hw::ProcessorModel model { processor };   ///< for controls made outside the faceplate
    hw::LookAndFeel lnf;
    HostDouble host;
    hw::FaceLayout layout;
    std::unique_ptr<hw::Faceplate> faceplate;
};

} // namespace facerig
