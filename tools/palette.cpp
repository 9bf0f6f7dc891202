/*
 * Reduces pictures to 8-bit palette indices, by separate routes for grey and colour input. Grey
 * input is remapped through a table from grey value to level. Colour input is first checked for
 * few enough distinct colours, which then become the palette unchanged; only when there are too
 * many is a palette computed by splitting a colour histogram into boxes. The pixels are then
 * mapped to their nearest entries, with or without error diffusion, through a lookup object that
 * lives for one mapping pass and relies on the palette staying fixed meanwhile.
 */
#include "tools/palette.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace kuvo {

namespace {

// Guards the unchecked row() walks below: the buffer must have exactly the promised size, so 10 by
// 2 pixels at 24 bits need 60 bytes. Zero sizes are refused too, so later code can count on at
// least one pixel.
void checkShape(const Picture &p, int bitsPerPixel)
{
    if (p.bitsPerPixel != bitsPerPixel || p.width <= 0 || p.height <= 0
        || p.pixels.size() != p.rowBytes() * std::size_t(p.height))
        throw std::invalid_argument("picture of the wrong depth or size");
}

// No root is taken, since only the order of distances matters. For byte channels the largest
// result is 3 * 255 * 255 = 195075, well within int.
int squaredDistance(int r, int g, int b, const Rgb &c)
{
    const int dr = r - c.r;
    const int dg = g - c.g;
    const int db = b - c.b;
    return dr * dr + dg * dg + db * db;
}

// Nearest palette entry of a colour, exact, without comparing against every
// entry for every pixel: the colour cube is cut into 16x16x16 cells and each
// cell, when first met, gets the list of entries that can be nearest to some
// colour inside it. A cache of looked-up colours catches the ones that repeat.
class NearestColour {
public:
    // The palette is held by reference and must outlive this object unchanged, because cells and
    // cache store indices into it. It needs 1 to 256 entries: find() reads a first candidate
    // unconditionally, and indices are bytes.
    explicit NearestColour(const std::vector<Rgb> &palette)
        : palette_(palette), cellStart_(kCells, -1), cellCount_(kCells, 0), cache_(kCacheSize, 0)
    {
    }

    // Channels must be 0 to 255, or the cell number leaves its tables. Equally near entries
    // resolve to the lowest index.
    std::uint8_t find(int r, int g, int b)
    {
        const std::uint32_t key = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
        // Folds the upper colour bits into 16 bits. Colours that share a slot simply overwrite
        // each other, which costs a repeated search but never a wrong answer, as the whole colour
        // is compared.
        const std::uint32_t slot = (key ^ (key >> 11) ^ (key >> 19)) & (kCacheSize - 1);
        // The valid bit sits just above the 24 colour bits, so a zeroed slot cannot pass for
        // black, whose key is 0.
        const std::uint64_t tagged = (std::uint64_t(key) | kValid) << 8;
        if ((cache_[slot] & ~std::uint64_t(0xff)) == tagged)
            return std::uint8_t(cache_[slot] & 0xff);

        // The top four bits of each channel form the cell number: (200, 100, 50) gives 12, 6, 3,
        // so 12 * 256 + 6 * 16 + 3 = 3171.
        const int cell = ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        if (cellStart_[cell] < 0)
            fillCell(cell);
        // Taken only after fillCell, whose push_back may move the whole candidate list.
        const std::uint8_t *candidate = candidates_.data() + cellStart_[cell];
        std::uint8_t best = candidate[0];
        int bestDistance = squaredDistance(r, g, b, palette_[best]);
        for (int i = 1; i < cellCount_[cell]; ++i) {
            const int d = squaredDistance(r, g, b, palette_[candidate[i]]);
            if (d < bestDistance || (d == bestDistance && candidate[i] < best)) {
                bestDistance = d;
                best = candidate[i];
            }
        }
        cache_[slot] = tagged | best;
        return best;
    }

private:
    static constexpr int kCells = 16 * 16 * 16;
    static constexpr std::uint32_t kCacheSize = 1 << 16;
    static constexpr std::uint64_t kValid = std::uint64_t(1) << 24;

