#pragma once
// The windows created once at start-up. Each is reached through its global
// instance, declared beside its class: Form2 in app/main_window.h, the
// dialogs in their own folders' headers.

namespace kuvo {

// Creates the windows in their start-up order: the main window (shown as its
// creation ends), then the dialogs.
void CreateForms();
// Destroys them all, the main window last.
void DestroyForms();

} // namespace kuvo
