/*
 * Lays out the status bar and hint bar and writes text into individual panels by index. Panels are
 * addressed by position alone, so AddStatusPanels has to run on a bar before the functions that
 * write to it, and AddHintPanel before ShowFileFormat. Nothing is remembered between calls: what a
 * panel shows is its only state.
 */
#include "app/status_panels.h"

#include "platform/key_state.h"
#include "platform/status_bar.h"
#include "platform/text_encoding.h"

namespace kuvo {

void AddStatusPanels(TStatusBar &status)
{
    struct Panel { const char16_t *text; int width; Qt::Alignment alignment; };
    // A row's position is its panel index, which the StatusPanel values rely on: "0 Files" is row
    // 14, kPanelFiles. One row too many fails to compile, but one too few leaves a last row with
    // null text and zero width.
    static const Panel panels[kStatusPanelCount] = {
        {u"桁", 17, Qt::AlignLeft},    {u"0", 50, Qt::AlignLeft},      {u"行", 17, Qt::AlignLeft},
        {u"0", 50, Qt::AlignLeft},     {u"Char", 30, Qt::AlignLeft},   {u"0", 50, Qt::AlignLeft},
        {u"Byte", 30, Qt::AlignLeft},  {u"0", 50, Qt::AlignLeft},      {u"", 250, Qt::AlignLeft},
        {u"", 30, Qt::AlignHCenter},   {u"", 38, Qt::AlignHCenter},    {u"", 35, Qt::AlignHCenter},
        {u"", 50, Qt::AlignLeft},      {u"Files", 30, Qt::AlignLeft},  {u"0 Files", 55, Qt::AlignHCenter},
        {u"KUVO TEXT EDITOR Ver. " KUVO_VERSION, 160, Qt::AlignLeft},  {u"", 50, Qt::AlignLeft},
    };
    for (const Panel &p : panels)
        status.addPanel(QString::fromUtf16(p.text), p.width, p.alignment);
    // The caption gives up room first, so that at the window's first size
    // every other panel shows whole.
    status.Panels(kPanelCaption)->setElastic(80);
    // Panel 9 reads left to right whatever the layout direction.
    status.Panels(kPanelNum)->setLayoutDirection(Qt::LeftToRight);
}

void AddHintPanel(TStatusBar &hintBar)
{
    // This becomes panel 0, the one ShowFileFormat writes.
    hintBar.addPanel(QString(), 50);
}

void ApplyKeyStateRule(TStatusBar &status)
{
    struct Rule { int key; int panel; const char16_t *downText; const char16_t *onText; };
    static const Rule rules[] = {
        {VK_NUMLOCK, kPanelNum, u"", u"NUM"},
        {VK_CAPITAL, kPanelCaps, u"", u"CAPS"},
    };
    for (const Rule &r : rules) {
        // Being down sets the sign bit and being toggled on sets the low bit, so a key both down
        // and on is negative and takes the first branch. The text is cleared only by the empty
        // down text, since 0 changes nothing.
        const short s = GetKeyState(r.key);
        if (s < 0)
            status.Panels(r.panel)->setText(QString::fromUtf16(r.downText));
        else if (s == 1)
            status.Panels(r.panel)->setText(QString::fromUtf16(r.onText));
    }
}

void ShowFileFormat(TStatusBar &hintBar, const std::optional<TextFormat> &format)
{
    hintBar.Panels(0)->setText(format ? encodingName(format->encoding) + QStringLiteral(" / ")
                                            + lineEndName(format->lineEnd)
                                      : QString());
}

void ShowTypingMode(TStatusBar &status, bool overwrite)
{
    status.Panels(kPanelInsert)->setText(overwrite ? QStringLiteral("上書き") : QStringLiteral("挿入"));
}

void ShowModified(TStatusBar &status, bool modified)
{
    status.Panels(kPanelModified)->setText(modified ? QStringLiteral("変更あり") : QString());
}

} // namespace kuvo
