/*
 * Checks encodeBmp by building small synthetic pictures, encoding them and comparing the result
 * with the BMP layout. Header fields are read straight from the bytes, so a wrong offset or byte
 * order can't be hidden by a forgiving reader. The row tests then compare stored pixels and
 * padding with the source, and finally let Qt load the same bytes as an independent decoder. The
 * last test damages a valid picture in one way at a time and expects std::invalid_argument.
 */
#include "tools/bmp_writer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <stdexcept>

namespace kuvo {
namespace {

// The casts stop a signed char from sign-extending: byte 0xFF must count as 255, not -1. Bytes 18
// 00 (hex) give 24. The caller must make sure that at + 1 is inside the array.
std::uint32_t le16(const QByteArray &b, int at)
{
    return std::uint8_t(b[at]) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}

// Low half first: 36 00 00 00 (hex) gives 54.
std::uint32_t le32(const QByteArray &b, int at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

// Every pixel different, so a row or byte out of place shows.
Picture testPicture(int width, int height, int bitsPerPixel)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.bitsPerPixel = bitsPerPixel;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // In 24-bit pictures red follows the column and green the row. 8-bit indices cycle
            // through 0 to 6 to stay inside the palette below, so a width divisible by 7 would
            // make all rows alike.
            if (bitsPerPixel == 24)
                p.pixels.insert(p.pixels.end(), {std::uint8_t(10 + x), std::uint8_t(100 + y), std::uint8_t(200 + x + y)});
            else
                p.pixels.push_back(std::uint8_t((y * width + x) % 7));
        }
    }
    // Nothing wraps: the last entry is (180, 75, 102). Red and blue differ from entry 1 on, so
    // swapping them shows.
    if (bitsPerPixel == 8)
        for (int i = 0; i < 7; ++i)
            p.palette.push_back({std::uint8_t(30 * i), std::uint8_t(255 - 30 * i), std::uint8_t(17 * i)});
    return p;
}

TEST(EncodeBmp, HeaderFields24Bit)
{
    const QByteArray bmp = encodeBmp(testPicture(5, 3, 24));
    // The last field read below covers bytes 50 to 53, so a shorter result has to stop the test
    // here.
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), "BM");
    EXPECT_EQ(le32(bmp, 2), std::uint32_t(bmp.size()));
    EXPECT_EQ(le32(bmp, 2), 54u + 16u * 3u); // 5 pixels = 15 bytes, padded to 16
    EXPECT_EQ(le32(bmp, 6), 0u);              // reserved
    EXPECT_EQ(le32(bmp, 10), 54u);            // pixel data offset
    EXPECT_EQ(le32(bmp, 14), 40u);            // BITMAPINFOHEADER
    EXPECT_EQ(le32(bmp, 18), 5u);
    EXPECT_EQ(le32(bmp, 22), 3u); // positive: bottom-up
    EXPECT_EQ(le16(bmp, 26), 1u);
    EXPECT_EQ(le16(bmp, 28), 24u);
    EXPECT_EQ(le32(bmp, 30), 0u); // BI_RGB
    EXPECT_EQ(le32(bmp, 34), 48u);
    EXPECT_EQ(le32(bmp, 46), 0u); // no palette
    EXPECT_EQ(le32(bmp, 50), 0u);
}

TEST(EncodeBmp, HeaderFieldsAndPalette8Bit)
{
    const Picture picture = testPicture(3, 2, 8);
    const QByteArray bmp = encodeBmp(picture);
    // Seven four-byte palette entries move the pixels to 82. Two rows of 3 bytes, padded to 4,
    // bring the file to 90.
    const std::uint32_t offset = 54 + 4 * 7;
    EXPECT_EQ(le32(bmp, 2), offset + 4 * 2);
    EXPECT_EQ(le32(bmp, 2), std::uint32_t(bmp.size()));
    EXPECT_EQ(le32(bmp, 10), offset);
    EXPECT_EQ(le16(bmp, 28), 8u);
    EXPECT_EQ(le32(bmp, 34), 8u);
    EXPECT_EQ(le32(bmp, 46), 7u); // biClrUsed
    // Palette entries are stored blue, green, red, then a zero byte.
    for (int i = 0; i < 7; ++i) {
        const Rgb &c = picture.palette[std::size_t(i)];
        EXPECT_EQ(std::uint8_t(bmp[54 + 4 * i]), c.b);
        EXPECT_EQ(std::uint8_t(bmp[54 + 4 * i + 1]), c.g);
        EXPECT_EQ(std::uint8_t(bmp[54 + 4 * i + 2]), c.r);
        EXPECT_EQ(std::uint8_t(bmp[54 + 4 * i + 3]), 0);
    }
}

