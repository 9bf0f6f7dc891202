/*
 * Moves the main window's bounds between the settings and a WindowState, and judges or computes
 * bounds for given screens. ReadWindowState hands back the values unchecked; usableOn tells
 * whether they will do, and FirstStartState supplies bounds when they won't. Both take their
 * smallest size from a default-constructed WindowState, so changing its width or height defaults
 * changes them too.
 */
#include "app/window_state.h"

#include "settings/settings.h"

#include <algorithm>

namespace kuvo {

namespace {
const QString kSection = QStringLiteral("WINDOW STATE");
}

ShownState WindowState::shownState() const
{
    switch (state) {
    case 1: return ShownState::Minimized;
    case 2: return ShownState::Maximized;
    default: return ShownState::Normal;
    }
}

bool WindowState::usableOn(const QList<QRect> &screens) const
{
    const WindowState first;
    if (width < first.width || height < first.height)
        return false;
    // In 64 bits: stored values may be as large as an int goes.
    const qint64 l = left, t = top, r = l + width, b = t + height;
    qint64 onScreens = 0;
    for (const QRect &s : screens) {
        const qint64 w = std::min<qint64>(r, qint64(s.left()) + s.width()) - std::max<qint64>(l, s.left());
        const qint64 h = std::min<qint64>(b, qint64(s.top()) + s.height()) - std::max<qint64>(t, s.top());
        // Both must be positive: for a screen missed in both directions, two negative extents
        // would multiply to a positive area.
        if (w > 0 && h > 0)
            onScreens += w * h;
    }
    // Exactly half passes: 800x600 at left -400, top 0 on a 1920x1080 screen at the origin shows
    // 400x600, and 240000 * 2 equals 800 * 600.
    return onScreens * 2 >= qint64(width) * height;
}

WindowState FirstStartState(const QRect &screen)
{
    const WindowState smallest;
    WindowState s;
    // For widths, a room of 1920 gives 1280, 1200 gives the designed 980 and 900 gives 900. The
    // least size is applied last, so it wins even over the room.
    const auto fitted = [&](int room, int designed, int least) {
        return std::max(least, std::min(room, std::max(room * 2 / 3, designed)));
    };
    s.width = fitted(screen.width(), kDesignedSize.width(), smallest.width);
    s.height = fitted(screen.height(), kDesignedSize.height(), smallest.height);
    s.left = screen.left() + (screen.width() - s.width) / 2;
    s.top = screen.top() + (screen.height() - s.height) / 2;
    return s;
}

WindowState ReadWindowState()
{
    WindowState s;
    s.stored = true;
    // One missing or empty bound makes the whole set count as not stored; WINDOWSTATE is not
    // needed for that.
    for (const char *key : {"LEFT", "TOP", "HEIGHT", "WIDTH"})
        s.stored = s.stored && !ReadSettingText(kSection, QLatin1String(key), QString()).isEmpty();
    s.left = ReadSettingInteger(kSection, QStringLiteral("LEFT"));
    s.top = ReadSettingInteger(kSection, QStringLiteral("TOP"));
    s.height = ReadSettingInteger(kSection, QStringLiteral("HEIGHT"));
    s.width = ReadSettingInteger(kSection, QStringLiteral("WIDTH"));
    s.state = ReadSettingInteger(kSection, QStringLiteral("WINDOWSTATE"));
    return s;
}

void WriteWindowState(const WindowState &s)
{
    WriteSetting(kSection, QStringLiteral("LEFT"), QString::number(s.left));
    WriteSetting(kSection, QStringLiteral("TOP"), QString::number(s.top));
    WriteSetting(kSection, QStringLiteral("HEIGHT"), QString::number(s.height));
    WriteSetting(kSection, QStringLiteral("WIDTH"), QString::number(s.width));
    WriteSetting(kSection, QStringLiteral("WINDOWSTATE"), QString::number(s.state));
}

} // namespace kuvo
