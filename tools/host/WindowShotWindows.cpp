// The Windows side of WindowShot.h, through GDI. The pixels are read from the
// screen, not from the window, as on X: the hosted editor draws into a child
// window of its own that the outer window's device context leaves out.

#include "WindowShot.h"

#include <windows.h>

namespace quillmoor::host
{

namespace
{
HWND windowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? static_cast<HWND> (peer->getNativeHandle()) : nullptr;
}

/** The 32-bit pixels of a screen rectangle, top row first; invalid when the screen cannot be read. */
juce::Image readScreen (const RECT& area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return {};

    HDC screen = ::GetDC (nullptr);
    HDC memory = ::CreateCompatibleDC (screen);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

    juce::Image image;
    if (bitmap != nullptr && memory != nullptr)
    {
        auto* previous = ::SelectObject (memory, bitmap);
        if (::BitBlt (memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT) != 0)
        {
            ::GdiFlush();
            image = juce::Image (juce::Image::RGB, width, height, false);
            const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
            const auto* row = static_cast<const juce::uint32*> (bits);
            for (int y = 0; y < height; ++y, row += width)
                for (int x = 0; x < width; ++x)
                    out.setPixelColour (x, y, juce::Colour (row[x] | 0xff000000u));
        }
        ::SelectObject (memory, previous);
    }
    if (bitmap != nullptr)
        ::DeleteObject (bitmap);
    if (memory != nullptr)
        ::DeleteDC (memory);
    ::ReleaseDC (nullptr, screen);
    return image;
}
} // namespace

juce::Image captureWindow (juce::Component& component)
{
    auto* window = windowOf (component);
    RECT client {};
    if (window == nullptr || ! ::IsWindowVisible (window) || ::GetClientRect (window, &client) == 0)
        return {};
    POINT origin { 0, 0 };
    ::ClientToScreen (window, &origin);
    ::OffsetRect (&client, origin.x, origin.y);
    return readScreen (client);
}

void redrawEmbeddedWindows (juce::Component& component)
{
    if (auto* window = windowOf (component))
        ::RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

} // namespace quillmoor::host
