// Arbitrary bytes through the JPEG-to-BMP path, in memory: decoding, the 8-bit
// palette and the bitmap encoder. Refusing the input with EJPEG is the only
// acceptable failure; any other exception, crash or sanitizer report is a bug.

#include "tools/bmp_writer.h"
#include "tools/jpeg_decoder.h"
#include "tools/palette.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Smaller than the tool's limits so that each input runs in milliseconds; the
// code paths are the same.
const kuvo::JpegLimits kLimits {
    .maxSide = 4096,
    .maxPixels = 1 << 20,
    .maxScans = 500,
    .maxInputBytes = 1 << 20,
};

// The palette search dominates the time for big pictures; the small ones reach
// the same code paths.
constexpr std::size_t kMaxQuantisedPixels = 1 << 12;

void checkBitmap(const QByteArray &bmp, const kuvo::Picture &p)
{
    const std::size_t stride = (p.rowBytes() + 3) & ~std::size_t(3);
    const std::size_t palette = p.bitsPerPixel == 8 ? 4 * p.palette.size() : 0;
    if (bmp.size() < 54 || std::size_t(bmp.size()) != 54 + palette + stride * std::size_t(p.height))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kuvo::Picture picture;
    try {
        picture = kuvo::decodeJpeg(QByteArrayView(data, qsizetype(size)), kLimits);
    } catch (const kuvo::EJPEG &) {
        return 0;
    }
    if (picture.width <= 0 || picture.height <= 0
        || picture.pixels.size() != picture.rowBytes() * std::size_t(picture.height))
        std::abort();

    if (picture.bitsPerPixel == 8) {
        const kuvo::Picture grey = kuvo::greyPicture(picture);
        if (grey.palette.size() > std::size_t(kuvo::kMaxPaletteColours))
            std::abort();
        checkBitmap(kuvo::encodeBmp(grey), grey);
    } else {
        checkBitmap(kuvo::encodeBmp(picture), picture);
        if (std::size_t(picture.width) * std::size_t(picture.height) > kMaxQuantisedPixels)
            return 0;
        // The last byte picks the dithering, so both mappings get inputs.
        const auto dither = data[size - 1] & 1 ? kuvo::Dither::FloydSteinberg : kuvo::Dither::None;
        const kuvo::Picture eight = kuvo::quantizeColours(picture, kuvo::kMaxPaletteColours, dither);
        if (eight.palette.empty() || eight.palette.size() > std::size_t(kuvo::kMaxPaletteColours))
            std::abort();
        checkBitmap(kuvo::encodeBmp(eight), eight);
    }
    return 0;
}
