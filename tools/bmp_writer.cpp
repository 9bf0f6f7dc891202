/*
 * Builds a complete BMP file in memory from a picture. The picture is checked first, since the
 * later steps index its pixels and palette without further tests. The sizes are then worked out in
 * 64 bits, the headers and palette are appended field by field, and the rows are copied into the
 * enlarged buffer. Each rejection is thrown before any output is built.
 */
#include "tools/bmp_writer.h"

#include <algorithm>
#include <stdexcept>

namespace kuvo {

namespace {

// Both sizes must equal the bytes appended in encodeBmp, because the pixel offset is computed from
// them: 2+4+2+2+4 is 14, and 3*4+2*2+6*4 is 40.
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Little-endian fields written byte by byte, whatever the host's byte order
// and structure packing.
void put16(QByteArray &out, std::uint16_t v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, std::uint32_t v)
{
    // Lowest byte first: 1078, or 0x436, goes out as 36 04 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((v >> shift) & 0xff));
}

void check(const Picture &p)
{
    // Comes before the size comparison, where a negative height would turn into a huge unsigned
    // number.
    if (p.width <= 0 || p.height <= 0)
        throw std::invalid_argument("bitmap without pixels");
    if (p.bitsPerPixel != 24 && p.bitsPerPixel != 8)
        throw std::invalid_argument("bitmap depth must be 24 or 8 bits");
    if (p.pixels.size() != p.rowBytes() * std::size_t(p.height))
        throw std::invalid_argument("pixel buffer does not match the size");
    if (p.bitsPerPixel == 8) {
        if (p.palette.empty() || p.palette.size() > 256)
            throw std::invalid_argument("8-bit bitmap needs 1 to 256 palette entries");
        for (std::uint8_t index : p.pixels)
            if (index >= p.palette.size())
                throw std::invalid_argument("pixel index outside the palette");
    }
}

} // namespace

QByteArray encodeBmp(const Picture &picture)
{
    check(picture);
    // Rounds up to a multiple of 4: a row of 15 bytes gives 18, cut to 16, while one of 16 stays
    // 16.
    const std::uint64_t stride = (picture.rowBytes() + 3) & ~std::uint64_t(3);
    const std::uint64_t imageSize = stride * std::uint64_t(picture.height);
    const std::uint32_t paletteEntries = picture.bitsPerPixel == 8 ? std::uint32_t(picture.palette.size()) : 0;
    // 54 for 24 bits, where a palette is ignored, and 1078 for 8 bits with 256 entries.
    const std::uint64_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * std::uint64_t(paletteEntries);
    const std::uint64_t fileSize = offset + imageSize;
    // The header fields hold 32 bits. The offset and image size are parts of this sum, so this one
    // test covers their casts too.
    if (fileSize > 0xffffffffu)
        throw std::invalid_argument("bitmap larger than 4 GiB");

    QByteArray out;
    out.reserve(qsizetype(fileSize));
    // BITMAPFILEHEADER
    out.append("BM", 2);
    put32(out, std::uint32_t(fileSize));
    put16(out, 0); // reserved
    put16(out, 0);
    put32(out, std::uint32_t(offset));
    // BITMAPINFOHEADER; a positive height means the bottom row comes first.
    put32(out, kInfoHeaderSize);
    put32(out, std::uint32_t(picture.width));
    put32(out, std::uint32_t(picture.height));
    put16(out, 1); // planes
    put16(out, std::uint16_t(picture.bitsPerPixel));
    put32(out, 0); // BI_RGB
    put32(out, std::uint32_t(imageSize));
    put32(out, 0); // horizontal resolution: unspecified
    put32(out, 0); // vertical resolution
    put32(out, paletteEntries);
    put32(out, 0); // all colours important
    for (std::uint32_t i = 0; i < paletteEntries; ++i) {
        const Rgb &c = picture.palette[i];
        out.append(char(c.b));
        out.append(char(c.g));
        out.append(char(c.r));
        out.append(char(0));
    }

    // Rows go straight into the presized buffer; the padding stays zero.
    const qsizetype headerSize = out.size();
    out.resize(qsizetype(fileSize), '\0');
    // Taken after the resize, which may move the buffer.
    auto *dst = reinterpret_cast<std::uint8_t *>(out.data()) + headerSize;
    for (int y = picture.height - 1; y >= 0; --y, dst += stride) {
        const std::uint8_t *p = picture.row(y);
        if (picture.bitsPerPixel == 24) {
            // A second pointer walks the pixels, so dst stays at the row's start and adding stride
            // steps over the padding.
            std::uint8_t *d = dst;
            for (int x = 0; x < picture.width; ++x, p += 3, d += 3) {
                d[0] = p[2]; // BMP pixels are blue, green, red
                d[1] = p[1];
                d[2] = p[0];
            }
        } else {
            std::copy(p, p + picture.width, dst);
        }
    }
    return out;
}

} // namespace kuvo
