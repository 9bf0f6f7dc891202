#include "tools/jpeg_decoder.h"

#include "platform/atomic_file.h"

#include <QFile>

#include <cerrno>
#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE and size_t without including them
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace kuvo {

namespace {

// libjpeg reports fatal errors by calling error_exit, which by default prints
// and exits the process. Ours jumps back to the function that called setjmp.
// Everything from here to the end of decodeRows is plain C data, because a
// longjmp skips C++ destructors.
struct ErrorManager {
    jpeg_error_mgr pub; // first member: libjpeg passes &pub as cinfo->err
    std::jmp_buf jump;
    int failCode;
    char failText[JMSG_LENGTH_MAX]; // libjpeg's words for it; empty for our own codes
};

struct ScanLimiter {
    jpeg_progress_mgr pub; // first member: libjpeg passes &pub as cinfo->progress
    int maxScans;
};

struct Session {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    ScanLimiter progress;
};

[[noreturn]] void failWith(j_common_ptr cinfo, int code)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    err->failCode = code;
    err->failText[0] = '\0';
    if (code == cinfo->err->msg_code)
        cinfo->err->format_message(cinfo, err->failText);
    std::longjmp(err->jump, 1);
}

[[noreturn]] void onErrorExit(j_common_ptr cinfo)
{
    failWith(cinfo, cinfo->err->msg_code);
}

void onOutputMessage(j_common_ptr) {}

void onEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    // When the file ends (JWRN_JPEG_EOF), or the scan data ends at a marker
    // before the picture is complete (JWRN_HIT_MARKER), libjpeg warns and pads
    // the rest of the picture with grey. A cut-off file must fail instead of
    // converting to a half-grey bitmap.
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)
        failWith(cinfo, code);
    ++cinfo->err->num_warnings;
}

// Called at least once per input row group while scans are read, so a file
// with endless scans is stopped soon after it passes the limit.
void onProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    const auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    const auto *limiter = reinterpret_cast<ScanLimiter *>(cinfo->progress);
    if (d->input_scan_number > limiter->maxScans)
        failWith(cinfo, kJpegErrTooManyScans);
}

struct HeaderInfo {
    int width;
    int height;
    int components; // of the picture: 1 (grey) or 3 (RGB)
};

// djpeg's BMP writer turns libjpeg's CMYK into RGB this way, and the bitmap
// must be the same. libjpeg hands the samples over as stored, inverted as in
// Adobe's files (255 is no ink), so each colour is the share that its ink and
// the black let through; a YCCK file comes out of libjpeg as CMYK too.
void cmykToRgb(const JSAMPLE *cmyk, unsigned char *rgb, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const double k = cmyk[3];
        for (int i = 0; i < 3; ++i)
            rgb[i] = static_cast<unsigned char>(double(cmyk[i]) * k / 255.0 + 0.5);
    }
}

// First half of the decoding: sets libjpeg up on the data, reads the header,
// checks the size and starts decompression (which, for a progressive file,
// reads all scans). On failure the session is destroyed, s->err.failCode holds
// the code and false is returned; on success the session stays alive for
// decodeRows.
bool startDecoding(Session *s, const unsigned char *data, unsigned long size,
                   const JpegLimits *limits, HeaderInfo *info)
{
    std::memset(s, 0, sizeof *s); // jpeg_destroy_decompress is safe on a zeroed struct
    s->cinfo.err = jpeg_std_error(&s->err.pub);
    s->err.pub.error_exit = onErrorExit;
    s->err.pub.output_message = onOutputMessage;
    s->err.pub.emit_message = onEmitMessage;
    s->progress.pub.progress_monitor = onProgress;
    s->progress.maxScans = limits->maxScans;

    if (setjmp(s->err.jump)) {
        jpeg_destroy_decompress(&s->cinfo);
        return false;
    }

    jpeg_create_decompress(&s->cinfo);
    s->cinfo.progress = &s->progress.pub;
    jpeg_mem_src(&s->cinfo, data, size);
    jpeg_read_header(&s->cinfo, TRUE);

    j_decompress_ptr c = &s->cinfo;
    switch (c->jpeg_color_space) {
    case JCS_GRAYSCALE: c->out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: c->out_color_space = JCS_CMYK; break; // converted to RGB row by row
    default: c->out_color_space = JCS_RGB; break;
    }
    c->scale_num = 1;
    c->scale_denom = 1;
    c->dct_method = JDCT_ISLOW;
    c->do_fancy_upsampling = TRUE;
    c->do_block_smoothing = TRUE;
    c->quantize_colors = FALSE;
    c->raw_data_out = FALSE;
    c->buffered_image = FALSE;
    jpeg_calc_output_dimensions(c);

    // Checked before jpeg_start_decompress, which allocates the whole-picture
    // coefficient buffer of a progressive file.
    const auto w = std::uint64_t(c->output_width);
    const auto h = std::uint64_t(c->output_height);
    if (w == 0 || h == 0 || w > std::uint64_t(limits->maxSide) || h > std::uint64_t(limits->maxSide)
        || w * h > limits->maxPixels)
        failWith(reinterpret_cast<j_common_ptr>(c), JERR_IMAGE_TOO_BIG);

    jpeg_start_decompress(c);
    const int expected = c->out_color_space == JCS_GRAYSCALE ? 1 : c->out_color_space == JCS_CMYK ? 4 : 3;
    if (c->output_components != expected)
        failWith(reinterpret_cast<j_common_ptr>(c), JERR_CONVERSION_NOTIMPL);

    info->width = int(c->output_width);
    info->height = int(c->output_height);
    info->components = expected == 1 ? 1 : 3;
    return true;
}

