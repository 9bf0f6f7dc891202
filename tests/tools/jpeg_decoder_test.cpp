#include "tools/jpeg_decoder.h"

#include "jpeg_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cctype>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

namespace kuvo {
namespace {

using test::jpegFixture;
using test::referenceBitmap;

// Pixels equal to djpeg's (libjpeg's own front end) with the same settings.
// The fixtures cover the paths where the settings matter: 4:2:0 and 4:2:2
// chroma, which fancy upsampling smooths; a progressive file whose low
// coefficients are never refined, where block smoothing changes about three
// quarters of the bytes (it has no effect once every coefficient is complete,
// as in the plain progressive file); restart markers; arithmetic coding; and
// CMYK, whose RGB is that of djpeg's bitmaps: YCCK as ImageMagick writes it,
// CMYK with Adobe's marker and CMYK with nothing but its four components.
class MatchesDjpeg : public testing::TestWithParam<const char *> {};

TEST_P(MatchesDjpeg, ColourPixelsAreIdentical)
{
    const QString name = GetParam();
    int warnings = -1;
    const Picture picture = decodeJpeg(jpegFixture(name + ".jpg"), {}, &warnings);
    const QImage reference = referenceBitmap(name + ".bmp");

    EXPECT_EQ(warnings, 0);
    ASSERT_EQ(picture.bitsPerPixel, 24);
    ASSERT_EQ(picture.width, reference.width());
    ASSERT_EQ(picture.height, reference.height());
    ASSERT_EQ(picture.pixels.size(), std::size_t(picture.width) * 3 * std::size_t(picture.height));
    int differing = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb got = picture.colourAt(x, y);
            const QRgb want = reference.pixel(x, y);
            differing += got != Rgb {std::uint8_t(qRed(want)), std::uint8_t(qGreen(want)), std::uint8_t(qBlue(want))};
        }
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MatchesDjpeg,
                         testing::Values("rgb_420_37x23", "rgb_422_40x24", "rgb_444_24x16",
                                         "rgb_progressive_37x23", "rgb_partial_progressive_37x23",
                                         "rgb_restart_37x23", "rgb_arithmetic_37x23", "photo_64x48",
                                         "ycck_24x16", "cmyk_24x16", "cmyk_no_adobe_24x16"));

TEST(DecodeJpeg, GreyscaleGivesEightBitsWithIdentityGreyPalette)
{
    for (const char *name : {"grey_33x17", "grey_ramp_256x4"}) {
        SCOPED_TRACE(name);
        const Picture picture = decodeJpeg(jpegFixture(QString(name) + ".jpg"));
        const QImage reference = referenceBitmap(QString(name) + ".bmp");
        ASSERT_EQ(picture.bitsPerPixel, 8);
        ASSERT_EQ(picture.width, reference.width());
        ASSERT_EQ(picture.height, reference.height());
        ASSERT_EQ(picture.palette.size(), 256u);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(picture.palette[i], (Rgb {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)}));
        int differing = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                differing += picture.row(y)[x] != qRed(reference.pixel(x, y));
        EXPECT_EQ(differing, 0);
    }
}

TEST(DecodeJpeg, CorruptButDecodableDataCountsWarnings)
{
    // Two stray bytes before the second marker: libjpeg skips them with the
    // warning "extraneous bytes before marker" and decodes the same picture.
    const QByteArray clean = jpegFixture("rgb_420_37x23.jpg");
    const auto segments = test::jpegSegments(clean);
    QByteArray dirty = clean;
    dirty.insert(segments[2].offset, "\x12\x34", 2);

    int warnings = -1;
    const Picture picture = decodeJpeg(dirty, {}, &warnings);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(picture.pixels, decodeJpeg(clean).pixels);
}

struct BadInput {
    const char *name;
    QByteArray (*bytes)();
    int code;
};

