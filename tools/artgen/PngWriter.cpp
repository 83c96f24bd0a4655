/*
 * Encodes a JUCE image as an 8-bit PNG in memory. The pixels are scanned once to choose grey or
 * RGB and whether alpha is needed. Each row is then packed in that layout, filtered against the
 * row above with whichever of the five PNG filters scores lowest, and appended after its
 * filter-type byte. The whole stream is compressed into a single IDAT chunk, placed between the
 * signature with IHDR and the closing IEND, and every chunk carries its length and CRC.
 */
#include "PngWriter.h"

#include <array>

namespace artgen
{

namespace
{
using Bytes = std::vector<juce::uint8>;

// The channels a pixel needs: grey or RGB, then alpha when the image has any transparency.
struct Layout
{
    bool grey = true;
    bool alpha = false;

    int channels() const { return (grey ? 1 : 3) + (alpha ? 1 : 0); }
    // The colour type is the PNG bit set: 0 grey, 2 RGB, 4 grey with alpha, 6 RGBA. Channels run
    // from 1 to 4 to match.
    juce::uint8 colourType() const { return static_cast<juce::uint8> ((grey ? 0 : 2) | (alpha ? 4 : 0)); }
};

Layout layoutOf (const juce::Image::BitmapData& data, int w, int h)
{
    Layout layout;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto c = data.getPixelColour (x, y);
            // An image is grey only if every pixel has equal red, green and blue. A single colour
            // pixel, or a single pixel below full alpha, is enough to change the layout.
            layout.grey = layout.grey && c.getRed() == c.getGreen() && c.getGreen() == c.getBlue();
            layout.alpha = layout.alpha || c.getAlpha() < 255;
        }
    return layout;
}

Bytes rowOf (const juce::Image::BitmapData& data, int y, int w, Layout layout)
{
    Bytes row;
    row.reserve (static_cast<size_t> (w * layout.channels()));
    for (int x = 0; x < w; ++x)
    {
        const auto c = data.getPixelColour (x, y);
        if (layout.grey)
            row.push_back (c.getRed());
        else
            row.insert (row.end(), { c.getRed(), c.getGreen(), c.getBlue() });
        if (layout.alpha)
            row.push_back (c.getAlpha());
    }
    return row;
}

juce::uint8 paeth (int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    return static_cast<juce::uint8> (pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// The row filtered with `type` (0 none, 1 sub, 2 up, 3 average, 4 Paeth).
Bytes filtered (const Bytes& row, const Bytes& above, int bpp, int type)
{
    Bytes out (row.size());
    for (size_t i = 0; i < row.size(); ++i)
    {
        // Bytes left of the first pixel count as 0. bpp is the channel count, since each channel
        // is one byte.
        const int a = i >= static_cast<size_t> (bpp) ? row[i - static_cast<size_t> (bpp)] : 0;
        const int b = above[i];
        const int c = i >= static_cast<size_t> (bpp) ? above[i - static_cast<size_t> (bpp)] : 0;
        const int predicted = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? paeth (a, b, c) : 0;
        // The subtraction wraps modulo 256, and a decoder adds the prediction back.
        out[i] = static_cast<juce::uint8> (row[i] - predicted);
    }
    return out;
}

// The usual heuristic: the filter whose output, read as signed bytes, sums smallest.
void appendBestFilter (Bytes& stream, const Bytes& row, const Bytes& above, int bpp)
{
    Bytes best;
    int bestType = 0;
    long bestScore = -1;
    for (int type = 0; type < 5; ++type)
    {
        auto candidate = filtered (row, above, bpp, type);
        long score = 0;
        for (const auto v : candidate)
            score += v < 128 ? v : 256 - v;
        if (bestScore < 0 || score < bestScore)
        {
            bestScore = score;
            bestType = type;
            best = std::move (candidate);
        }
    }
    stream.push_back (static_cast<juce::uint8> (bestType));
    stream.insert (stream.end(), best.begin(), best.end());
}

juce::uint32 crc (const Bytes& bytes)
{
    // The lookup table for the CRC-32 that PNG chunks carry, built once on the first call.
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 n = 0; n < 256; ++n)
        {
            juce::uint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    juce::uint32 c = 0xffffffffu;
    for (const auto b : bytes)
        c = table[(c ^ b) & 0xffu] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void appendBigEndian (Bytes& out, juce::uint32 v)
{
    out.insert (out.end(), { static_cast<juce::uint8> (v >> 24), static_cast<juce::uint8> (v >> 16),
                             static_cast<juce::uint8> (v >> 8), static_cast<juce::uint8> (v) });
}

void writeChunk (juce::OutputStream& out, const char* type, const Bytes& payload)
{
    // The CRC covers the four type letters and the payload, but not the length.
    Bytes body (type, type + 4);
    body.insert (body.end(), payload.begin(), payload.end());
    Bytes head;
    appendBigEndian (head, static_cast<juce::uint32> (payload.size()));
    Bytes tail;
    appendBigEndian (tail, crc (body));
    out.write (head.data(), head.size());
    out.write (body.data(), body.size());
    out.write (tail.data(), tail.size());
}

Bytes deflated (const Bytes& raw)
{
    juce::MemoryOutputStream packed;
    {
        // The inner scope destroys the compressor before the buffer is read, so its final block is
        // written. Level 9 is the strongest.
        juce::GZIPCompressorOutputStream zlib (packed, 9);
        zlib.write (raw.data(), raw.size());
    }
    const auto* data = static_cast<const juce::uint8*> (packed.getData());
    return Bytes (data, data + packed.getDataSize());
}
} // namespace

bool writePng (const juce::Image& image, const juce::File& file)
{
    const int w = image.getWidth(), h = image.getHeight();
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto layout = layoutOf (data, w, h);

    Bytes stream;
    // The row above the first is all zeros, which is also what a decoder assumes.
    Bytes above (static_cast<size_t> (w * layout.channels()), 0);
    for (int y = 0; y < h; ++y)
    {
        auto row = rowOf (data, y, w, layout);
        appendBestFilter (stream, row, above, layout.channels());
        above = std::move (row);
    }

    Bytes header;
    appendBigEndian (header, static_cast<juce::uint32> (w));
    appendBigEndian (header, static_cast<juce::uint32> (h));
    // Bit depth 8, then the colour type, then the compression, filter and interlace methods, all
    // 0.
    header.insert (header.end(), { 8, layout.colourType(), 0, 0, 0 });

    file.getParentDirectory().createDirectory();
    // A JUCE FileOutputStream writes at the end of an existing file, so any old file is removed
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write (signature, sizeof (signature));
    writeChunk (out, "IHDR", header);
    writeChunk (out, "IDAT", deflated (stream));
    writeChunk (out, "IEND", {});
    out.flush();
    // A write failure shows in the stream status, so false is returned for that as well as for a
    // failed open.
    return ! out.getStatus().failed();
}

} // namespace artgen
