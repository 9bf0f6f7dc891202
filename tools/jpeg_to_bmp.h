#pragma once
// The JPEG-to-BMP conversion as the tool's dialog runs it.

#include <QString>

namespace kuvo {

// Decodes jpegPath and writes it to bmpPath (the exact name: adding ".bmp" is
// the caller's business) as a Windows bitmap, replacing any file there.
// A colour JPEG gives 24 bits per pixel, or, when eightBit is set (displays of
// 256 colours or fewer), 8 bits with a chosen palette of at most 236 entries
// and Floyd-Steinberg dithering. A greyscale JPEG always gives 8 bits with
// at most 236 grey levels.
// Throws EFOpenError when jpegPath cannot be read, EJPEG when it is not a
// decodable JPEG and EFCreateError when bmpPath cannot be written. The output
// is written only after decoding succeeded, through a temporary file, so a
// failure leaves bmpPath as it was.
void ConvertJpegToBmp(const QString &jpegPath, const QString &bmpPath, bool eightBit);

} // namespace kuvo
