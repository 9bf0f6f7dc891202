#pragma once
// Windows BMP files: BITMAPFILEHEADER, BITMAPINFOHEADER (BI_RGB, 24 or 8 bits
// per pixel), the palette for 8 bits, and bottom-up rows padded to 4 bytes.

#include "tools/picture.h"

#include <QByteArray>

namespace kuvo {

// The whole file. Throws std::invalid_argument for a picture that cannot be a
// bitmap (no pixels, a depth other than 24 or 8, pixels not matching the size,
// an 8-bit palette of 0 or more than 256 entries, an index past the palette).
QByteArray encodeBmp(const Picture &picture);

} // namespace kuvo
