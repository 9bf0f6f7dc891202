#pragma once
// The editor's byte arithmetic, free of widgets.
//
// The text is held as characters with '\n' between lines, the way
// QTextDocument::toPlainText() gives it: one character per document position,
// so an index into the string is a cursor position. The rest of the program
// measures the same text in bytes of its Shift-JIS form with CR LF between
// lines: every '\n' counts 2 bytes, every other character its code page 932
// width (a character Shift-JIS cannot hold counts 1, for the '?' it is saved
// as; a surrogate pair is one such character).

#include "platform/sjis.h"
#include "platform/text_encoding.h"

#include <QString>
#include <QStringView>
#include <functional>

namespace kuvo {

// The character at index i: a surrogate pair read whole.
char32_t codePointAt(QStringView text, qsizetype i);

// Bytes the whole text takes.
qsizetype textByteLength(QStringView text);

// Bytes that text[0, charIndex) takes. charIndex is clamped to [0, text.size()].
qsizetype textByteOffset(QStringView text, qsizetype charIndex);

// The largest character index whose byte offset is <= byteOffset: a byte
// position inside a double-byte character or inside a CR LF falls back to the
// start of it. Never the index of the low half of a surrogate pair. Negative
// offsets give 0, offsets past the end text.size().
qsizetype textCharIndex(QStringView text, qsizetype byteOffset);

// The text with "\r\n" between lines.
QString textWithCrLf(QStringView text);

// (The bytes themselves: encodeText(text), of platform/text_encoding.h.)

// CR LF, a lone LF and a lone CR all become '\n', as read from a file.
QString normalizeLineBreaks(QStringView text);
// The same in the text's own storage: a file's text is not copied again.
QString normalizeLineBreaks(QString &&text);

// Lines as a string list counts them: an empty text has none, and a final
// line break does not open another.
int textLineCount(QStringView text);

// The index of the first occurrence of what lying wholly within
// text[from, to), or -1. Line breaks in what may be written as CR LF, LF or
// CR. An empty what is never found. Whole words: the characters on both sides
// of the occurrence are not letters, digits or '_'.
qsizetype findInRange(QStringView text, QStringView what, qsizetype from, qsizetype to, bool matchCase,
                      bool wholeWord);
// The first occurrence of needle in text from `from` (>= 0) on, code unit
// for code unit, or -1: what findInRange does for a needle with '\n' breaks,
// case kept, not whole words.
qsizetype indexOfExactly(QStringView text, QStringView needle, qsizetype from);
// The same search over a text of `size` characters read a piece at a time:
// read(from, to, scratch) gives its characters from..to, in place or copied
// into scratch. A long document is searched without a copy of the whole.
qsizetype findInPieces(const std::function<QStringView(qsizetype, qsizetype, QString &)> &read, qsizetype size,
                       QStringView what, qsizetype from, qsizetype to, bool matchCase, bool wholeWord);

} // namespace kuvo
