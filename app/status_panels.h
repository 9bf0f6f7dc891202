#pragma once
// The panels of the status bar and the hint bar, and the key-state rule that
// fills the Num Lock, Caps Lock and Insert panels.

namespace kuvo {

class TStatusBar;

enum StatusPanel {
    kPanelColumn = 1,
    kPanelLine = 3,
    kPanelChars = 5,
    kPanelBytes = 7,
    kPanelCaption = 8,
    kPanelNum = 9,
    kPanelCaps = 10,
    kPanelInsert = 11,
    kPanelFiles = 14,
    kStatusPanelCount = 17,
};

void AddStatusPanels(TStatusBar &status);
void AddHintPanel(TStatusBar &hintBar);

// Writes panels 9, 10 and 11 from GetKeyState: held down gives the key's
// "down" text, toggled on (and up) its "on" text, anything else leaves the panel.
void ApplyKeyStateRule(TStatusBar &status);

} // namespace kuvo
