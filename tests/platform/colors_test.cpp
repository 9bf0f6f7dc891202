/*
 * Pins down how TColor values turn into text and QColor and back again. A table-driven fixture
 * runs the sixteen named colours through all four conversions, and plain tests cover system
 * colours, hex and decimal numbers, rejected texts and palette lookup. A TColor keeps red in its
 * lowest byte, then green, then blue, so hex literals here read in the reverse of the usual RGB
 * order. The top bit marks a system colour, whose index sits in the low bits. The tests share no
 * state and can run in any order.
 */
#include "platform/colors.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <array>

namespace kuvo {
namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

struct NamedCase {
    // Must be the exact mixed-case spelling, because ColorToString's result is compared with it as
    // it stands.
    const char *name;
    TColor value;
    int red, green, blue;
};

class FixedColorTest : public testing::TestWithParam<NamedCase> {};

TEST_P(FixedColorTest, NameBothWays)
{
    const NamedCase &c = GetParam();
    EXPECT_EQ(ColorToString(c.value), u(c.name));
    EXPECT_EQ(StringToColor(u(c.name)), c.value);
    // Name lookup ignores ASCII case, so the all-upper and all-lower spellings must give the same
    // value as the mixed one.
    EXPECT_EQ(StringToColor(u(c.name).toUpper()), c.value);
    EXPECT_EQ(StringToColor(u(c.name).toLower()), c.value);
    // A default palette is enough, as a fixed colour takes its channels from its own bytes: 128,
    // 0, 0 belongs to the value 0x000080.
    EXPECT_EQ(ColorToQColor(c.value, QPalette()), QColor(c.red, c.green, c.blue));
    EXPECT_EQ(QColorToColor(QColor(c.red, c.green, c.blue)), c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, FixedColorTest, testing::Values(
    NamedCase{"clBlack", clBlack, 0, 0, 0},
    NamedCase{"clMaroon", clMaroon, 128, 0, 0},
    NamedCase{"clGreen", clGreen, 0, 128, 0},
    NamedCase{"clOlive", clOlive, 128, 128, 0},
    NamedCase{"clNavy", clNavy, 0, 0, 128},
    NamedCase{"clPurple", clPurple, 128, 0, 128},
    NamedCase{"clTeal", clTeal, 0, 128, 128},
    NamedCase{"clGray", clGray, 128, 128, 128},
    NamedCase{"clSilver", clSilver, 192, 192, 192},
    NamedCase{"clRed", clRed, 255, 0, 0},
    NamedCase{"clLime", clLime, 0, 255, 0},
    NamedCase{"clYellow", clYellow, 255, 255, 0},
    NamedCase{"clBlue", clBlue, 0, 0, 255},
    NamedCase{"clFuchsia", clFuchsia, 255, 0, 255},
    NamedCase{"clAqua", clAqua, 0, 255, 255},
    NamedCase{"clWhite", clWhite, 255, 255, 255}));

TEST(ColorsTest, SystemColorNamesReadAsTheirIndex)
{
    // The position in the array is the system index: clScrollBar is 0, clWindow 5, clBtnFace 15
    // and clInfoBk 24. Inserting or moving a name shifts the expected value of those after it.
    const std::array<const char *, 25> names{
        "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu",
        "clWindow", "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText",
        "clActiveBorder", "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText",
        "clBtnFace", "clBtnShadow", "clGrayText", "clBtnText", "clInactiveCaptionText",
        "clBtnHighlight", "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const TColor expected = TColor(0x80000000u | i);
        EXPECT_EQ(StringToColor(u(names[i])), expected);
        EXPECT_EQ(StringToColor(u(names[i]).toLower()), expected);
    }
    // The loop checks names against computed values; these lines tie the constants themselves to
    // fixed numbers at the start, middle and end of the range.
    EXPECT_EQ(clScrollBar, TColor(0x80000000u));
    EXPECT_EQ(clBtnFace, TColor(0x8000000Fu));
    EXPECT_EQ(clInfoBk, TColor(0x80000018u));
}

TEST(ColorsTest, OtherColorsAreWrittenAsEightHexDigits)
{
    // System colours are written as numbers, not names, so clBtnFace gives $8000000F. A nonzero
    // top byte also rules out a name: 0x01000000 | clRed is $010000FF, not clRed. All 32 bits
    // survive the round trip, as -1 shows.
    const std::pair<TColor, const char *> cases[] = {
        {0x0080FF, "$000080FF"}, // orange: red 255, green 128, blue 0
        {0x123456, "$00123456"},
        {0xABCDEF, "$00ABCDEF"},
        {0x000001, "$00000001"},
        {0x01000000 | clRed, "$010000FF"},
        {clBtnFace, "$8000000F"},
        {-1, "$FFFFFFFF"},
    };
    for (const auto &[color, text] : cases) {
        EXPECT_EQ(ColorToString(color), u(text));
        EXPECT_EQ(StringToColor(u(text)), color);
    }
}

TEST(ColorsTest, NumbersAreAccepted)
{
    // Hex may start with $ or 0x and be shorter than eight digits; decimal may carry a sign.
    // 16777215 is 0xFFFFFF and so equals clWhite, while 255 fills just the red byte.
    const std::pair<const char *, TColor> cases[] = {
        {"$00FF0000", clBlue},
        {"$ff0000", clBlue},
        {"255", clRed},
        {"0", clBlack},
        {"+255", clRed},
        {"-1", -1},
        {"0x0000FF", clRed},
        {"$80000005", clWindow},
        {"16777215", clWhite},
        {"clred", clRed},
        {"CLWINDOW", clWindow},
    };
    for (const auto &[text, color] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StringToColor(u(text)), color);
    }
}

TEST(ColorsTest, OtherTextsThrowTheConversionError)
{
    // Nothing is trimmed, so a space before, inside or after the text is an error. 2147483648 is
    // one past the largest signed 32-bit number and must not wrap round, although $80000005 is
    // accepted as hex.
    for (const char *text : {"abc", "", "$", "$GG", " clRed", "clRed ", "clRedd", "cl Red", "12 ", "2147483648",
                             "１２", "100px"}) {
        SCOPED_TRACE(text);
        try {
            StringToColor(u(text));
            // ADD_FAILURE lets the loop go on to the remaining texts, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), u("'%1' は整数ではありません").arg(u(text)));
        }
    }
}

TEST(ColorsTest, ConversionErrorMessage)
{
    try {
        StringToColor(u("abc"));
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), u("'abc' は整数ではありません"));
    }
}

