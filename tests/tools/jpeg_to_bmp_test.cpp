/*
 * Runs ConvertJpegToBmp from file to file and inspects what lands on disk. Good sources are
 * compared with djpeg's bitmaps or with the decoder's own pixels. Bad sources run through one
 * parameterised test, in which each case builds its source file and names the libjpeg code
 * expected. The tests work in temporary folders of their own, so that leftovers can be found by
 * listing the folder.
 */
#include "tools/jpeg_to_bmp.h"

#include "tools/jpeg_decoder.h"
#include "tools/palette.h"

#include "jpeg_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <jerror.h>
#include <jpeglib.h>

namespace kuvo {
namespace {

// Gives an empty array when the file cannot be opened, so callers check the size before they index
// into the header.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing ASSERT leaves this helper but not the test that called it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

int bitCount(const QByteArray &bmp)
{
    return std::uint8_t(bmp[28]) | std::uint8_t(bmp[29]) << 8;
}

// Reads the low half of a four-byte field, which is enough for palettes of up to 256 entries.
int coloursUsed(const QByteArray &bmp)
{
    return std::uint8_t(bmp[46]) | std::uint8_t(bmp[47]) << 8;
}

class ConvertJpegToBmpTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString &name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(ConvertJpegToBmpTest, ColourGives24BitsEqualToDjpeg)
{
    for (const char *name : {"rgb_420_37x23", "ycck_24x16", "cmyk_24x16", "cmyk_no_adobe_24x16"}) {
        SCOPED_TRACE(name);
        const QString out = path("photo.bmp");
        ConvertJpegToBmp(test::jpegFixturePath(QString(name) + ".jpg"), out, false);
        const QByteArray bmp = readAll(out);
        const QByteArray reference = test::jpegFixture(QString(name) + ".bmp");
        ASSERT_GT(bmp.size(), 54);
        EXPECT_EQ(bitCount(bmp), 24);
        // The same file, byte for byte, but for biSizeImage, which djpeg
        // leaves 0 as uncompressed bitmaps may.
        ASSERT_EQ(bmp.size(), reference.size());
        // biSizeImage takes bytes 34 to 37, so the comparison stops before 34 and resumes at 38.
        EXPECT_EQ(bmp.left(34), reference.left(34));
        EXPECT_EQ(bmp.mid(38), reference.mid(38));
    }
}

// The last argument asks for 8 bits, which makes even a colour photo go through the palette
// reduction.
TEST_F(ConvertJpegToBmpTest, ColourAtEightBitsHasAtMost236Colours)
{
    const QString out = path("photo.bmp");
    ConvertJpegToBmp(test::jpegFixturePath("photo_64x48.jpg"), out, true);
    const QByteArray bmp = readAll(out);
    ASSERT_GT(bmp.size(), 54);
    EXPECT_EQ(bitCount(bmp), 8);
    EXPECT_GT(coloursUsed(bmp), 0);
    EXPECT_LE(coloursUsed(bmp), kMaxPaletteColours);
    QImage image;
    // Loading with Qt shows that another reader accepts the palette and the pixel data, not just
    // the header fields.
    ASSERT_TRUE(image.loadFromData(bmp, "BMP"));
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_LE(image.colorCount(), kMaxPaletteColours);
}

// The 8-bit flag must make no difference to a grey source. Pixels have to match the decoder
// exactly, which works because the greys in this fixture fit into the palette without reduction.
TEST_F(ConvertJpegToBmpTest, GreyscaleGivesEightBitGreyWhateverTheDisplay)
{
    const Picture decoded = decodeJpeg(test::jpegFixture("grey_33x17.jpg"));
    for (bool eightBit : {false, true}) {
        SCOPED_TRACE(eightBit);
        const QString out = path("grey.bmp");
        ConvertJpegToBmp(test::jpegFixturePath("grey_33x17.jpg"), out, eightBit);
        const QByteArray bmp = readAll(out);
        ASSERT_GT(bmp.size(), 54);
        EXPECT_EQ(bitCount(bmp), 8);
        EXPECT_LE(coloursUsed(bmp), kMaxPaletteColours);
        QImage image;
        ASSERT_TRUE(image.loadFromData(bmp, "BMP"));
        for (QRgb entry : image.colorTable())
            EXPECT_TRUE(qRed(entry) == qGreen(entry) && qGreen(entry) == qBlue(entry));
        for (int y = 0; y < decoded.height; ++y)
            for (int x = 0; x < decoded.width; ++x)
                ASSERT_EQ(qRed(image.pixel(x, y)), decoded.colourAt(x, y).r);
    }
}

TEST_F(ConvertJpegToBmpTest, ReplacesAnExistingFile)
{
    const QString out = path("old.bmp");
    writeAll(out, "old content");
    ConvertJpegToBmp(test::jpegFixturePath("rgb_444_24x16.jpg"), out, false);
    EXPECT_EQ(readAll(out).left(2), "BM");
}

struct Failure {
    // Also becomes the end of the GoogleTest name, so it must be unique and made of letters,
    // digits and underscores.
    const char *name;
    // Makes the source file in dir and returns its path.
    std::function<QString(const QDir &)> source;
    int jpegCode; // 0: an open error
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const Failure &c, std::ostream *os)
{
    *os << c.name;
}

// Returns an empty path on failure, which the test asserts against. An empty byte array is valid
// input: 0 bytes written equals its size. The file is closed on return, before the conversion
// opens it.
QString writeSource(const QDir &dir, const QByteArray &bytes)
{
    const QString p = dir.filePath("source.jpg");
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return p;
}

class ConvertFailure : public testing::TestWithParam<Failure> {};

// Runs each case without and with an existing output file. A failed conversion must neither create
// the file nor touch the old one.
TEST_P(ConvertFailure, WritesNothingAndKeepsAnExistingFile)
{
    const Failure &c = GetParam();
    for (bool outputExists : {false, true}) {
        SCOPED_TRACE(outputExists);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString source = c.source(QDir(dir.path()));
        ASSERT_FALSE(source.isEmpty());
        const QString out = dir.filePath("out.bmp");
        const QByteArray previous("previous bitmap");
        if (outputExists) {
            writeAll(out, previous);
        }
        // Taken once the source and the old output are in place, so that any difference afterwards
        // comes from the conversion.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);

        try {
            ConvertJpegToBmp(source, out, false);
            ADD_FAILURE() << "converted " << c.name;
        } catch (const EJPEG &e) {
            // The two handlers check the type of failure as well: a libjpeg error never has code
            // 0, and an open error is accepted for code 0 alone.
            EXPECT_EQ(e.code(), c.jpegCode) << c.name;
        } catch (const EFOpenError &e) {
            EXPECT_EQ(c.jpegCode, 0) << c.name;
            EXPECT_EQ(e.message(), QStringLiteral("ファイル %1 は開けません (ファイルがありません)").arg(source));
        }

        EXPECT_EQ(QFileInfo::exists(out), outputExists);
        if (outputExists) {
            EXPECT_EQ(readAll(out), previous);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before) << "no temporary file left";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertFailure,
    testing::Values(
        Failure {"empty", [](const QDir &d) { return writeSource(d, {}); }, JERR_INPUT_EMPTY},
        Failure {"truncated",
                 [](const QDir &d) {
                     const QByteArray j = test::jpegFixture("rgb_420_37x23.jpg");
                     return writeSource(d, j.left(j.size() / 2));
                 },
                 JWRN_JPEG_EOF},
        Failure {"text", [](const QDir &d) { return writeSource(d, "not a picture\r\n"); }, JERR_NO_SOI},
        Failure {"absurd_size",
                 [](const QDir &d) {
                     // 65000 still fits the two-byte size fields. At three bytes a pixel such a
                     // picture would need about 12.7 GB.
                     return writeSource(d, test::withFrameSize(test::jpegFixture("rgb_420_37x23.jpg"), 65000, 65000));
                 },
                 JERR_IMAGE_TOO_BIG},
        Failure {"missing", [](const QDir &d) { return d.filePath("missing.jpg"); }, 0}),
    [](const testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

// The folder does not exist, and the message must name both the file and that folder.
TEST_F(ConvertJpegToBmpTest, UnwritableOutputIsACreateError)
{
    const QString out = path("no such folder/out.bmp");
    try {
        ConvertJpegToBmp(test::jpegFixturePath("rgb_444_24x16.jpg"), out, false);
        FAIL();
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ファイル %1 を作成できません (フォルダー %2 がありません)")
                                   .arg(out, QFileInfo(out).absolutePath()));
    }
}

} // namespace
} // namespace kuvo
