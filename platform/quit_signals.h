#pragma once
// The requests to end the program that come from outside it: SIGTERM (a
// system shutting down, kill), SIGHUP (the terminal gone) and SIGINT
// (Ctrl+C in a terminal). Each is handed to the event loop, where it is
// handled like closing the main window: unsaved documents are asked about,
// and the user may keep the program running.

#include <functional>

class QObject;

namespace kuvo {

// Calls onRequest on the event loop's thread for each such signal from now
// on, while context lives.
void onQuitSignals(QObject *context, std::function<void()> onRequest);

} // namespace kuvo
