#pragma once
// JPEG decoding through libjpeg, at full size and best quality: the accurate
// integer DCT, smooth (fancy) chroma upsampling and block smoothing of
// progressive pictures whose coefficients are not all transmitted.

#include "platform/errors.h"
#include "tools/picture.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace kuvo {

// "JPEG エラー #%d", with the libjpeg message code, or one of our own codes
// below for the checks libjpeg does not make; then the file, when known,
// and the decoder's reason: "JPEG エラー #%d: file (reason)".
class EJPEG : public KuvoError {
public:
    explicit EJPEG(int code, const QString &reason = QString(), const QString &path = QString())
        : KuvoError(QStringLiteral("JPEG エラー #%1").arg(code) + (path.isEmpty() ? QString() : QStringLiteral(": ") + path)
                    + (reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason))),
          code_(code), reason_(reason)
    {
    }
    int code() const noexcept { return code_; }
    const QString &reason() const { return reason_; }

private:
    int code_;
    QString reason_;
};

// Our own codes start at 1000, far above libjpeg's message table, so they
// never mean a libjpeg message. An over-large picture uses libjpeg's own
// JERR_IMAGE_TOO_BIG, and a truncated file libjpeg's JWRN_JPEG_EOF (the file
// ends) or JWRN_HIT_MARKER (the scan data ends before the picture does).
inline constexpr int kJpegErrTooManyScans = 1001;  // more scans than JpegLimits::maxScans
inline constexpr int kJpegErrInputTooLarge = 1002; // file larger than JpegLimits::maxInputBytes

// Bounds that keep a hostile file from taking unbounded memory or time.
struct JpegLimits {
    // Longest side; also keeps every BMP row offset and QImage size in int range.
    int maxSide = 32767;
    // Width times height: 24-bit pixels take at most 256 MiB.
    std::uint64_t maxPixels = (std::uint64_t(256) << 20) / 3;
    // Ordinary progressive files have about ten scans; thousands of tiny scans
    // are a known way to make a small file decode for minutes.
    int maxScans = 500;
    // The file is read whole into memory first.
    qsizetype maxInputBytes = qsizetype(128) << 20;
};

// Decodes a JPEG held in memory. A colour JPEG gives 24 bits per pixel, a
// CMYK or YCCK one too, in the RGB of djpeg's bitmaps; a greyscale one gives
// 8 bits per pixel with the identity palette of 256 greys (reduce it with
// greyPicture() in palette.h before writing a bitmap).
// Throws EJPEG on any failure, including a truncated file and the limits above.
// warnings, if given, receives the number of libjpeg warnings about corrupt
// data that did not stop the decoding (stray bytes between markers, a wrong
// restart marker, a scan that does not fit the progression).
Picture decodeJpeg(QByteArrayView data, const JpegLimits &limits = {}, int *warnings = nullptr);

// Reads a whole file for decodeJpeg. Throws EFOpenError when the file cannot be
// opened or read, EJPEG(kJpegErrInputTooLarge) when it exceeds the limit.
QByteArray readJpegFile(const QString &path, const JpegLimits &limits = {});

// readJpegFile and decodeJpeg; an EJPEG names the file.
Picture decodeJpegFile(const QString &path, const JpegLimits &limits = {});

} // namespace kuvo
