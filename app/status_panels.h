#pragma once
// The panels of the status bar and the hint bar, and the key-state rule that
// fills the Num Lock, Caps Lock and Insert panels.

#include <optional>

namespace kuvo {

class TStatusBar;
struct TextFormat;

enum StatusPanel {
    kPanelColumn = 1,
    kPanelLine = 3,
    kPanelChars = 5,
    kPanelBytes = 7,
    kPanelCaption = 8,
    kPanelNum = 9,
    kPanelCaps = 10,
    kPanelInsert = 11,
    kPanelModified = 12,
    kPanelFiles = 14,
    // Empty but for what F3 after the replace dialog has to say (round the
    // end, not found, a faulty expression).
    kPanelMessage = 16,
    kStatusPanelCount = 17,
};

void AddStatusPanels(TStatusBar &status);
void AddHintPanel(TStatusBar &hintBar);

// Writes panels 9 and 10 from GetKeyState: held down gives the key's
// "down" text, toggled on (and up) its "on" text, anything else leaves the panel.
void ApplyKeyStateRule(TStatusBar &status);

// The hint bar's panel: the active document's encoding and line ends, as
// "UTF-8 / LF" or "Shift-JIS / CR LF", always, so that nobody saves a file in
// one believing it is in another; empty while there is no document.
void ShowFileFormat(TStatusBar &hintBar, const std::optional<TextFormat> &format);

// Panel 11: what typing does in the active editor, "上書き" while it
// overwrites, "挿入" while it inserts. The editor's own mode, not the Insert
// key's toggle, which another program may have flipped.
void ShowTypingMode(TStatusBar &status, bool overwrite);

// Panel 12: "変更あり" while the active document has changes not saved.
void ShowModified(TStatusBar &status, bool modified);

} // namespace kuvo