    // An entry whose least distance to the cell exceeds the smallest greatest
    // distance of any entry can never be the nearest for a colour in the cell.
    void fillCell(int cell)
    {
        // Undoes the packing in find(): cell 3171 starts at (192, 96, 48) and spans 16 values per
        // channel.
        const int lo[3] = {(cell >> 8) << 4, ((cell >> 4) & 15) << 4, (cell & 15) << 4};
        auto channels = [](const Rgb &c) { return std::array<int, 3> {c.r, c.g, c.b}; };
        std::vector<int> &minDistance = scratch_;
        minDistance.resize(palette_.size());
        int bound = INT_MAX;
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            const auto v = channels(palette_[i]);
            int least = 0;
            int most = 0;
            for (int c = 0; c < 3; ++c) {
                const int a = lo[c];
                const int z = lo[c] + 15;
                // Distance from the entry to the cell's range, zero inside it. For the range 192
                // to 207, a value of 180 gives 12, 200 gives 0 and 220 gives 13.
                const int d = v[c] < a ? a - v[c] : (v[c] > z ? v[c] - z : 0);
                least += d * d;
                // The farthest point of a range is one of its ends: 200 in 192 to 207 gives 8.
                const int far = std::max(std::abs(v[c] - a), std::abs(v[c] - z));
                most += far * far;
            }
            minDistance[i] = least;
            bound = std::min(bound, most);
        }
        // Cells share one growing vector, so each remembers an offset, which survives reallocation
        // where a pointer would not.
        cellStart_[cell] = int(candidates_.size());
        // The entry that set the bound has a least distance no greater than its greatest, so it
        // passes and no cell is left without a candidate. Going in index order keeps each list
        // ascending.
        for (std::size_t i = 0; i < palette_.size(); ++i)
            if (minDistance[i] <= bound)
                candidates_.push_back(std::uint8_t(i));
        cellCount_[cell] = int(candidates_.size()) - cellStart_[cell];
    }

    const std::vector<Rgb> &palette_;
    std::vector<int> cellStart_;
    std::vector<int> cellCount_;
    std::vector<std::uint8_t> candidates_;
    std::vector<std::uint64_t> cache_; // (colour | valid) << 8 | index
    std::vector<int> scratch_;
};

// One occupied cell of the 5-bit histogram, with the mean of its pixels.
struct Bin {
    double mean[3];
    double count;
    // Integer totals kept beside the doubles: the doubles drive the splitting, while the final
    // palette colour is rounded from these exact sums.
    std::uint64_t sum[3];
    std::uint64_t pixels;
};

// A half-open range of the shared bin vector. Boxes never overlap, so one can be sorted or cut
// without disturbing the others.
struct Box {
    std::size_t begin;
    std::size_t end;
    double error; // squared error of the bins' means around the box's mean
};

// Uses the identity error = sum(n*m*m) - sum(n*m)^2 / sum(n) per channel. Counts 1 and 3 at means
// 10 and 20 give 1300 - 70 * 70 / 4 = 75. The range must not be empty, because of the division.
double boxError(const std::vector<Bin> &bins, std::size_t begin, std::size_t end, double *perChannel = nullptr)
{
    double n = 0;
    double s[3] = {0, 0, 0};
    double q[3] = {0, 0, 0};
    for (std::size_t i = begin; i < end; ++i) {
        n += bins[i].count;
        for (int c = 0; c < 3; ++c) {
            s[c] += bins[i].count * bins[i].mean[c];
            q[c] += bins[i].count * bins[i].mean[c] * bins[i].mean[c];
        }
    }
    double total = 0;
    for (int c = 0; c < 3; ++c) {
        // Rounding can push a zero error slightly below zero, hence the floor.
        const double e = std::max(0.0, q[c] - s[c] * s[c] / n);
        if (perChannel)
            perChannel[c] = e;
        total += e;
    }
    return total;
}

