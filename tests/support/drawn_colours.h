#pragma once
// What a widget shows, read back from its pixels: the colours text is drawn in.

#include <QColor>
#include <QRect>

class QWidget;

namespace kuvo::test {

// Whether all the ink the widget shows on its background is in colour (its
// anti-aliased edges blending into the background included), with some of it
// solid; pixels in leftOut (the caret) are not looked at. The selection
// must be out of sight.
bool inkIsAllIn(QWidget *widget, const QColor &colour, const QRect &leftOut = {});

} // namespace kuvo::test
