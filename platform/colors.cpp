/*
 * Converts 32-bit colour values to and from text, and to and from Qt colours. Three constant
 * tables drive it: one pairs ordinary colours with their names, and two parallel ones give each
 * system colour index a name and a palette role. Reading text accepts names from both groups,
 * while writing uses only the ordinary names and falls back to hexadecimal. A system colour stays
 * an index until it is converted for painting, so its result depends on the palette passed in.
 * Nothing here keeps state between calls.
 */
#include "platform/colors.h"

#include "platform/errors.h"
#include "platform/str_to_int.h"

#include <array>
#include <cstdint>

namespace kuvo {

namespace {

// One row serves both directions: ColorToString searches by value and StringToColor by name, so
// values and names must each stay unique or the first match wins.
struct NamedColor {
    TColor value;
    QLatin1StringView name;
};

constexpr std::array<NamedColor, 16> fixedColors{{
    {clBlack, QLatin1StringView("clBlack")},
    {clMaroon, QLatin1StringView("clMaroon")},
    {clGreen, QLatin1StringView("clGreen")},
    {clOlive, QLatin1StringView("clOlive")},
    {clNavy, QLatin1StringView("clNavy")},
    {clPurple, QLatin1StringView("clPurple")},
    {clTeal, QLatin1StringView("clTeal")},
    {clGray, QLatin1StringView("clGray")},
    {clSilver, QLatin1StringView("clSilver")},
    {clRed, QLatin1StringView("clRed")},
    {clLime, QLatin1StringView("clLime")},
    {clYellow, QLatin1StringView("clYellow")},
    {clBlue, QLatin1StringView("clBlue")},
    {clFuchsia, QLatin1StringView("clFuchsia")},
    {clAqua, QLatin1StringView("clAqua")},
    {clWhite, QLatin1StringView("clWhite")},
}};

// In index order: entry i is clSystemColor | i.
constexpr std::array<QLatin1StringView, 25> systemColorNames{{
    QLatin1StringView("clScrollBar"),
    QLatin1StringView("clBackground"),
    QLatin1StringView("clActiveCaption"),
    QLatin1StringView("clInactiveCaption"),
    QLatin1StringView("clMenu"),
    QLatin1StringView("clWindow"),
    QLatin1StringView("clWindowFrame"),
    QLatin1StringView("clMenuText"),
    QLatin1StringView("clWindowText"),
    QLatin1StringView("clCaptionText"),
    QLatin1StringView("clActiveBorder"),
    QLatin1StringView("clInactiveBorder"),
    QLatin1StringView("clAppWorkSpace"),
    QLatin1StringView("clHighlight"),
    QLatin1StringView("clHighlightText"),
    QLatin1StringView("clBtnFace"),
    QLatin1StringView("clBtnShadow"),
    QLatin1StringView("clGrayText"),
    QLatin1StringView("clBtnText"),
    QLatin1StringView("clInactiveCaptionText"),
    QLatin1StringView("clBtnHighlight"),
    QLatin1StringView("cl3DDkShadow"),
    QLatin1StringView("cl3DLight"),
    QLatin1StringView("clInfoText"),
    QLatin1StringView("clInfoBk"),
}};

// The role table is indexed by the same number as systemColorNames, so a row added, removed or
// moved in one must be changed in the other. A row left out of the initialiser would still
// compile, as std::array fills the rest with zero values.
struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The palette entry that plays the part of each system colour.
constexpr std::array<SystemRole, 25> systemRoles{{
    {QPalette::Active, QPalette::Button},             // clScrollBar
    {QPalette::Active, QPalette::Dark},               // clBackground (desktop)
    {QPalette::Active, QPalette::Highlight},          // clActiveCaption
    {QPalette::Inactive, QPalette::Highlight},        // clInactiveCaption
    {QPalette::Active, QPalette::Window},             // clMenu
    {QPalette::Active, QPalette::Base},               // clWindow
    {QPalette::Active, QPalette::Shadow},             // clWindowFrame
    {QPalette::Active, QPalette::WindowText},         // clMenuText
    {QPalette::Active, QPalette::Text},               // clWindowText
    {QPalette::Active, QPalette::HighlightedText},    // clCaptionText
    {QPalette::Active, QPalette::Button},             // clActiveBorder
    {QPalette::Inactive, QPalette::Button},           // clInactiveBorder
    {QPalette::Active, QPalette::Dark},               // clAppWorkSpace
    {QPalette::Active, QPalette::Highlight},          // clHighlight
    {QPalette::Active, QPalette::HighlightedText},    // clHighlightText
    {QPalette::Active, QPalette::Button},             // clBtnFace
    {QPalette::Active, QPalette::Dark},               // clBtnShadow
    {QPalette::Disabled, QPalette::Text},             // clGrayText
    {QPalette::Active, QPalette::ButtonText},         // clBtnText
    {QPalette::Inactive, QPalette::HighlightedText},  // clInactiveCaptionText
    {QPalette::Active, QPalette::Light},              // clBtnHighlight
    {QPalette::Active, QPalette::Shadow},             // cl3DDkShadow
    {QPalette::Active, QPalette::Midlight},           // cl3DLight
    {QPalette::Active, QPalette::ToolTipText},        // clInfoText
    {QPalette::Active, QPalette::ToolTipBase},        // clInfoBk
}};

// The whole text must match: nothing is trimmed, so " clRed" is not a name.
bool sameName(QStringView text, QLatin1StringView name)
{
    return text.compare(name, Qt::CaseInsensitive) == 0;
}

// Empty text passes; it then equals no name and reaches the number parser.
bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

} // namespace

QString ColorToString(TColor color)
{
    for (const NamedColor &c : fixedColors) {
        if (c.value == color)
            return c.name;
    }
    // The unsigned cast makes a system colour, negative as a TColor, print as its bit pattern:
    // clWindow gives "$80000005".
    return u'$' + QStringLiteral("%1").arg(std::uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString &text)
{
    // Names are ASCII; testing that first keeps Unicode case folding (e.g. of
    // the Kelvin sign) from accepting look-alikes.
    if (isAscii(text)) {
        for (const NamedColor &c : fixedColors) {
            if (sameName(text, c.name))
                return c.value;
        }
        // The position found becomes the low part of the value: "clbtnface" matches entry 15 and
        // gives 0x8000000F.
        for (std::size_t i = 0; i < systemColorNames.size(); ++i) {
            if (sameName(text, systemColorNames[i]))
                return clSystemColor | TColor(i);
        }
    }
    // Non-ASCII text also arrives here, having skipped the names.
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(text);
    return value;
}

QColor ColorToQColor(TColor color, const QPalette &palette)
{
    // Unsigned, so that the mask, the shifts and the index comparison below work on plain bits.
    const auto bits = std::uint32_t(color);
    if (bits & 0x80000000u) {
        // Keeps 24 bits, not just the low byte, so 0x80000105 is index 261 and turns black instead
        // of passing for index 5.
        const std::uint32_t index = bits & 0x00FFFFFFu;
        if (index >= systemRoles.size())
            return QColor(Qt::black);
        return palette.color(systemRoles[index].group, systemRoles[index].role);
    }
    // Bits 24 to 30 are ignored. For 0x000080FF this gives red 255, green 128, blue 0.
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

TColor QColorToColor(const QColor &c)
{
    // QRgb has red above green above blue, the reverse of TColor, so the channels are taken apart
    // and reassembled. Red 255, green 128, blue 0 becomes 0x000080FF; the top byte stays zero, so
    // the result is never a system colour.
    const QRgb rgb = c.rgb();
    return TColor(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

} // namespace kuvo
