#pragma once
// Formatting of a document's editor, as the main window's font dialog, style
// buttons and writing-direction commands ask for it.

class QColor;
class QFont;

namespace kuvo {

class KuvoEdit;

// The font and colour chosen in the font dialog. A font given in pixels (the
// dialog's initial one) gets its size in points, which the size indicator
// shows, also when the document is activated again. An invalid colour
// leaves the text's colour as it is.
void ApplyChosenFont(KuvoEdit &editor, const QFont &font, const QColor &color);

enum class FontStyle { Bold, Italic, Underline };
// Adds one style to the editor's font; the others stay as they are.
void AddFontStyle(KuvoEdit &editor, FontStyle style);
// Takes every style off the editor's font: bold, italic, underline and strike-out.
void ClearFontStyles(KuvoEdit &editor);

// Turns the editor to vertical or horizontal writing; a focused editor keeps
// its focus.
void SetEditorDirection(KuvoEdit &editor, bool vertical);

} // namespace kuvo
