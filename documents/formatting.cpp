/*
 * Changes an editor's font, colour and writing direction. The style functions read the current
 * font, alter the copy and set it back.
 */
#include "documents/formatting.h"

#include "view/kuvo_edit.h"

namespace kuvo {

void ApplyChosenFont(KuvoEdit &editor, const QFont &font, const QColor &color)
{
    QFont inPoints = font;
    // A font sized in pixels has no positive point size: 16 pixels at 96 dpi become 12 points.
    if (inPoints.pointSizeF() <= 0 && inPoints.pixelSize() > 0)
        inPoints.setPointSize(qRound(inPoints.pixelSize() * 72.0 / editor.logicalDpiY()));
    editor.SetFont(inPoints);
    if (color.isValid())
        editor.SetFontColor(color);
}

void AddFontStyle(KuvoEdit &editor, FontStyle style)
{
    // Starting from the current font keeps its other styles.
    QFont font = editor.Font();
    switch (style) {
    case FontStyle::Bold: font.setBold(true); break;
    case FontStyle::Italic: font.setItalic(true); break;
    case FontStyle::Underline: font.setUnderline(true); break;
    }
    editor.SetFont(font);
}

void ClearFontStyles(KuvoEdit &editor)
{
    QFont font = editor.Font();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    editor.SetFont(font);
}

void SetEditorDirection(KuvoEdit &editor, bool vertical)
{
    // An unchanged direction avoids the hide and show below. Focus must be read before hiding,
    // which loses it.
    if (editor.Vertical() == vertical)
        return;
    // Hiding a focused editor hands its focus on; it gets it back.
    const bool focused = editor.hasFocus();
    editor.hide();
    editor.SetVertical(vertical);
    editor.show();
    if (focused)
        editor.setFocus();
}

} // namespace kuvo
