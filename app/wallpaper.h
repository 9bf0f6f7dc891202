#pragma once
// Where the wallpaper's tiles go: column by column from the top-left corner,
// over the whole client extent.

#include <QList>
#include <QPoint>
#include <QSize>

namespace kuvo {

QList<QPoint> WallpaperTiles(QSize bitmap, QSize extent);

} // namespace kuvo
