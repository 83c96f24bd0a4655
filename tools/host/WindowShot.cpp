// The X side of WindowShot.h (WindowShotWindows.cpp is the Windows side).

#include "WindowShot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillmoor::host
{

juce::Image captureWindow (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    // Read from the screen, not from the window: a hosted editor's window inside it may have another
    // depth, whose pixels a read of the outer window leaves undefined.
    const auto window = static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    int x = 0, y = 0;
    Window child = 0;
    juce::Image image;
    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
        && XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child) != 0)
    {
        if (auto* pixels = XGetImage (display, root, x, y, static_cast<unsigned> (attributes.width),
                                      static_cast<unsigned> (attributes.height), AllPlanes, ZPixmap))
        {
            image = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);
            const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
            for (int row = 0; row < attributes.height; ++row)
                for (int column = 0; column < attributes.width; ++column)
                {
                    const auto p = XGetPixel (pixels, column, row);
                    out.setPixelColour (column, row,
                                        juce::Colour (static_cast<juce::uint8> ((p & pixels->red_mask) >> 16),
                                                      static_cast<juce::uint8> ((p & pixels->green_mask) >> 8),
                                                      static_cast<juce::uint8> (p & pixels->blue_mask)));
                }
            XDestroyImage (pixels);
        }
    }
    XCloseDisplay (display);
    return image;
}

namespace
{
void redrawTree (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        // Only windows with pixels can be cleared; asking an input-only one is an error.
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.c_class == InputOutput)
            XClearArea (display, children[i], 0, 0, 0, 0, True);
        redrawTree (display, children[i]);
    }
    if (children != nullptr)
        XFree (children);
}
} // namespace

void redrawEmbeddedWindows (juce::Component& component)
{
    auto* peer = component.getPeer();
    // One connection for the life of the process, as the requests are repeated.
    static Display* const display = XOpenDisplay (nullptr);
    if (peer == nullptr || display == nullptr)
        return;
    redrawTree (display, static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())));
    XFlush (display);
}

} // namespace quillmoor::host
