#pragma once
// A decoded picture as the JPEG-to-BMP tool passes it around: top-down rows
// without padding, either RGB triples or palette indices.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kuvo {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;            // 24: R, G, B bytes; 8: one palette index
    std::vector<std::uint8_t> pixels; // height rows of rowBytes(), top row first
    std::vector<Rgb> palette;         // used only at 8 bits per pixel

    std::size_t rowBytes() const { return std::size_t(width) * std::size_t(bitsPerPixel / 8); }
    std::uint8_t *row(int y) { return pixels.data() + std::size_t(y) * rowBytes(); }
    const std::uint8_t *row(int y) const { return pixels.data() + std::size_t(y) * rowBytes(); }
    // The colour shown at (x, y), whatever the depth.
    Rgb colourAt(int x, int y) const
    {
        const std::uint8_t *p = row(y);
        if (bitsPerPixel == 8)
            return palette.at(p[x]);
        p += std::size_t(x) * 3;
        return {p[0], p[1], p[2]};
    }
};

} // namespace kuvo
