#pragma once

#include <QStringList>

namespace kuvo {

// Sets up the application object's surroundings: Japanese texts of Qt's own
// dialogs, the font substitutions, key-state tracking.
void PrepareApplication();

// The whole run: start-up (opening files, as if dropped on the window),
// message loop, end. Returns the exit code.
int RunApplication(const QStringList &files = {});

} // namespace kuvo
