/*
 * Turns a JPEG file into a BMP file by decoding, reducing to a palette where needed, encoding and
 * writing, in that order.
 */
#include "tools/jpeg_to_bmp.h"

#include "platform/atomic_file.h"
#include "tools/bmp_writer.h"
#include "tools/jpeg_decoder.h"
#include "tools/palette.h"

namespace kuvo {

void ConvertJpegToBmp(const QString &jpegPath, const QString &bmpPath, bool eightBit)
{
    Picture picture = decodeJpegFile(jpegPath);
    // Grey is tested first, so eightBit matters only for colour.
    if (picture.bitsPerPixel == 8)
        picture = greyPicture(picture);
    else if (eightBit)
        picture = quantizeColours(picture);
    writeFileAtomically(bmpPath, encodeBmp(picture));
}

} // namespace kuvo