// Sorts the box's bins along the channel in which they vary most and returns
// the cut that leaves the least squared error in the two halves together.
std::size_t splitBox(std::vector<Bin> &bins, const Box &box)
{
    double perChannel[3];
    boxError(bins, box.begin, box.end, perChannel);
    // On a tie the first channel wins, in the order red, green, blue.
    const int channel = int(std::max_element(perChannel, perChannel + 3) - perChannel);
    std::sort(bins.begin() + std::ptrdiff_t(box.begin), bins.begin() + std::ptrdiff_t(box.end),
              [channel](const Bin &a, const Bin &b) { return a.mean[channel] < b.mean[channel]; });

    const std::size_t n = box.end - box.begin;
    // Prefix sums of count, count*mean and count*mean^2 for all channels.
    std::vector<std::array<double, 7>> prefix(n + 1, std::array<double, 7> {});
    // prefix[i] covers the first i bins, so the right half of a cut is the total minus the left,
    // and every cut is priced in one linear pass.
    for (std::size_t i = 0; i < n; ++i) {
        const Bin &b = bins[box.begin + i];
        prefix[i + 1] = prefix[i];
        prefix[i + 1][0] += b.count;
        for (int c = 0; c < 3; ++c) {
            prefix[i + 1][1 + c] += b.count * b.mean[c];
            prefix[i + 1][4 + c] += b.count * b.mean[c] * b.mean[c];
        }
    }
    auto error = [](const std::array<double, 7> &t) {
        double e = 0;
        for (int c = 0; c < 3; ++c)
            e += t[4 + c] - t[1 + c] * t[1 + c] / t[0];
        return e;
    };
    std::size_t bestCut = 1;
    double bestError = INFINITY;
    // Starting at 1 and stopping before n keeps a bin on both sides, so neither error divides by
    // zero. The box must hold at least two bins, as the caller ensures.
    for (std::size_t k = 1; k < n; ++k) {
        std::array<double, 7> right;
        for (int j = 0; j < 7; ++j)
            right[j] = prefix[n][j] - prefix[k][j];
        const double e = error(prefix[k]) + error(right);
        if (e < bestError) {
            bestError = e;
            bestCut = k;
        }
    }
    return box.begin + bestCut;
}

std::vector<Rgb> medianCutPalette(const Picture &rgb, int maxColours)
{
    constexpr int kBits = 5;
    struct Cell {
        std::uint64_t pixels = 0;
        std::uint64_t sum[3] = {0, 0, 0};
    };
    std::vector<Cell> histogram(std::size_t(1) << (3 * kBits));
    for (int y = 0; y < rgb.height; ++y) {
        const std::uint8_t *p = rgb.row(y);
        for (int x = 0; x < rgb.width; ++x, p += 3) {
            // Five bits per channel make a 15-bit index: (200, 100, 50) becomes 25, 12, 6, so 25 *
            // 1024 + 12 * 32 + 6 = 25990. The sums below still take the full 8-bit values, so
            // means are not tied to steps of 8.
            const std::size_t index = (std::size_t(p[0] >> (8 - kBits)) << (2 * kBits))
                                      | (std::size_t(p[1] >> (8 - kBits)) << kBits) | std::size_t(p[2] >> (8 - kBits));
            Cell &cell = histogram[index];
            ++cell.pixels;
            for (int c = 0; c < 3; ++c)
                cell.sum[c] += p[c];
        }
    }
    std::vector<Bin> bins;
    for (const Cell &cell : histogram) {
        if (cell.pixels == 0)
            continue;
        Bin b {};
        b.count = double(cell.pixels);
        b.pixels = cell.pixels;
        for (int c = 0; c < 3; ++c) {
            b.sum[c] = cell.sum[c];
            b.mean[c] = double(cell.sum[c]) / b.count;
        }
        bins.push_back(b);
    }
    histogram = {};

    // All bins start in one box, and each pass of the loop replaces one box with two.
    std::vector<Box> boxes {{0, bins.size(), boxError(bins, 0, bins.size())}};
    while (int(boxes.size()) < maxColours) {
        auto worst = boxes.end();
        for (auto it = boxes.begin(); it != boxes.end(); ++it)
            if (it->end - it->begin >= 2 && it->error > 0 && (worst == boxes.end() || it->error > worst->error))
                worst = it;
        if (worst == boxes.end())
            break; // every box is one bin: the bins are the palette
        // Copied because the next steps overwrite *worst, and push_back may invalidate the
        // iterator. splitBox must run before the two boxError calls, since it reorders the bins
        // they measure.
        const Box whole = *worst;
        const std::size_t cut = splitBox(bins, whole);
        *worst = {whole.begin, cut, boxError(bins, whole.begin, cut)};
        boxes.push_back({cut, whole.end, boxError(bins, cut, whole.end)});
    }

    std::vector<Rgb> palette;
    for (const Box &box : boxes) {
        std::uint64_t n = 0;
        std::uint64_t s[3] = {0, 0, 0};
        for (std::size_t i = box.begin; i < box.end; ++i) {
            n += bins[i].pixels;
            for (int c = 0; c < 3; ++c)
                s[c] += bins[i].sum[c];
        }
        // Adding half the divisor rounds to nearest: 11 over 4 pixels gives 13 / 4 = 3. No box is
        // empty, so n is not zero.
        auto mean = [n](std::uint64_t sum) { return std::uint8_t((sum + n / 2) / n); };
        palette.push_back({mean(s[0]), mean(s[1]), mean(s[2])});
    }
    return palette;
}

