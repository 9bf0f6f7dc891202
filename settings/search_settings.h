#pragma once
// What the search dialogs keep in SET.INI between uses, each in its own
// section: their last ten texts of each kind, newest first, under numbered
// keys (Find1..Find10), and each option as 0 or 1.
//   [Replace]      Find, Replace; the options, SelectionOnly, Up
//   [FindInFiles]  Find, Folder, Pattern; the options
// A text SET.INI cannot give back as it is (a line break, a character
// Shift-JIS cannot hold) is left out. The writes throw as WriteSettings does.

#include "documents/replace_command.h"
#include "documents/search_fields.h"

namespace kuvo {

ReplaceFields ReadReplaceFields();
void WriteReplaceFields(const ReplaceFields &fields);

FindInFilesFields ReadFindInFilesFields();
void WriteFindInFilesFields(const FindInFilesFields &fields);

} // namespace kuvo