// Second half: reads every row into out (rows stride bytes apart) and finishes.
// The session is destroyed in every case.
bool decodeRows(Session *s, unsigned char *out, std::size_t stride)
{
    if (setjmp(s->err.jump)) {
        jpeg_destroy_decompress(&s->cinfo);
        return false;
    }
    j_decompress_ptr c = &s->cinfo;
    const bool cmyk = c->out_color_space == JCS_CMYK;
    // A CMYK row is read into libjpeg's own memory, which it frees with the session.
    JSAMPROW cmykRow = cmyk ? (*c->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE,
                                                      c->output_width * 4, 1)[0]
                            : nullptr;
    while (c->output_scanline < c->output_height) {
        unsigned char *dest = out + std::size_t(c->output_scanline) * stride;
        JSAMPROW row = cmyk ? cmykRow : dest;
        if (jpeg_read_scanlines(c, &row, 1) != 1)
            failWith(reinterpret_cast<j_common_ptr>(c), JWRN_JPEG_EOF); // only a suspending source returns 0
        if (cmyk)
            cmykToRgb(cmykRow, dest, c->output_width);
    }
    // Reads on to the end marker, so a file cut after the last row still fails.
    jpeg_finish_decompress(c);
    jpeg_destroy_decompress(c);
    return true;
}

// The reason of a failure, in libjpeg's words or ours.
QString reasonOf(const ErrorManager &err)
{
    if (err.failText[0] != '\0')
        return QString::fromLatin1(err.failText);
    // Our own checks.
    if (err.failCode == kJpegErrTooManyScans)
        return QStringLiteral("スキャンが多すぎます");
    if (err.failCode == JERR_IMAGE_TOO_BIG)
        return QStringLiteral("画像が大きすぎます");
    return QString();
}

const QString kTooLarge = QStringLiteral("ファイルが大きすぎます");

} // namespace

Picture decodeJpeg(QByteArrayView data, const JpegLimits &limits, int *warnings)
{
    if (data.size() > limits.maxInputBytes)
        throw EJPEG(kJpegErrInputTooLarge, kTooLarge);

    auto session = std::make_unique<Session>();
    HeaderInfo info {};
    if (!startDecoding(session.get(), reinterpret_cast<const unsigned char *>(data.data()),
                       static_cast<unsigned long>(data.size()), &limits, &info))
        throw EJPEG(session->err.failCode, reasonOf(session->err));

    Picture picture;
    {
        // Allocation may throw; libjpeg's memory must be released then too.
        struct Release {
            Session *s;
            ~Release()
            {
                if (s)
                    jpeg_destroy_decompress(&s->cinfo);
            }
        } release {session.get()};
        picture.width = info.width;
        picture.height = info.height;
        picture.bitsPerPixel = info.components * 8;
        picture.pixels.resize(picture.rowBytes() * std::size_t(picture.height));
        if (info.components == 1) {
            picture.palette.resize(256);
            for (int i = 0; i < 256; ++i)
                picture.palette[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};
        }
        release.s = nullptr;
    }
    if (!decodeRows(session.get(), picture.pixels.data(), picture.rowBytes()))
        throw EJPEG(session->err.failCode, reasonOf(session->err));
    if (warnings)
        *warnings = int(session->err.pub.num_warnings);
    return picture;
}

QByteArray readJpegFile(const QString &path, const JpegLimits &limits)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(path, whyNotRead(path, errno));
    // Read in pieces rather than trusting size(), which is 0 for pipes and
    // devices and could be huge for a wrong path.
    QByteArray bytes;
    constexpr qsizetype chunk = 1 << 20;
    for (;;) {
        const qsizetype had = bytes.size();
        bytes.resize(had + chunk);
        const qint64 n = file.read(bytes.data() + had, chunk);
        if (n < 0)
            throw EFOpenError(path, whyNotRead(path, errno ? errno : EIO));
        bytes.resize(had + qsizetype(n));
        if (bytes.size() > limits.maxInputBytes)
            throw EJPEG(kJpegErrInputTooLarge, kTooLarge);
        if (n == 0)
            break;
    }
    return bytes;
}

Picture decodeJpegFile(const QString &path, const JpegLimits &limits)
{
    try {
        return decodeJpeg(readJpegFile(path, limits), limits);
    } catch (const EJPEG &e) {
        throw EJPEG(e.code(), e.reason(), path);
    }
}

} // namespace kuvo
