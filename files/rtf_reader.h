#pragma once
// Reading Rich Text Format into a QTextDocument, the way the editor opens a file
// that is in RTF: text with its character and paragraph formatting, everything
// else (pictures, objects, headers, style sheets) left out.
//
// The reader is meant for untrusted files: it never recurses, limits group
// nesting, clamps every numeric parameter and does a bounded amount of work per
// input byte, so any byte string is safe to pass.
//
// Choices where RTF leaves room:
// - \line, \page, \sect and \row end the paragraph like \par: the editor's text
//   model knows only paragraphs, each followed by CR LF.
// - The last \par of the document closes the last paragraph and does not open an
//   empty one after it, as a rich-edit control treats its final paragraph mark:
//   "abc\par}" reads as the one paragraph "abc", "abc\par\par}" as "abc" and "".
// - Text bytes are decoded in the code page of the current font (\fcharset128
//   is 932, \fcharset0 and \fcharset2 are 1252), else in the document's \ansicpg.
//   Only 932 and 1252 are known; any other code page, and a document without
//   \ansicpg, reads as 932, the system code page of the editor's users.
// - \- (optional hyphen) is dropped, \_ (non-breaking hyphen) reads as '-' and
//   \~ as U+00A0; other control characters in the text are dropped, a raw tab
//   byte reads as a tab.
// - A group nested deeper than 256 levels is skipped with all its content.

#include <QByteArrayView>

class QTextDocument;

namespace kuvo {

// True when bytes start with "{\rtf" after optional ASCII white space.
bool LooksLikeRtf(QByteArrayView bytes);

// Replaces the content of doc with the text and formatting of the RTF in bytes.
// Returns false, leaving doc untouched, when the bytes are not RTF after all
// (they do not open with the \rtf control word); the caller then loads them as
// plain text. Truncated or unbalanced input gives what was read up to its end;
// anything after the group that the document opens with is ignored.
bool ReadRtf(QByteArrayView bytes, QTextDocument &doc);

} // namespace kuvo
