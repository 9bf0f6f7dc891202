#pragma once

#include <QStringList>

namespace kuvo {

// Sets up the application object's surroundings: Japanese texts of Qt's own
// dialogs, the font substitutions, key-state tracking.
void PrepareApplication();

// Mends the files whose save an earlier run left half-written in place and
// tells the user of each, naming the file; at start, before anything else
// reads them.
void TellOfInterruptedWrites();

// The whole run: start-up (opening files, as if dropped on the window),
// message loop, end. Returns the exit code.
int RunApplication(const QStringList &files = {});

} // namespace kuvo
