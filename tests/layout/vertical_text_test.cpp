// Vertical writing's character rules: orientation, vertical forms, kinsoku
// and tate-chu-yoko.

#include "layout/vertical_text.h"

#include <gtest/gtest.h>

namespace kuvo::vertical {
namespace {

// Small kana and the marks 、 and 。 stay upright but need another glyph, so ぁ is TransformedUpright
// where あ is plain Upright. Width matters too: full-width Ａ stands upright, while A and the
// half-width ｱ are rotated.
TEST(VerticalText, OrientationTable)
{
    // Whole code points, not UTF-16 units: 𠮷 and 😀 lie outside the basic plane and would not fit
    // one char16_t.
    struct Case { char32_t c; Orientation o; };
    const Case cases[] = {
        {U'漢', Orientation::Upright},          {U'あ', Orientation::Upright},
        {U'カ', Orientation::Upright},          {U'𠮷', Orientation::Upright},
        {U'Ａ', Orientation::Upright},          {U'A', Orientation::Rotated},
        {U'1', Orientation::Rotated},           {U'ｱ', Orientation::Rotated},
        {U'、', Orientation::TransformedUpright}, {U'。', Orientation::TransformedUpright},
        {U'ぁ', Orientation::TransformedUpright}, {U'ッ', Orientation::TransformedUpright},
        {U'「', Orientation::TransformedRotated}, {U'）', Orientation::TransformedRotated},
        {U'ー', Orientation::TransformedRotated}, {U'〜', Orientation::TransformedRotated},
        {U'～', Orientation::TransformedRotated}, {U'－', Orientation::TransformedRotated},
        {U'…', Orientation::Rotated},           {U'😀', Orientation::Upright},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orientationOf(c.c), c.o) << std::hex << unsigned(c.c);
}

TEST(VerticalText, PunctuationTakesItsVerticalForm)
{
    struct Case { char32_t from, to; };
    // The last two cases hold the fallback: a character without a vertical form comes back
    // unchanged.
    const Case cases[] = {{U'、', U'︑'}, {U'。', U'︒'}, {U'「', U'﹁'}, {U'」', U'﹂'}, {U'『', U'﹃'},
                          {U'』', U'﹄'}, {U'（', U'︵'}, {U'）', U'︶'}, {U'【', U'︻'}, {U'】', U'︼'},
                          {U'〔', U'︹'}, {U'〕', U'︺'}, {U'［', U'﹇'}, {U'］', U'﹈'}, {U'｛', U'︷'},
                          {U'｝', U'︸'}, {U'〈', U'︿'}, {U'〉', U'﹀'}, {U'《', U'︽'}, {U'》', U'︾'},
                          {U'…', U'︙'}, {U'‥', U'︰'}, {U'：', U'︓'}, {U'；', U'︔'}, {U'，', U'︐'},
                          {U'漢', U'漢'}, {U'a', U'a'}};
    for (const Case &c : cases)
        EXPECT_EQ(verticalForm(c.from), c.to) << std::hex << unsigned(c.from);
}

TEST(VerticalText, KinsokuCharacterClasses)
{
    // The view ends before the literal's terminating zero; a loop over the bare literal would test
    // that zero as a character too.
    for (char32_t c : std::u32string_view(U"」』）】〕、。ーっャゝ々！？"))
        EXPECT_TRUE(mayNotStartLine(c)) << std::hex << unsigned(c);
    for (char32_t c : std::u32string_view(U"「『（【〔"))
        EXPECT_TRUE(mayNotEndLine(c)) << std::hex << unsigned(c);
    for (char32_t c : std::u32string_view(U"あ漢Aカ"))
        EXPECT_FALSE(mayNotStartLine(c) || mayNotEndLine(c)) << std::hex << unsigned(c);
}

TEST(VerticalText, ColumnBreaks)
{
    // limit is how many characters a column holds, next the index at which the following column
    // starts.
    struct Case { const char16_t *text; qsizetype limit; qsizetype next; const char *why; };
    // In あいう。」えお a break at 3 would start a column with 。, and hanging 。 would leave 」 at the
    // start; so the break goes back to 2 and う moves along with both marks. In 。。。。 no break is
    // allowed at all, yet the result must exceed the start or a caller's loop would never end.
    const Case cases[] = {
        {u"あいうえお", 3, 3, "an ordinary break"},
        {u"あいう。えお", 3, 4, "a 。 that would start a column hangs at the end of this one"},
        {u"あいう。」えお", 3, 2, "two marks: a character is pushed over with them"},
        {u"あい「うえお", 3, 2, "an opening bracket does not end a column"},
        {u"あいうえお", 10, 5, "the rest fits"},
        {u"。。。。", 1, 2, "always makes progress"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(breakBefore(text, 0, c.limit), c.next) << c.why;
    }
}

TEST(VerticalText, TateChuYokoTakesRunsOfOneOrTwoDigits)
{
    // Each run is a start index and a length: 12 is {0, 2}, 月 stands at 2, and 3 is {3, 1}.
    EXPECT_EQ(tateChuYokoRuns(u"12月3日"), QList<DigitRun>({{0, 2}, {3, 1}}));
    EXPECT_EQ(tateChuYokoRuns(u"2026年"), QList<DigitRun>());
    // A run of three is skipped whole, not cut into a pair and a single; 45 follows at index 6.
    EXPECT_EQ(tateChuYokoRuns(u"第123号と45"), QList<DigitRun>({{6, 2}}));
    EXPECT_EQ(tateChuYokoRuns(u"１２"), QList<DigitRun>()) << "full-width digits stand upright one by one";
}

} // namespace
} // namespace kuvo::vertical