void PrintTo(const BadInput &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray cutInHalf()
{
    const QByteArray jpeg = jpegFixture("rgb_420_37x23.jpg");
    return jpeg.left(jpeg.size() / 2);
}

// Half of the file is still inside the tables of these small fixtures; this
// cuts in the middle of the first scan's data instead.
QByteArray cutInScan(const QString &name)
{
    const QByteArray jpeg = jpegFixture(name);
    for (const auto &s : test::jpegSegments(jpeg))
        if (s.marker == 0xDA)
            return jpeg.left(s.offset + s.length / 2);
    return {};
}

class RejectsBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(RejectsBadInput, WithTheLibjpegCode)
{
    const BadInput &c = GetParam();
    try {
        decodeJpeg(c.bytes());
        FAIL() << "decoded " << c.name;
    } catch (const EJPEG &e) {
        EXPECT_EQ(e.code(), c.code) << c.name;
        // The design's words, then the decoder's reason.
        EXPECT_FALSE(e.reason().isEmpty()) << c.name;
        EXPECT_EQ(e.message(), QStringLiteral("JPEG エラー #%1 (%2)").arg(c.code).arg(e.reason()));
    }
}

const BadInput kBadInputs[] = {
    {"empty", [] { return QByteArray(); }, JERR_INPUT_EMPTY},
    {"text", [] { return QByteArray("This is a text file, not a picture.\r\n"); }, JERR_NO_SOI},
    {"bitmap", [] { return jpegFixture("rgb_420_37x23.bmp"); }, JERR_NO_SOI},
    {"only the start marker", [] { return QByteArray("\xFF\xD8", 2); }, JWRN_JPEG_EOF},
    {"cut in half", cutInHalf, JWRN_JPEG_EOF},
    {"cut in half, progressive",
     [] {
         const QByteArray jpeg = jpegFixture("rgb_progressive_37x23.jpg");
         return jpeg.left(jpeg.size() / 2);
     },
     JWRN_JPEG_EOF},
    {"cut in the scan", [] { return cutInScan("rgb_420_37x23.jpg"); }, JWRN_JPEG_EOF},
    {"cut in the scan, end marker added",
     [] { return cutInScan("rgb_420_37x23.jpg") + QByteArray("\xFF\xD9", 2); }, JWRN_HIT_MARKER},
    {"cut in the first scan, progressive", [] { return cutInScan("rgb_progressive_37x23.jpg"); }, JWRN_JPEG_EOF},
    {"end marker missing",
     [] {
         const QByteArray jpeg = jpegFixture("rgb_420_37x23.jpg");
         return jpeg.left(jpeg.size() - 2);
     },
     JWRN_JPEG_EOF},
    {"header only",
     [] {
         const QByteArray jpeg = jpegFixture("rgb_420_37x23.jpg");
         for (const auto &s : test::jpegSegments(jpeg))
             if (s.marker == 0xDA)
                 return jpeg.left(s.offset);
         return QByteArray();
     },
     JWRN_JPEG_EOF},
    {"65000 x 65000", [] { return test::withFrameSize(jpegFixture("rgb_420_37x23.jpg"), 65000, 65000); },
     JERR_IMAGE_TOO_BIG},
    {"width 32768", [] { return test::withFrameSize(jpegFixture("rgb_420_37x23.jpg"), 32768, 8); },
     JERR_IMAGE_TOO_BIG},
    {"height 32768", [] { return test::withFrameSize(jpegFixture("rgb_420_37x23.jpg"), 8, 32768); },
     JERR_IMAGE_TOO_BIG},
    {"10000 x 9000, over 256 MiB of pixels",
     [] { return test::withFrameSize(jpegFixture("rgb_progressive_37x23.jpg"), 10000, 9000); }, JERR_IMAGE_TOO_BIG},
    {"width 0", [] { return test::withFrameSize(jpegFixture("rgb_420_37x23.jpg"), 0, 23); }, JERR_EMPTY_IMAGE},
    {"two components", [] { return jpegFixture("two_components_8x8.jpg"); }, JERR_CONVERSION_NOTIMPL},
    {"600 scans", [] { return test::withScanCount(jpegFixture("rgb_progressive_37x23.jpg"), 600); },
     kJpegErrTooManyScans},
};

INSTANTIATE_TEST_SUITE_P(Cases, RejectsBadInput, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(DecodeJpeg, FrameSizeJustInsideTheLimitsIsDecodedUntilTheDataRunsOut)
{
    // Same fixture patched to a large but allowed size: the size check passes
    // and the failure is the scan data ending long before the picture does.
    const QByteArray jpeg = test::withFrameSize(jpegFixture("rgb_420_37x23.jpg"), 32767, 64);
    try {
        decodeJpeg(jpeg);
        FAIL();
    } catch (const EJPEG &e) {
        EXPECT_EQ(e.code(), JWRN_HIT_MARKER);
    }
}

TEST(DecodeJpeg, LimitsAreInclusive)
{
    const QByteArray jpeg = jpegFixture("rgb_progressive_37x23.jpg");
    const int scans = test::scanCount(jpeg);
    ASSERT_GT(scans, 1);

    struct Case {
        const char *what;
        JpegLimits limits;
        int code; // 0: decodes
    };
    const Case cases[] = {
        {"pixels exact", {.maxPixels = 37 * 23}, 0},
        {"pixels one short", {.maxPixels = 37 * 23 - 1}, JERR_IMAGE_TOO_BIG},
        {"side exact", {.maxSide = 37}, 0},
        {"side one short", {.maxSide = 36}, JERR_IMAGE_TOO_BIG},
        {"scans exact", {.maxScans = scans}, 0},
        {"scans one short", {.maxScans = scans - 1}, kJpegErrTooManyScans},
        {"bytes exact", {.maxInputBytes = jpeg.size()}, 0},
        {"bytes one short", {.maxInputBytes = jpeg.size() - 1}, kJpegErrInputTooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int code = 0;
        try {
            const Picture p = decodeJpeg(jpeg, c.limits);
            EXPECT_EQ(p.width, 37);
        } catch (const EJPEG &e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.code);
    }
}

TEST(DecodeJpeg, ManyScansDecodeWhenTheLimitAllowsThem)
{
    // The 600-scan file is rejected only by the scan limit: repeating the DC
    // scan is legal enough for libjpeg, which warns and goes on.
    const QByteArray jpeg = test::withScanCount(jpegFixture("rgb_progressive_37x23.jpg"), 600);
    ASSERT_EQ(test::scanCount(jpeg), 600);
    int warnings = 0;
    const Picture p = decodeJpeg(jpeg, {.maxScans = 600}, &warnings);
    EXPECT_EQ(p.width, 37);
    EXPECT_GT(warnings, 0);
}

TEST(ReadJpegFile, ReadsTheWholeFile)
{
    EXPECT_EQ(readJpegFile(test::jpegFixturePath("photo_64x48.jpg")), jpegFixture("photo_64x48.jpg"));
}

TEST(ReadJpegFile, MissingFileOrFolderIsAnOpenError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<QString, QString> cases[] = {
        {dir.filePath("missing.jpg"), QStringLiteral("ファイルがありません")},
        {dir.path(), QStringLiteral("フォルダーです")},
    };
    for (const auto &[path, reason] : cases) {
        try {
            readJpegFile(path);
            FAIL() << path.toStdString();
        } catch (const EFOpenError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("ファイル %1 は開けません (%2)").arg(path, reason));
        }
    }
}

TEST(ReadJpegFile, RefusesFilesOverTheLimit)
{
    const QString path = test::jpegFixturePath("photo_64x48.jpg");
    const qsizetype size = jpegFixture("photo_64x48.jpg").size();
    EXPECT_EQ(readJpegFile(path, {.maxInputBytes = size}).size(), size);
    try {
        readJpegFile(path, {.maxInputBytes = size - 1});
        FAIL();
    } catch (const EJPEG &e) {
        EXPECT_EQ(e.code(), kJpegErrInputTooLarge);
    }
}

} // namespace
} // namespace kuvo