// The distinct colours of the picture, sorted, or nothing when there are
// more than limit of them. At most limit + 1 colours ever go into the hash
// table, so it stays small and under half full.
std::vector<Rgb> distinctColours(const Picture &rgb, int limit)
{
    constexpr std::uint32_t kEmpty = 0xffffffffu; // no 24-bit colour
    int bits = 1;
    // Picks the smallest power of two that is at least twice limit + 1: a limit of 236 needs 474,
    // so 512 slots and bits = 9.
    while ((std::size_t(1) << bits) < 2 * std::size_t(limit + 1))
        ++bits;
    std::vector<std::uint32_t> table(std::size_t(1) << bits, kEmpty);
    const std::size_t mask = table.size() - 1;
    int count = 0;
    for (int y = 0; y < rgb.height; ++y) {
        const std::uint8_t *p = rgb.row(y);
        for (int x = 0; x < rgb.width; ++x, p += 3) {
            const std::uint32_t key = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            // The 32-bit product wraps on purpose, and its top bits, the best mixed, choose the
            // slot. Collisions step to the next slot, and the free slots guarantee that the search
            // ends.
            std::size_t slot = ((key * 0x9E3779B1u) >> (32 - bits)) & mask;
            while (table[slot] != kEmpty && table[slot] != key)
                slot = (slot + 1) & mask;
            if (table[slot] == key)
                continue;
            // One new colour beyond the limit settles the matter, so the rest of the picture is
            // not read. An empty result can only mean too many colours, as a checked picture has
            // at least one pixel.
            if (count == limit)
                return {};
            table[slot] = key;
            ++count;
        }
    }
    std::vector<std::uint32_t> found;
    for (std::uint32_t key : table)
        if (key != kEmpty)
            found.push_back(key);
    // Orders by red, then green, then blue, so the palette does not depend on where colours landed
    // in the table.
    std::sort(found.begin(), found.end());
    std::vector<Rgb> colours;
    for (std::uint32_t key : found)
        colours.push_back({std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key)});
    return colours;
}

// Expects out to have its palette filled and its pixels sized already; the same holds for
// mapDithered.
void mapPlain(const Picture &rgb, Picture &out)
{
    NearestColour nearest(out.palette);
    for (int y = 0; y < rgb.height; ++y) {
        const std::uint8_t *p = rgb.row(y);
        std::uint8_t *q = out.row(y);
        for (int x = 0; x < rgb.width; ++x, p += 3)
            q[x] = nearest.find(p[0], p[1], p[2]);
    }
}

