#include "app/window_state.h"

#include "settings/settings.h"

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

WindowState ReadWindowState()
{
    WindowState s;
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
