#pragma once
// The windows created once at start-up, each reached through its global instance.

#include <QString>

namespace kuvo {

class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TAboutBox;
class TForm8;
class TForm9;

extern TForm2 *Form2;
extern TForm3 *Form3;
extern TForm4 *Form4;
extern TForm5 *Form5;
extern TAboutBox *AboutBox;
extern TForm8 *Form8;
extern TForm9 *Form9;

// Creates the windows in their start-up order: the main window (shown as its
// creation ends), then the dialogs.
void CreateForms();
// Destroys them all, the main window last.
void DestroyForms();

// The dictionary file the program uses while none is configured.
QString DefaultDictionaryPath();

} // namespace kuvo
