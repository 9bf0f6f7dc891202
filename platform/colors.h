#pragma once
// Colour values and their texts as the class library stores them.
//
// A TColor holds 0x00BBGGRR for an ordinary colour (red in the lowest byte).
// With the highest bit set, the low byte is the index of a system colour
// (0 to 24) that the current palette decides.

#include <QColor>
#include <QPalette>
#include <QString>

namespace kuvo {

using TColor = qint32;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clSystemColor = TColor(0x80000000u);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

// The name of a colour equal to one of the sixteen fixed colours ("clRed"),
// otherwise "$" and eight upper-case hexadecimal digits of the 32-bit value
// ("$000080FF" for orange; a system colour too: "$80000005").
QString ColorToString(TColor color);

// A fixed or system colour name, letter case ignored, or a number: decimal
// with an optional sign, or hexadecimal after "$" or "0x". Throws
// EConvertError(text) for anything else.
TColor StringToColor(const QString &text);

// The colour to paint with: a system colour is taken from the matching role
// of the palette (clWindow is Base, clBtnFace is Button, clGrayText is the
// disabled Text, ...); an unknown system index gives black; any other value
// gives the colour of its low three bytes.
QColor ColorToQColor(TColor color, const QPalette &palette);

// The ordinary colour with the red, green and blue of c (alpha is dropped).
TColor QColorToColor(const QColor &c);

} // namespace kuvo