struct Layout {
    int width;
    int bitsPerPixel;
    int stride; // bytes per stored row
};

class RowLayout : public testing::TestWithParam<Layout> {};

TEST_P(RowLayout, PaddedBottomUpRowsReadBackByQt)
{
    const Layout &c = GetParam();
    const int height = 3;
    const Picture picture = testPicture(c.width, height, c.bitsPerPixel);
    const QByteArray bmp = encodeBmp(picture);
    const int offset = int(le32(bmp, 10));
    // Must stop on a mismatch, because the row pointers below rely on this size.
    ASSERT_EQ(bmp.size(), offset + c.stride * height);

    // Width 5 at 24 bits uses 15 bytes of a 16-byte stride, leaving one padding byte; width 4
    // fills its 12 bytes and leaves none.
    const int used = c.width * c.bitsPerPixel / 8;
    for (int stored = 0; stored < height; ++stored) {
        const int y = height - 1 - stored; // first stored row is the bottom one
        const char *row = bmp.constData() + offset + stored * c.stride;
        for (int x = 0; x < c.width; ++x) {
            if (c.bitsPerPixel == 24) {
                const std::uint8_t *p = picture.row(y) + 3 * x;
                EXPECT_EQ(std::uint8_t(row[3 * x]), p[2]);
                EXPECT_EQ(std::uint8_t(row[3 * x + 1]), p[1]);
                EXPECT_EQ(std::uint8_t(row[3 * x + 2]), p[0]);
            } else {
                EXPECT_EQ(std::uint8_t(row[x]), picture.row(y)[x]);
            }
        }
        for (int i = used; i < c.stride; ++i)
            EXPECT_EQ(row[i], 0) << "padding byte " << i;
    }

    QImage image;
    ASSERT_TRUE(image.loadFromData(bmp, "BMP"));
    ASSERT_EQ(image.width(), c.width);
    ASSERT_EQ(image.height(), height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const Rgb want = picture.colourAt(x, y);
            const QRgb got = image.pixel(x, y);
            EXPECT_EQ(qRed(got), want.r) << x << "," << y;
            EXPECT_EQ(qGreen(got), want.g) << x << "," << y;
            EXPECT_EQ(qBlue(got), want.b) << x << "," << y;
        }
    }
}

// Widths 1 to 5 reach every possible padding: 1, 2, 3, 0, 1 bytes at 24 bits and 3, 2, 1, 0, 3 at
// 8 bits.
INSTANTIATE_TEST_SUITE_P(Widths, RowLayout,
                         testing::Values(Layout {1, 24, 4}, Layout {2, 24, 8}, Layout {3, 24, 12},
                                         Layout {4, 24, 12}, Layout {5, 24, 16}, Layout {1, 8, 4},
                                         Layout {2, 8, 4}, Layout {3, 8, 4}, Layout {4, 8, 4},
                                         Layout {5, 8, 8}));

// The pixel at (x, y) has index 16 * y + x, so the corners checked use entries 0 and 255, the two
// ends of the largest palette an 8-bit index can address.
TEST(EncodeBmp, FullPaletteOf256)
{
    Picture p;
    p.width = 16;
    p.height = 16;
    p.bitsPerPixel = 8;
    for (int i = 0; i < 256; ++i) {
        p.pixels.push_back(std::uint8_t(i));
        p.palette.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)});
    }
    const QByteArray bmp = encodeBmp(p);
    EXPECT_EQ(le32(bmp, 46), 256u);
    QImage image;
    ASSERT_TRUE(image.loadFromData(bmp, "BMP"));
    EXPECT_EQ(image.pixel(15, 15), qRgb(255, 0, 127));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 255, 0));
}

TEST(EncodeBmp, RejectsPicturesThatAreNoBitmap)
{
    struct Case {
        const char *what;
        void (*spoil)(Picture &);
    };
    const Case cases[] = {
        {"no width", [](Picture &p) { p.width = 0; }},
        {"negative height", [](Picture &p) { p.height = -1; }},
        {"16 bits", [](Picture &p) { p.bitsPerPixel = 16; }},
        {"short buffer", [](Picture &p) { p.pixels.pop_back(); }},
        {"no palette", [](Picture &p) { p.palette.clear(); }},
        {"257 entries", [](Picture &p) { p.palette.resize(257); }},
        {"index past palette", [](Picture &p) { p.pixels[0] = 7; }},
    };
    for (const Case &c : cases) {
        // A fresh picture for each case keeps the damage from adding up. It has six pixels and
        // seven colours, so index 7 is the first one out of range.
        Picture p = testPicture(3, 2, 8);
        c.spoil(p);
        EXPECT_THROW(encodeBmp(p), std::invalid_argument) << c.what;
    }
}

} // namespace
} // namespace kuvo
