/*
 * Computes tile origins by stepping a bitmap's size across an extent; tiles at the far edges may
 * overhang it.
 */
#include "app/wallpaper.h"

namespace kuvo {

QList<QPoint> WallpaperTiles(QSize bitmap, QSize extent)
{
    QList<QPoint> tiles;
    // A step of zero would keep the loops below from ending.
    if (bitmap.width() <= 0 || bitmap.height() <= 0)
        return tiles;
    for (int x = 0; x < extent.width(); x += bitmap.width())
        for (int y = 0; y < extent.height(); y += bitmap.height())
            tiles.append({x, y});
    return tiles;
}

} // namespace kuvo