TEST(ColorsTest, SystemColorsFollowThePalette)
{
    // A palette in which every role of every group has its own colour.
    // Red tells the group, green the role.
    QPalette palette;
    const QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    for (int g = 0; g < 3; ++g) {
        // Red becomes 40, 100 or 160. The green step of 10 leaves room for 25 roles, since 10 + 10
        // * 24 = 250 and a channel ends at 255.
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            palette.setColor(groups[g], QPalette::ColorRole(r), QColor(40 + 60 * g, 10 + 10 * r, 0));
    }

    struct RoleCase {
        TColor color;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    // Some system colours share a role, such as clBtnShadow and clAppWorkSpace with Dark.
    // clGrayText is the one row taken from the Disabled group, which the red channel tells apart
    // from Active.
    const RoleCase cases[] = {
        {clWindow, QPalette::Active, QPalette::Base},
        {clWindowText, QPalette::Active, QPalette::Text},
        {clBtnFace, QPalette::Active, QPalette::Button},
        {clBtnText, QPalette::Active, QPalette::ButtonText},
        {clHighlight, QPalette::Active, QPalette::Highlight},
        {clHighlightText, QPalette::Active, QPalette::HighlightedText},
        {clGrayText, QPalette::Disabled, QPalette::Text},
        {clInfoBk, QPalette::Active, QPalette::ToolTipBase},
        {clInfoText, QPalette::Active, QPalette::ToolTipText},
        {clMenu, QPalette::Active, QPalette::Window},
        {clMenuText, QPalette::Active, QPalette::WindowText},
        {clBtnShadow, QPalette::Active, QPalette::Dark},
        {clBtnHighlight, QPalette::Active, QPalette::Light},
        {cl3DDkShadow, QPalette::Active, QPalette::Shadow},
        {cl3DLight, QPalette::Active, QPalette::Midlight},
        {clAppWorkSpace, QPalette::Active, QPalette::Dark},
        {clActiveCaption, QPalette::Active, QPalette::Highlight},
        {clCaptionText, QPalette::Active, QPalette::HighlightedText},
    };
    for (const RoleCase &c : cases) {
        SCOPED_TRACE(ColorToString(c.color).toStdString());
        EXPECT_EQ(ColorToQColor(c.color, palette), palette.color(c.group, c.role));
    }

    // Every system colour resolves to some colour of the palette.
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(ColorToQColor(TColor(0x80000000u | unsigned(i)), palette).isValid()) << i;
    // Index 25 is one past the last system colour and gives black. No palette entry can be
    // mistaken for it, as red is at least 40 in each of them.
    EXPECT_EQ(ColorToQColor(TColor(0x80000000u | 25u), palette), QColor(Qt::black));
}

TEST(ColorsTest, OrdinaryColorsUseTheLowThreeBytes)
{
    const QPalette palette;
    EXPECT_EQ(ColorToQColor(0x0080FF, palette), QColor(255, 128, 0));
    EXPECT_EQ(ColorToQColor(0x563412, palette), QColor(0x12, 0x34, 0x56));
    // The top byte 0x02 is ignored here: the result is the same as for 0x563412.
    EXPECT_EQ(ColorToQColor(0x02563412, palette), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(QColorToColor(QColor(255, 128, 0)), TColor(0x0080FF));
    // The alpha of 10 is dropped, so the top byte of the result stays zero.
    EXPECT_EQ(QColorToColor(QColor(0x12, 0x34, 0x56, 10)), TColor(0x563412));
}

} // namespace
} // namespace kuvo