// Floyd-Steinberg error diffusion, running right and left on alternate rows
// so the error does not pile up along one edge. Errors are kept in sixteenths.
void mapDithered(const Picture &rgb, Picture &out)
{
    NearestColour nearest(out.palette);
    const int w = rgb.width;
    // One spare pixel at each end takes the error pushed past the edges.
    std::vector<int> current(std::size_t(w + 2) * 3, 0);
    std::vector<int> next(std::size_t(w + 2) * 3, 0);
    for (int y = 0; y < rgb.height; ++y) {
        const std::uint8_t *p = rgb.row(y);
        std::uint8_t *q = out.row(y);
        const bool rightward = y % 2 == 0;
        const int step = rightward ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = rightward ? i : w - 1 - i;
            // Pixel x lives at slot x + 1, so its neighbours at -1 and w fall on the spare slots 0
            // and w + 1.
            const std::size_t at = std::size_t(x + 1) * 3;
            int want[3];
            // Adds the carried sixteenths and rounds: value 100 with 40 carried gives (1600 + 40 +
            // 8) >> 4 = 103. The clamp keeps the colour within what find() accepts.
            for (int c = 0; c < 3; ++c)
                want[c] = std::clamp((p[x * 3 + c] * 16 + current[at + c] + 8) >> 4, 0, 255);
            const std::uint8_t index = nearest.find(want[0], want[1], want[2]);
            q[x] = index;
            const Rgb &got = out.palette[index];
            // Measured from the clamped colour, so any excess cut off by the clamp is not passed
            // on.
            const int error[3] = {want[0] - got.r, want[1] - got.g, want[2] - got.b};
            const std::size_t ahead = std::size_t(x + 1 + step) * 3;
            const std::size_t behind = std::size_t(x + 1 - step) * 3;
            // The weights 7, 3, 5 and 1 add up to 16, matching the division by 16 above: an error
            // of 8 spreads as 56, 24, 40 and 8, or 128 sixteenths. Ahead and behind follow the
            // running direction, so the pattern mirrors on odd rows.
            for (int c = 0; c < 3; ++c) {
                current[ahead + c] += error[c] * 7;
                next[behind + c] += error[c] * 3;
                next[at + c] += error[c] * 5;
                next[ahead + c] += error[c];
            }
        }
        std::swap(current, next);
        // After the swap this buffer holds the finished row's errors, which would be spent twice
        // if not cleared.
        std::fill(next.begin(), next.end(), 0);
    }
}

} // namespace

Picture greyPicture(const Picture &grey)
{
    checkShape(grey, 8);
    std::array<int, 256> valueOf {}; // grey value of each palette index, -1 if none
    valueOf.fill(-1);
    for (std::size_t i = 0; i < grey.palette.size() && i < 256; ++i)
        valueOf[i] = grey.palette[i].r;

    std::array<bool, 256> used {};
    // Checks every index before use, so the remapping loop further down can look up valueOf
    // without meeting -1.
    for (std::uint8_t index : grey.pixels) {
        if (valueOf[index] < 0)
            throw std::invalid_argument("pixel index outside the palette");
        used[std::size_t(valueOf[index])] = true;
    }

    std::vector<int> levels;
    for (int v = 0; v < 256; ++v)
        if (used[std::size_t(v)])
            levels.push_back(v);
    if (int(levels.size()) > kMaxPaletteColours) {
        levels.clear();
        // Adding 117 before dividing by 235 rounds to nearest: i = 100 gives 25617 / 235 = 109.
        for (int i = 0; i < kMaxPaletteColours; ++i)
            levels.push_back((i * 255 + (kMaxPaletteColours - 1) / 2) / (kMaxPaletteColours - 1));
    }

    std::array<std::uint8_t, 256> levelOf {};
    // Grey values that are levels themselves map at distance zero, so the shown grey is unchanged
    // even where its index differs. A tie goes to the darker level.
    for (int v = 0; v < 256; ++v) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < levels.size(); ++i)
            if (std::abs(levels[i] - v) < std::abs(levels[best] - v))
                best = i;
        levelOf[std::size_t(v)] = std::uint8_t(best);
    }

    Picture out;
    out.width = grey.width;
    out.height = grey.height;
    out.bitsPerPixel = 8;
    out.pixels.resize(grey.pixels.size());
    for (std::size_t i = 0; i < grey.pixels.size(); ++i)
        out.pixels[i] = levelOf[std::size_t(valueOf[grey.pixels[i]])];
    for (int v : levels)
        out.palette.push_back({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
    return out;
}

Picture quantizeColours(const Picture &rgb, int maxColours, Dither dither)
{
    checkShape(rgb, 24);
    // Pixels store the index in one byte, hence 256 at most, and the mapping needs at least one
    // entry.
    if (maxColours < 1 || maxColours > 256)
        throw std::invalid_argument("palette size must be 1 to 256");

    Picture out;
    out.width = rgb.width;
    out.height = rgb.height;
    out.bitsPerPixel = 8;
    // Sized up front, because the mapping functions write through row() and never resize.
    out.pixels.resize(out.rowBytes() * std::size_t(out.height));

    out.palette = distinctColours(rgb, maxColours);
    if (!out.palette.empty()) {
        mapPlain(rgb, out); // every colour has an exact entry; nothing to diffuse
        return out;
    }
    out.palette = medianCutPalette(rgb, maxColours);
    if (dither == Dither::FloydSteinberg)
        mapDithered(rgb, out);
    else
        mapPlain(rgb, out);
    return out;
}

} // namespace kuvo
