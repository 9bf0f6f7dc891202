// Small pictures made from the input through the BMP writer. The first bytes
// choose the size, the depth and the palette; the rest, repeated, are the
// pixels. Now and then the picture is made wrong on purpose (a depth other
// than 8 or 24, a size or buffer that does not match, an index past the
// palette): such a picture is refused with std::invalid_argument and nothing
// else is. Every file written is read back field by field: the headers, the
// palette, each bottom-up row and its zero padding.

#include "tools/bmp_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

std::uint32_t u16(const QByteArray &b, qsizetype at)
{
    return std::uint8_t(b[at]) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}

std::uint32_t u32(const QByteArray &b, qsizetype at) { return u16(b, at) | u16(b, at + 2) << 16; }

bool writable(const kuvo::Picture &p)
{
    if (p.width <= 0 || p.height <= 0 || (p.bitsPerPixel != 8 && p.bitsPerPixel != 24))
        return false;
    if (p.pixels.size() != p.rowBytes() * std::size_t(p.height))
        return false;
    if (p.bitsPerPixel == 24)
        return true;
    if (p.palette.empty() || p.palette.size() > 256)
        return false;
    for (std::uint8_t i : p.pixels)
        if (i >= p.palette.size())
            return false;
    return true;
}

void checkFile(const QByteArray &bmp, const kuvo::Picture &p)
{
    const std::size_t stride = (p.rowBytes() + 3) / 4 * 4;
    const std::size_t colours = p.bitsPerPixel == 8 ? p.palette.size() : 0;
    const std::size_t offset = 14 + 40 + 4 * colours;
    require(std::size_t(bmp.size()) == offset + stride * std::size_t(p.height));
    require(bmp.startsWith("BM"));
    require(u32(bmp, 2) == std::uint32_t(bmp.size()));
    require(u32(bmp, 6) == 0);
    require(u32(bmp, 10) == offset);
    require(u32(bmp, 14) == 40);
    require(u32(bmp, 18) == std::uint32_t(p.width) && u32(bmp, 22) == std::uint32_t(p.height));
    require(u16(bmp, 26) == 1 && u16(bmp, 28) == std::uint32_t(p.bitsPerPixel));
    require(u32(bmp, 30) == 0);
    require(u32(bmp, 34) == stride * std::size_t(p.height));
    require(u32(bmp, 46) == colours && u32(bmp, 50) == 0);
    for (std::size_t i = 0; i < colours; ++i) {
        const qsizetype at = qsizetype(54 + 4 * i);
        const kuvo::Rgb &c = p.palette[i];
        require(std::uint8_t(bmp[at]) == c.b && std::uint8_t(bmp[at + 1]) == c.g && std::uint8_t(bmp[at + 2]) == c.r
                && bmp[at + 3] == 0);
    }
    for (int y = 0; y < p.height; ++y) {
        // Rows are stored bottom-up.
        const auto *row = reinterpret_cast<const std::uint8_t *>(bmp.constData()) + offset
            + std::size_t(p.height - 1 - y) * stride;
        for (int x = 0; x < p.width; ++x) {
            if (p.bitsPerPixel == 8) {
                require(row[x] == p.row(y)[x]);
            } else {
                const kuvo::Rgb c = p.colourAt(x, y);
                require(row[3 * x] == c.b && row[3 * x + 1] == c.g && row[3 * x + 2] == c.r);
            }
        }
        for (std::size_t pad = p.rowBytes(); pad < stride; ++pad)
            require(row[pad] == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 5)
        return 0;
    const std::uint8_t flags = data[0];
    kuvo::Picture p;
    p.width = 1 + data[1] % 64;
    p.height = 1 + data[2] % 64;
    p.bitsPerPixel = flags & 1 ? 8 : 24;
    const std::size_t colours = 1 + data[3];
    const std::uint8_t *fill = data + 4;
    const std::size_t fillSize = size - 4;

    // Mostly good pictures; flags & 0xF0 == 0 (one in sixteen) breaks one rule.
    const bool spoil = (flags & 0xF0) == 0;
    if (spoil) {
        switch ((flags >> 1) & 7) {
        case 0: p.width = -p.width + 1; break;              // zero or negative
        case 1: p.height = -p.height; break;
        case 2: p.bitsPerPixel = data[3]; break;            // 8 and 24 still good
        case 3: p.width = 0x7FFFFFFF; break;                // the buffer cannot match
        default: break;                                     // the buffer or indices below
        }
    }
    const std::size_t pixelBytes = p.width > 0 && p.height > 0 && p.width < 0x10000
        ? std::size_t(p.width) * std::size_t(p.height) * std::size_t(std::max(p.bitsPerPixel, 8) / 8)
        : 16;
    p.pixels.resize(pixelBytes);
    for (std::size_t i = 0; i < pixelBytes; ++i)
        p.pixels[i] = fill[i % fillSize];
    if (spoil && ((flags >> 1) & 7) == 4)
        p.pixels.resize(data[3] & 1 ? pixelBytes + 1 : pixelBytes - 1); // one byte too many or too few
    if (p.bitsPerPixel == 8) {
        p.palette.resize(spoil && ((flags >> 1) & 7) == 5 ? colours + 256 : colours);
        for (std::size_t i = 0; i < p.palette.size(); ++i)
            p.palette[i] = {fill[(3 * i) % fillSize], fill[(3 * i + 1) % fillSize], fill[(3 * i + 2) % fillSize]};
        // Keep the indices inside the palette, unless this picture is to be spoilt.
        if (!(spoil && ((flags >> 1) & 7) == 6))
            for (std::uint8_t &i : p.pixels)
                i = std::uint8_t(i % p.palette.size());
    }

    const bool good = writable(p);
    QByteArray bmp;
    try {
        bmp = kuvo::encodeBmp(p);
    } catch (const std::invalid_argument &) {
        require(!good);
        return 0;
    }
    require(good);
    checkFile(bmp, p);
    return 0;
}
