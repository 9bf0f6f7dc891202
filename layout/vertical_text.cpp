/*
 * Answers questions about single characters and column breaks for vertical writing from constant
 * tables, without drawing or measuring. Orientation comes from a sorted range table and the two
 * line-breaking classes from character lists. Both are expanded on first use into arrays with one
 * entry per code point below 0x10000, so later calls there are a plain index. breakBefore builds
 * on those classes: it takes the index where a column is full and moves it until the break is
 * allowed. Indices and lengths count UTF-16 units, while the character functions take whole code
 * points.
 */
#include "layout/vertical_text.h"

#include "text/sjis_offsets.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace kuvo::vertical {

namespace {

// One run of code points with the same orientation; first and last both belong to it. The lookup
// tests a single candidate range, so ranges must stay in ascending order and must not overlap.
struct Range {
    char32_t first, last;
    Orientation orientation;
};

// Ranges whose orientation is not R, from Unicode's vertical orientation
// property, sorted; everything else is Rotated.
constexpr Range kRanges[] = {
    {0x00A7, 0x00A7, Orientation::Upright},
    {0x00A9, 0x00A9, Orientation::Upright},
    {0x00AE, 0x00AE, Orientation::Upright},
    {0x00B1, 0x00B1, Orientation::Upright},
    {0x00BC, 0x00BE, Orientation::Upright},
    {0x00D7, 0x00D7, Orientation::Upright},
    {0x00F7, 0x00F7, Orientation::Upright},
    {0x02EA, 0x02EB, Orientation::Upright},
    {0x1100, 0x11FF, Orientation::Upright},
    {0x2016, 0x2016, Orientation::Upright},
    {0x2020, 0x2021, Orientation::Upright},
    {0x2030, 0x2031, Orientation::Upright},
    {0x203B, 0x203C, Orientation::Upright},
    {0x2042, 0x2042, Orientation::Upright},
    {0x2047, 0x2049, Orientation::Upright},
    {0x2051, 0x2051, Orientation::Upright},
    {0x2065, 0x2065, Orientation::Upright},
    {0x20DD, 0x20E0, Orientation::Upright},
    {0x20E2, 0x20E4, Orientation::Upright},
    {0x2100, 0x2101, Orientation::Upright},
    {0x2103, 0x2109, Orientation::Upright},
    {0x210F, 0x210F, Orientation::Upright},
    {0x2113, 0x2114, Orientation::Upright},
    {0x2116, 0x2117, Orientation::Upright},
    {0x211E, 0x2123, Orientation::Upright},
    {0x2125, 0x2125, Orientation::Upright},
    {0x2127, 0x2127, Orientation::Upright},
    {0x2129, 0x2129, Orientation::Upright},
    {0x212E, 0x212E, Orientation::Upright},
    {0x2135, 0x213F, Orientation::Upright},
    {0x2145, 0x214A, Orientation::Upright},
    {0x214C, 0x214D, Orientation::Upright},
    {0x214F, 0x2189, Orientation::Upright},
    {0x218C, 0x218F, Orientation::Upright},
    {0x221E, 0x221E, Orientation::Upright},
    {0x2234, 0x2235, Orientation::Upright},
    {0x2300, 0x2307, Orientation::Upright},
    {0x230C, 0x231F, Orientation::Upright},
    {0x2324, 0x2328, Orientation::Upright},
    {0x232B, 0x232B, Orientation::Upright},
    {0x237D, 0x239A, Orientation::Upright},
    {0x23BE, 0x23CD, Orientation::Upright},
    {0x23CF, 0x23CF, Orientation::Upright},
    {0x23D1, 0x23DB, Orientation::Upright},
    {0x23E2, 0x2422, Orientation::Upright},
    {0x2424, 0x24FF, Orientation::Upright},
    {0x25A0, 0x2619, Orientation::Upright},
    {0x2620, 0x2767, Orientation::Upright},
    {0x2776, 0x2793, Orientation::Upright},
    {0x2B12, 0x2B2F, Orientation::Upright},
    {0x2B50, 0x2B59, Orientation::Upright},
    {0x2BB8, 0x2BFF, Orientation::Upright},
    {0x2E80, 0x2FFF, Orientation::Upright},
    {0x3000, 0x3000, Orientation::Upright},
    {0x3001, 0x3002, Orientation::TransformedUpright},
    {0x3003, 0x3007, Orientation::Upright},
    {0x3008, 0x3011, Orientation::TransformedRotated},
    {0x3012, 0x3013, Orientation::Upright},
    {0x3014, 0x301F, Orientation::TransformedRotated},
    {0x3020, 0x302F, Orientation::Upright},
    {0x3030, 0x3030, Orientation::TransformedRotated},
    {0x3031, 0x3040, Orientation::Upright},
    {0x3041, 0x3041, Orientation::TransformedUpright},
    {0x3042, 0x3042, Orientation::Upright},
    {0x3043, 0x3043, Orientation::TransformedUpright},
    {0x3044, 0x3044, Orientation::Upright},
    {0x3045, 0x3045, Orientation::TransformedUpright},
    {0x3046, 0x3046, Orientation::Upright},
    {0x3047, 0x3047, Orientation::TransformedUpright},
    {0x3048, 0x3048, Orientation::Upright},
    {0x3049, 0x3049, Orientation::TransformedUpright},
    {0x304A, 0x3062, Orientation::Upright},
    {0x3063, 0x3063, Orientation::TransformedUpright},
    {0x3064, 0x3082, Orientation::Upright},
    {0x3083, 0x3083, Orientation::TransformedUpright},
    {0x3084, 0x3084, Orientation::Upright},
    {0x3085, 0x3085, Orientation::TransformedUpright},
    {0x3086, 0x3086, Orientation::Upright},
    {0x3087, 0x3087, Orientation::TransformedUpright},
    {0x3088, 0x308D, Orientation::Upright},
    {0x308E, 0x308E, Orientation::TransformedUpright},
    {0x308F, 0x3094, Orientation::Upright},
    {0x3095, 0x3096, Orientation::TransformedUpright},
    {0x3097, 0x309A, Orientation::Upright},
    {0x309B, 0x309C, Orientation::TransformedUpright},
    {0x309D, 0x30A0, Orientation::Upright},
    {0x30A1, 0x30A1, Orientation::TransformedUpright},
    {0x30A2, 0x30A2, Orientation::Upright},
    {0x30A3, 0x30A3, Orientation::TransformedUpright},
    {0x30A4, 0x30A4, Orientation::Upright},
    {0x30A5, 0x30A5, Orientation::TransformedUpright},
    {0x30A6, 0x30A6, Orientation::Upright},
    {0x30A7, 0x30A7, Orientation::TransformedUpright},
    {0x30A8, 0x30A8, Orientation::Upright},
    {0x30A9, 0x30A9, Orientation::TransformedUpright},
    {0x30AA, 0x30C2, Orientation::Upright},
    {0x30C3, 0x30C3, Orientation::TransformedUpright},
    {0x30C4, 0x30E2, Orientation::Upright},
    {0x30E3, 0x30E3, Orientation::TransformedUpright},
    {0x30E4, 0x30E4, Orientation::Upright},
    {0x30E5, 0x30E5, Orientation::TransformedUpright},
    {0x30E6, 0x30E6, Orientation::Upright},
    {0x30E7, 0x30E7, Orientation::TransformedUpright},
    {0x30E8, 0x30ED, Orientation::Upright},
    {0x30EE, 0x30EE, Orientation::TransformedUpright},
    {0x30EF, 0x30F4, Orientation::Upright},
    {0x30F5, 0x30F6, Orientation::TransformedUpright},
    {0x30F7, 0x30FB, Orientation::Upright},
    {0x30FC, 0x30FC, Orientation::TransformedRotated},
    {0x30FD, 0x31EF, Orientation::Upright},
    {0x31F0, 0x31FF, Orientation::TransformedUpright},
    {0x3200, 0x32FF, Orientation::Upright},
    {0x3300, 0x3357, Orientation::TransformedUpright},
    {0x3358, 0x337A, Orientation::Upright},
    {0x337B, 0x337F, Orientation::TransformedUpright},
    {0x3380, 0xA4CF, Orientation::Upright},
    {0xA960, 0xA97F, Orientation::Upright},
    {0xAC00, 0xD7FF, Orientation::Upright},
    {0xE000, 0xFAFF, Orientation::Upright},
    {0xFE10, 0xFE1F, Orientation::Upright},
    {0xFE30, 0xFE48, Orientation::Upright},
    {0xFE50, 0xFE57, Orientation::TransformedUpright},
    {0xFE59, 0xFE62, Orientation::TransformedRotated},
    {0xFE67, 0xFE6F, Orientation::Upright},
    {0xFF01, 0xFF01, Orientation::TransformedUpright},
    {0xFF02, 0xFF07, Orientation::Upright},
    {0xFF08, 0xFF09, Orientation::TransformedRotated},
    {0xFF0A, 0xFF0B, Orientation::Upright},
    {0xFF0C, 0xFF0C, Orientation::TransformedUpright},
    {0xFF0D, 0xFF0D, Orientation::TransformedRotated},
    {0xFF0E, 0xFF0E, Orientation::TransformedUpright},
    {0xFF0F, 0xFF19, Orientation::Upright},
    {0xFF1A, 0xFF1B, Orientation::TransformedRotated},
    {0xFF1C, 0xFF1E, Orientation::TransformedRotated},
    {0xFF1F, 0xFF1F, Orientation::TransformedUpright},
    {0xFF20, 0xFF3A, Orientation::Upright},
    {0xFF3B, 0xFF3B, Orientation::TransformedRotated},
    {0xFF3C, 0xFF3C, Orientation::Upright},
    {0xFF3D, 0xFF3D, Orientation::TransformedRotated},
    {0xFF3E, 0xFF3E, Orientation::Upright},
    {0xFF3F, 0xFF3F, Orientation::TransformedRotated},
    {0xFF40, 0xFF5A, Orientation::Upright},
    {0xFF5B, 0xFF60, Orientation::TransformedRotated},
    {0xFFE0, 0xFFE2, Orientation::Upright},
    {0xFFE3, 0xFFE3, Orientation::TransformedRotated},
    {0xFFE4, 0xFFE7, Orientation::Upright},
    {0xFFF0, 0xFFF8, Orientation::Upright},
    {0xFFFC, 0xFFFD, Orientation::Upright},
    {0x1F000, 0x1FAFF, Orientation::Upright},
    {0x20000, 0x3FFFD, Orientation::Upright},
};

// One replacement, from the horizontal character to its vertical form. Two entries may share a
// target, as 0x2014 and 0x2015 do, so the table cannot be read backwards.
struct Form {
    char32_t from, to;
};

// Horizontal punctuation and brackets and their vertical presentation forms.
constexpr Form kForms[] = {
    {0x2014, 0xFE31}, {0x2015, 0xFE31}, {0x2025, 0xFE30}, {0x2026, 0xFE19}, {0x3001, 0xFE11},
    {0x3002, 0xFE12}, {0x3008, 0xFE3F}, {0x3009, 0xFE40}, {0x300A, 0xFE3D}, {0x300B, 0xFE3E},
    {0x300C, 0xFE41}, {0x300D, 0xFE42}, {0x300E, 0xFE43}, {0x300F, 0xFE44}, {0x3010, 0xFE3B},
    {0x3011, 0xFE3C}, {0x3014, 0xFE39}, {0x3015, 0xFE3A}, {0x3016, 0xFE17}, {0x3017, 0xFE18},
    {0xFF01, 0xFE15}, {0xFF08, 0xFE35}, {0xFF09, 0xFE36}, {0xFF0C, 0xFE10}, {0xFF1A, 0xFE13},
    {0xFF1B, 0xFE14}, {0xFF1F, 0xFE16}, {0xFF3B, 0xFE47}, {0xFF3D, 0xFE48}, {0xFF3F, 0xFE33},
    {0xFF5B, 0xFE37}, {0xFF5D, 0xFE38},
};

bool inList(char32_t c, std::u32string_view list)
{
    return list.find(c) != std::u32string_view::npos;
}

// Used twice: isSmallKana searches it, and kinsokuOf adds it to the characters that may not start
// a line. A change here therefore affects both answers.
constexpr std::u32string_view kSmallKana = U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ";
// Small kana are not repeated here, since kinsokuOf merges kSmallKana into the same class. Each
// character in this list and the next must lie below 0x10000, because it is used directly as an
// index into the class table.
constexpr std::u32string_view kNoLineStart =
    U")]}）］｝〕〉》」』】〙〗〟’”｠»、。，．,.:;!?！？：；ー‐゠–〜～ゝゞヽヾ々〻・･｡｣､ﾞﾟｰ";
constexpr std::u32string_view kNoLineEnd = U"([{（［｛〔〈《「『【〘〖〝‘“｟«｢";

// Accepts only the half-width digits. Full-width digits are left out and so never form a run in
// tateChuYokoRuns.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

namespace {

// Binary search for the last range starting at or before c, then a check that c has not passed its
// end. For 0x3042 the search stops at the range of 0x3043, and one step back gives 0x3042,
// Upright. For 0x00AA one step back gives 0x00A9, which ends too early, so the answer is Rotated.
Orientation lookUpOrientation(char32_t c)
{
    const Range *end = std::end(kRanges);
    const Range *r = std::upper_bound(std::begin(kRanges), end, c,
                                      [](char32_t value, const Range &range) { return value < range.first; });
    // c lies before the first range, so there is nothing to step back to.
    if (r == std::begin(kRanges))
        return Orientation::Rotated;
    --r;
    return c <= r->last ? r->orientation : Orientation::Rotated;
}

} // namespace

Orientation orientationOf(char32_t c)
{
    // Every character of a text is asked for: the Basic Multilingual Plane
    // is looked up once, into a table.
    static const auto table = [] {
        // The declaration leaves the entries uninitialised; the loop below has to write every one
        // of them.
        std::array<Orientation, 0x10000> orientations;
        for (char32_t i = 0; i < 0x10000; ++i)
            orientations[i] = lookUpOrientation(i);
        return orientations;
    }();
    // Code points from 0x10000 up are searched for on each call, which keeps the table at 65536
    // entries. 0x20BB7, for instance, falls in the last range and is Upright.
    return c < 0x10000 ? table[c] : lookUpOrientation(c);
}

// Scans the short table from the front. No target is itself a source, so applying the function
// twice gives the same result as once.
char32_t verticalForm(char32_t c)
{
    for (const Form &f : kForms)
        if (f.from == c)
            return f.to;
    return c;
}

bool isSmallKana(char32_t c)
{
    // Small kana lie in two short ranges; most characters are not there.
    if (!((c >= 0x3041 && c <= 0x30FA) || (c >= 0x31F0 && c <= 0x31FF)))
        return false;
    // The range test above must cover all of kSmallKana: a character added to the list outside
    // those two ranges would never be found here.
    return inList(c, kSmallKana);
}

namespace {

// The two kinsoku classes of the Basic Multilingual Plane, looked up once.
enum : unsigned char { kNoStart = 1, kNoEnd = 2 };

// Returns the kNoStart and kNoEnd bits of c, or 0 when it may stand at either end of a line. The
// table is a function-local static, so when several threads ask first, one builds it and the
// others wait.
unsigned char kinsokuOf(char32_t c)
{
    static const auto table = [] {
        // The braces zero the table, so a character in none of the lists has no restriction. The
        // bits are then added with |=, which would keep both if a character stood in both lists.
        std::array<unsigned char, 0x10000> classes{};
        for (char32_t c : kNoLineStart)
            classes[c] |= kNoStart;
        for (char32_t c : kSmallKana)
            classes[c] |= kNoStart;
        for (char32_t c : kNoLineEnd)
            classes[c] |= kNoEnd;
        return classes;
    }();
    // The lists hold nothing from 0x10000 up, so such characters are unrestricted.
    return c < 0x10000 ? table[c] : 0;
}

} // namespace

bool mayNotStartLine(char32_t c)
{
    return kinsokuOf(c) & kNoStart;
}

bool mayNotEndLine(char32_t c)
{
    return kinsokuOf(c) & kNoEnd;
}

// Forbidden line starts are settled first, then forbidden line ends, then split surrogate pairs.
// The order matters: pushing characters over can leave an opening bracket last. With あ「い」。, from 0
// and limit 3, the two closing marks move the break to 2, before い; then 「 would end the column,
// so it moves to 1. from must be below text.size().
qsizetype breakBefore(QStringView text, qsizetype from, qsizetype limit)
{
    // All that is left fits, so there is no break to adjust.
    if (limit >= text.size())
        return text.size();
    // When not even the first character fits, the column takes it anyway; otherwise a caller going
    // from column to column would never advance.
    limit = std::max(limit, from + 1);
    qsizetype at = limit;
    if (mayNotStartLine(codePointAt(text, at))) {
        // A single mark hangs: in ああ。い with limit 2, the break moves to 3 and 。 stays in this
        // column, one character past the limit.
        if (at + 1 >= text.size() || !mayNotStartLine(codePointAt(text, at + 1))) {
            ++at; // one mark hangs at the end of this column
        } else {
            // More than one: push characters over with them instead, as long
            // as this column keeps at least one; failing that, hang one.
            qsizetype pushed = limit;
            // Steps back to a character that may start a line. In あいう」。え with limit 3 it stops at
            // 2, so う goes over together with 」。
            while (pushed - 1 > from && mayNotStartLine(codePointAt(text, pushed)))
                --pushed;
            // The loop may also stop because only one unit is left in this column. In あ」」」い with
            // limit 2 it ends at 1, still on a 」, so the break becomes 3: one mark hangs and the
            // next column starts with the last 」.
            at = mayNotStartLine(codePointAt(text, pushed)) ? limit + 1 : pushed;
        }
    }
    // Do not end a column with an opening bracket.
    while (at - 1 > from && mayNotEndLine(codePointAt(text, at - 1)))
        --at;
    // The steps above move by single UTF-16 units and may land between the halves of a surrogate
    // pair. Going forward keeps the whole character in this column; going back could leave the
    // column empty.
    if (at < text.size() && text[at].isLowSurrogate())
        ++at;
    // The loops going back stop at from + 1 at the latest, so this restates the promise that the
    // result is greater than from.
    return std::max(at, from + 1);
}

// Measures each stretch of digits to its end before judging its length. 平成31年2026 gives the single
// run {2, 2}: 31 qualifies, the four digits of 2026 do not. The runs come out in ascending order
// and never touch.
QList<DigitRun> tateChuYokoRuns(QStringView text)
{
    QList<DigitRun> runs;
    for (qsizetype i = 0; i < text.size();) {
        if (!isAsciiDigit(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isAsciiDigit(text[end]))
            ++end;
        if (end - i <= 2)
            runs.append({i, end - i});
        // Skips the whole stretch, also when it was too long; going on from inside it would take
        // the last two digits of 2026 for a run of their own.
        i = end;
    }
    return runs;
}

} // namespace kuvo::vertical
