/*
 * Creates the main window and its dialogs at start-up and tears them down at the end, keeping the
 * global pointers in step.
 */
#include "app/forms.h"

#include "app/about_box.h"
#include "app/main_window.h"
#include "dictionary/add_word_dialog.h"
#include "dictionary/search_dialog.h"
#include "explorer/rename_dialog.h"
#include "settings/settings_dialog.h"
#include "tools/jpeg_dialog.h"

namespace kuvo {

void CreateForms()
{
    new TForm2; // sets Form2 as its creation starts
    Form2->ShowAtStartUp();
    Form3 = new TForm3(Form2);
    Form4 = new TForm4(Form2);
    Form5 = new TForm5(Form2);
    AboutBox = new TAboutBox(Form2);
    Form8 = new TForm8(Form2);
    Form9 = new TForm9(Form2);
}

void DestroyForms()
{
    // TForm2's destructor clears Form2 itself; the dialogs' pointers would be left dangling
    // without the lines below.
    delete Form2; // owns the dialogs
    Form3 = nullptr;
    Form4 = nullptr;
    Form5 = nullptr;
    AboutBox = nullptr;
    Form8 = nullptr;
    Form9 = nullptr;
}

} // namespace kuvo
