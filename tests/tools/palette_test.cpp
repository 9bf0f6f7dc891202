/*
 * Tests the two ways of reducing a picture to a palette of at most kMaxPaletteColours entries.
 * greyPicture takes 8-bit grey pictures and keeps their values when they fit, otherwise it moves
 * them to even levels. quantizeColours takes RGB pictures and chooses the entries itself, with or
 * without dithering. Results are read back through colourAt, so what is compared is the colour
 * seen and not the palette index. Sources are fixtures, or small pictures built here whose right
 * answer can be worked out.
 */
#include "tools/palette.h"

#include "tools/jpeg_decoder.h"

#include "jpeg_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace kuvo {
namespace {

// Red stands for the grey value, as the three channels are equal in a grey picture. The set
// removes duplicates and sorts, which the palette comparison below relies on.
std::set<int> greyValuesUsed(const Picture &p)
{
    std::set<int> values;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            values.insert(p.colourAt(x, y).r);
    return values;
}

void expectGreyPalette(const Picture &p)
{
    ASSERT_EQ(p.bitsPerPixel, 8);
    ASSERT_LE(p.palette.size(), std::size_t(kMaxPaletteColours));
    for (const Rgb &c : p.palette) {
        EXPECT_EQ(c.g, c.r);
        EXPECT_EQ(c.b, c.r);
    }
}

TEST(GreyPicture, FewGreysKeepTheirExactValues)
{
    const Picture decoded = decodeJpeg(test::jpegFixture("grey_33x17.jpg"));
    const std::set<int> used = greyValuesUsed(decoded);
    // Guards the test itself: with more greys than entries, the picture would take the reducing
    // path and the exact comparisons would mean nothing.
    ASSERT_LE(used.size(), std::size_t(kMaxPaletteColours)) << "fixture no longer exercises the exact path";

    const Picture grey = greyPicture(decoded);
    expectGreyPalette(grey);
    std::vector<int> paletteValues;
    for (const Rgb &c : grey.palette)
        paletteValues.push_back(c.r);
    // The set is in rising order, so this demands a sorted palette without unused or repeated
    // entries.
    EXPECT_EQ(paletteValues, std::vector<int>(used.begin(), used.end()));
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            ASSERT_EQ(grey.colourAt(x, y), decoded.colourAt(x, y)) << x << "," << y;
}

// 236 levels across 0 to 255 lie about 255 / 235 = 1.09 apart. Rounded to whole numbers,
// neighbours differ by 1 or 2, so no grey has to move by more than 1.
TEST(GreyPicture, ManyGreysGoToEvenLevelsWithinOne)
{
    const Picture decoded = decodeJpeg(test::jpegFixture("grey_ramp_256x4.jpg"));
    ASSERT_GT(greyValuesUsed(decoded).size(), std::size_t(kMaxPaletteColours))
        << "fixture no longer exercises the reducing path";

    const Picture grey = greyPicture(decoded);
    expectGreyPalette(grey);
    ASSERT_EQ(grey.palette.size(), std::size_t(kMaxPaletteColours));
    EXPECT_EQ(grey.palette.front().r, 0);
    EXPECT_EQ(grey.palette.back().r, 255);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            ASSERT_LE(std::abs(grey.colourAt(x, y).r - decoded.colourAt(x, y).r), 1) << x << "," << y;
}

TEST(GreyPicture, AllValuesMapToNearestEvenLevel)
{
    // A ramp with each grey once, where index and value are the same.
    Picture ramp;
    ramp.width = 256;
    ramp.height = 1;
    ramp.bitsPerPixel = 8;
    for (int v = 0; v < 256; ++v) {
        ramp.pixels.push_back(std::uint8_t(v));
        ramp.palette.push_back({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
    }
    const Picture grey = greyPicture(ramp);
    ASSERT_EQ(grey.palette.size(), std::size_t(kMaxPaletteColours));
    int exact = 0;
    for (int v = 0; v < 256; ++v) {
        const int got = grey.colourAt(v, 0).r;
        EXPECT_LE(std::abs(got - v), 1) << v;
        // No level is nearer than the one chosen.
        for (const Rgb &level : grey.palette)
            EXPECT_GE(std::abs(level.r - v), std::abs(got - v)) << v;
        exact += got == v;
    }
    // Each of the 236 levels is itself a value of the ramp and is hit exactly once; the other 20
    // values are off by one.
    EXPECT_EQ(exact, kMaxPaletteColours);
    for (std::size_t i = 1; i < grey.palette.size(); ++i)
        EXPECT_LT(grey.palette[i - 1].r, grey.palette[i].r);
}

TEST(GreyPicture, ReadsThroughAnyGreyPalette)
{
    // Indices into a reversed palette: the grey values, not the indices, count.
    Picture p;
    p.width = 3;
    p.height = 1;
    p.bitsPerPixel = 8;
    p.pixels = {0, 1, 2};
    p.palette = {{200, 200, 200}, {100, 100, 100}, {0, 0, 0}};
    const Picture grey = greyPicture(p);
    EXPECT_EQ(grey.colourAt(0, 0).r, 200);
    EXPECT_EQ(grey.colourAt(1, 0).r, 100);
    EXPECT_EQ(grey.colourAt(2, 0).r, 0);
    // The three greys fit, so nothing is added to fill up the palette.
    EXPECT_EQ(grey.palette.size(), 3u);
}

// Repeats the colours row by row until the picture is full, so the list must not be empty.
// bitsPerPixel stays at its default, which quantizeColours accepts and greyPicture rejects.
Picture rgbPicture(int width, int height, const std::vector<Rgb> &colours)
{
    Picture p;
    p.width = width;
    p.height = height;
    for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) {
        const Rgb &c = colours[i % colours.size()];
        p.pixels.insert(p.pixels.end(), {c.r, c.g, c.b});
    }
    return p;
}

// Mean absolute difference per channel over the whole picture, or over the
// means of blocks of block x block pixels (what the eye sees from afar).
double meanError(const Picture &a, const Picture &b, int block = 1)
{
    double total = 0;
    int count = 0;
    // Blocks that would stick out at the right or lower edge are left out. The pictures must be at
    // least one block wide and high, or count stays 0 and the division at the end has no meaning.
    for (int by = 0; by + block <= a.height; by += block) {
        for (int bx = 0; bx + block <= a.width; bx += block) {
            double sa[3] = {0, 0, 0};
            double sb[3] = {0, 0, 0};
            for (int y = by; y < by + block; ++y) {
                for (int x = bx; x < bx + block; ++x) {
                    const Rgb ca = a.colourAt(x, y);
                    const Rgb cb = b.colourAt(x, y);
                    sa[0] += ca.r, sa[1] += ca.g, sa[2] += ca.b;
                    sb[0] += cb.r, sb[1] += cb.g, sb[2] += cb.b;
                }
            }
            // The sums are compared after the whole block is added up, so errors of opposite sign
            // cancel. With 2x2 blocks, sums that differ by 8 count as an error of 2.
            for (int c = 0; c < 3; ++c)
                total += std::abs(sa[c] - sb[c]) / (block * block);
            count += 3;
        }
    }
    return total / count;
}

TEST(QuantizeColours, FewColoursAreKeptExactly)
{
    // 236 colours far enough apart to have their own histogram cells.
    std::vector<Rgb> colours;
    // The index is split into base-6 digits for red and green, with the rest going to blue, so no
    // colour repeats: 235 gives 51, 153, 216.
    for (int i = 0; i < kMaxPaletteColours; ++i)
        colours.push_back({std::uint8_t((i % 6) * 51), std::uint8_t((i / 6 % 6) * 51), std::uint8_t((i / 36) * 36)});
    // 1000 pixels are enough for each of the 236 colours to appear at least four times.
    const Picture rgb = rgbPicture(50, 20, colours);
    for (Dither dither : {Dither::None, Dither::FloydSteinberg}) {
        const Picture q = quantizeColours(rgb, kMaxPaletteColours, dither);
        EXPECT_EQ(q.palette.size(), colours.size());
        // Holds with dithering too: when each pixel has an exact entry, there is no error to pass
        // on to its neighbours.
        EXPECT_EQ(meanError(rgb, q), 0.0);
    }
}

// The loop runs up to and including the limit, so there are 237 colours for 236 entries and one
// pair has to share.
TEST(QuantizeColours, OneColourTooManyStaysWithinTheLimit)
{
    std::vector<Rgb> colours;
    for (int i = 0; i <= kMaxPaletteColours; ++i)
        colours.push_back({std::uint8_t((i % 6) * 51), std::uint8_t((i / 6 % 6) * 51), std::uint8_t((i / 36) * 36)});
    const Picture rgb = rgbPicture(50, 20, colours);
    const Picture q = quantizeColours(rgb, kMaxPaletteColours, Dither::None);
    EXPECT_EQ(q.palette.size(), std::size_t(kMaxPaletteColours));
    // Only the two colours sharing an entry can be off.
    int wrong = 0;
    for (int y = 0; y < q.height; ++y)
        for (int x = 0; x < q.width; ++x)
            wrong += q.colourAt(x, y) != rgb.colourAt(x, y);
    EXPECT_GT(wrong, 0);
    // 1000 pixels over 237 colours is 4 in whole numbers, so a colour appears at most 5 times and
    // two colours cover at most 10 pixels.
    EXPECT_LE(wrong, 2 * (50 * 20 / int(colours.size()) + 1));
}

TEST(QuantizeColours, PhotoStaysCloseToTheOriginal)
{
    // Thousands of colours changing hue everywhere. For scale: ImageMagick's
    // "-colors 236" leaves a mean error of 6.2 (+dither) and 7.2 (dithered)
    // on this picture.
    const Picture rgb = decodeJpeg(test::jpegFixture("photo_64x48.jpg"));
    struct Case {
        Dither dither;
        double bound; // mean absolute error per channel, in levels of 255
    };
    // The bounds lie 0.8 above the figures quoted for the same mode. Dithering gets the higher one
    // because it gives up accuracy at single pixels for better averages.
    for (const Case &c : {Case {Dither::None, 7.0}, Case {Dither::FloydSteinberg, 8.0}}) {
        SCOPED_TRACE(int(c.dither));
        const Picture q = quantizeColours(rgb, kMaxPaletteColours, c.dither);
        ASSERT_EQ(q.bitsPerPixel, 8);
        EXPECT_EQ(q.palette.size(), std::size_t(kMaxPaletteColours)); // the palette is used up
        EXPECT_LT(meanError(rgb, q), c.bound);
    }
}

TEST(QuantizeColours, PlainMappingTakesTheNearestEntry)
{
    const Picture rgb = decodeJpeg(test::jpegFixture("photo_64x48.jpg"));
    const Picture q = quantizeColours(rgb, 16, Dither::None);
    ASSERT_EQ(q.palette.size(), 16u);
    // The squared distance is enough for ranking. The channels are promoted to int before
    // subtracting, so negative differences do not wrap.
    auto distance = [](Rgb a, Rgb b) {
        return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
    };
    for (int y = 0; y < q.height; ++y) {
        for (int x = 0; x < q.width; ++x) {
            // Compares distances, not indices, so either of two equally near entries is accepted.
            const int chosen = distance(rgb.colourAt(x, y), q.colourAt(x, y));
            for (const Rgb &entry : q.palette)
                ASSERT_LE(chosen, distance(rgb.colourAt(x, y), entry)) << x << "," << y;
        }
    }
}

TEST(QuantizeColours, DitheringKeepsAreaAverages)
{
    // A red ramp over 256 columns with four colours: plain mapping makes four
    // bands, off by up to half a band inside each; error diffusion mixes the
    // neighbouring entries so that areas keep their average. Only columns
    // between the outermost entries are measured: no mix of entries can reach
    // the colours beyond them.
    Picture ramp;
    ramp.width = 256;
    ramp.height = 16;
    for (int y = 0; y < ramp.height; ++y)
        for (int x = 0; x < ramp.width; ++x)
            ramp.pixels.insert(ramp.pixels.end(), {std::uint8_t(x), 80, 80});
    const Picture plain = quantizeColours(ramp, 4, Dither::None);
    const Picture dithered = quantizeColours(ramp, 4, Dither::FloydSteinberg);
    // Both modes must choose the same entries, so that the difference measured below comes from
    // the mapping alone.
    ASSERT_EQ(plain.palette, dithered.palette);
    ASSERT_EQ(plain.palette.size(), 4u);
    // The palette may come in any order, so the darkest and the brightest red are searched for.
    // Both are iterators into plain.palette.
    const auto [lo, hi] = std::minmax_element(plain.palette.begin(), plain.palette.end(),
                                              [](Rgb a, Rgb b) { return a.r < b.r; });
    auto columnError = [&](const Picture &q) {
        double total = 0;
        int columns = 0;
        // Column number and red value are the same here, so the palette's reds serve as column
        // limits. Strips start 8 columns inside, and the last one ends before column hi->r.
        for (int x = lo->r + 8; x <= hi->r - 8; x += 8, ++columns) {
            double sum = 0; // mean red over an 8-column strip of all rows
            for (int y = 0; y < q.height; ++y)
                for (int dx = 0; dx < 8; ++dx)
                    sum += q.colourAt(x + dx, y).r - ramp.colourAt(x + dx, y).r;
            // The differences keep their sign while they are added over 8 x 16 = 128 pixels.
            // Dither noise cancels out, while the shift of a plain band remains.
            total += std::abs(sum / (8 * q.height));
        }
        return total / columns;
    };
    // Four even bands would be 64 columns wide, off by nearly nothing in the middle and by about
    // 32 at the edges, which averages about 16.
    EXPECT_GT(columnError(plain), 8.0);
    EXPECT_LT(columnError(dithered), 2.0);
}

TEST(QuantizeColours, OneEntryIsTheMeanColour)
{
    const Picture rgb = rgbPicture(4, 1, {{0, 0, 0}, {100, 50, 255}, {0, 0, 0}, {100, 50, 255}});
    const Picture q = quantizeColours(rgb, 1, Dither::None);
    ASSERT_EQ(q.palette.size(), 1u);
    // Two pixels of each colour give 50, 25 and 127.5, and the last is rounded up to 128.
    EXPECT_EQ(q.palette[0], (Rgb {50, 25, 128}));
}

TEST(QuantizeColours, RejectsWrongInput)
{
    Picture eight;
    eight.width = 1;
    eight.height = 1;
    eight.bitsPerPixel = 8;
    eight.pixels = {0};
    eight.palette = {{1, 2, 3}};
    // An 8-bit picture is refused even though its palette and pixel are in order, because
    // quantizeColours expects RGB pixels.
    EXPECT_THROW(quantizeColours(eight), std::invalid_argument);
    const Picture rgb = rgbPicture(2, 2, {{1, 2, 3}});
    EXPECT_THROW(quantizeColours(rgb, 0), std::invalid_argument);
    // Pixels of the result are one-byte indices, which cannot address more than 256 entries.
    EXPECT_THROW(quantizeColours(rgb, 257), std::invalid_argument);
    EXPECT_THROW(greyPicture(rgb), std::invalid_argument);
}

} // namespace
} // namespace kuvo
