#pragma once
// The forms name Windows' Japanese faces; map them to the Japanese faces a
// Linux desktop has, so text set in them shows Japanese glyphs.

#include <QFont>

namespace kuvo {

inline const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");

void InstallFontSubstitutions();

// A font of that face at a height in pixels, as the forms declare them.
QFont pixelFont(const QString &face, int pixelHeight);

} // namespace kuvo
