#pragma once
// The replace dialog's texts and options, kept in SET.INI's [Replace]
// section: the last ten search and replacement texts (Find1..Find10,
// Replace1..Replace10, newest first) and each option as 0 or 1.

#include "documents/replace_command.h"

namespace kuvo {

ReplaceFields ReadReplaceFields();
// Texts SET.INI cannot give back as they are (a line break, a character
// Shift-JIS cannot hold) are left out. Throws as WriteSettings does.
void WriteReplaceFields(const ReplaceFields &fields);

} // namespace kuvo
