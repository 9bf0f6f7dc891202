#pragma once
// 8-bit pictures for the JPEG-to-BMP tool: grey levels for greyscale JPEGs and
// a chosen palette for colour pictures. Palettes hold at most 236 entries,
// leaving the 20 colours that 256-colour displays reserve for the system.

#include "tools/picture.h"

namespace kuvo {

inline constexpr int kMaxPaletteColours = 236;

enum class Dither { None, FloydSteinberg };

// The 8-bit picture of a greyscale decode (8 bits per pixel, grey palette of
// any size). When the picture uses at most 236 grey values, the palette is
// exactly those values in ascending order and nothing changes. Otherwise the
// palette is 236 levels spread evenly over 0..255 (level i is
// round(i * 255 / 235), so 0 and 255 stay exact) and every grey goes to the
// nearest level: no pixel moves by more than 1.
Picture greyPicture(const Picture &grey);

// An 8-bit picture of a 24-bit one with at most maxColours palette entries.
// A picture with no more distinct colours than that keeps them all exactly.
// Otherwise the palette is chosen by median cut over a 5-bit-per-channel
// histogram: the box with the largest squared error is split across the
// channel in which it varies most, where the two halves' squared error is
// least; each entry is the mean of the pixels in its box. Pixels then take
// their nearest entry (squared RGB distance), with error diffusion if asked.
Picture quantizeColours(const Picture &rgb, int maxColours = kMaxPaletteColours,
                        Dither dither = Dither::FloydSteinberg);

} // namespace kuvo
