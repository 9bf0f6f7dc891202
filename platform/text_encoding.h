#pragma once
// The encodings Japanese text files come in, told apart by their bytes, and
// the codecs that read and write them. Shift-JIS, the editor's own encoding,
// goes through platform/sjis.h; UTF-8 and UTF-16 through Qt's converters;
// EUC-JP through ICU's "euc-jp-2007" (JIS X 0208, half-width katakana, JIS
// X 0212 after 0x8F, and the NEC row 13 and NEC-selected IBM rows code page
// 51932 adds) and a table of the IBM extension rows eucJP-ms adds, which
// ICU lacks; ISO-2022-JP is read by ICU and written as the 7-bit form of
// the same EUC-JP bytes: ESC $ B for JIS X 0208 and its NEC rows, ESC ( I
// for half-width katakana, ESC $ ( D for JIS X 0212, back to ESC ( B before
// every ASCII character (so before every line end) and at the end.
//
// Texts go in and come out with their line ends as they are; the line ends a
// text is saved with are applied when it is encoded.

#include "platform/sjis.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace kuvo {

// UTF-8 is usually written without a byte order mark and UTF-16 with one;
// each has the other form too, so that a file is saved in the form it came in.
enum class TextEncoding { ShiftJis, Utf8, Utf8Bom, Utf16Le, Utf16LeNoBom, Utf16Be, Utf16BeNoBom, EucJp, Iso2022Jp };
enum class LineEnd { CrLf, Lf, Cr };

// Where EUC-JP has the IBM extension characters (code page 932's
// 0xFA40-0xFC4B): in the NEC-selected IBM rows 0xF9A1-0xFCFE, as code page
// 51932 has them, or as eucJP-ms has them, in JIS X 0212 and, for those JIS
// X 0212 lacks, at 0x8FF3F3-0x8FF4FE. Both are read; a file is saved back
// in the one it was read in.
enum class EucJpForm { Cp51932, EucJpMs };

// What a document is saved as: what its file was read as (its encoding, the
// line end it first uses), Shift-JIS with CR LF for a new one, unless the
// user chose otherwise.
struct TextFormat {
    TextEncoding encoding = TextEncoding::ShiftJis;
    LineEnd lineEnd = LineEnd::CrLf;
    EucJpForm eucJpForm = EucJpForm::Cp51932; // for EUC-JP
    friend bool operator==(const TextFormat &, const TextFormat &) = default;
};

// Every encoding and line end, in the order the save dialog lists them.
const QList<TextEncoding> &textEncodings();
const QList<LineEnd> &lineEnds();
// "Shift-JIS", "UTF-8", "UTF-8 (BOM付き)", "UTF-16LE", "UTF-16LE (BOMなし)",
// "UTF-16BE", "UTF-16BE (BOMなし)", "EUC-JP", "ISO-2022-JP".
QString encodingName(TextEncoding encoding);
// "CR LF", "LF", "CR".
QString lineEndName(LineEnd lineEnd);

struct DecodedText {
    QString text; // line ends as in the bytes
    TextEncoding encoding = TextEncoding::ShiftJis;
    // False when some bytes are not valid in the encoding: each such byte
    // (or sequence) reads as U+FFFD.
    bool valid = true;
    // Shift-JIS only: characters written in a code that encoding gives
    // another one (sjis::DecodeReport::recodedChars).
    qsizetype recodedChars = 0;
    // EUC-JP only: eucJP-ms when the bytes write an IBM extension character
    // as eucJP-ms does.
    EucJpForm eucJpForm = EucJpForm::Cp51932;
};

// The encoding the bytes are in. A byte order mark decides (UTF-8, UTF-16 LE
// or BE). Without one, UTF-16's NUL bytes decide, as no byte encoding writes
// NUL in text: the bytes are UTF-16 in the byte order in which they are an
// even number and their first 64 KB hold only characters of text (no NUL,
// no control character but tab, line feed, form feed and carriage return,
// nothing in U+0A00-U+0AFF or U+0D00-U+0DFF, where the line ends of a byte
// encoding's text fall when read in pairs), at least two of them with a NUL
// high byte (ASCII, Latin-1); in both, the one with more of those,
// little-endian on a tie. A stray NUL or a binary file fails that. Bytes
// with nothing but ASCII are Shift-JIS. Otherwise the text from the first
// byte that is not ASCII on (64 KB of it, ended between two characters) is
// read as Shift-JIS, UTF-8, EUC-JP and ISO-2022-JP; of those it is valid in,
// the one whose text reads most like Japanese is chosen (kana above kanji
// above half-width katakana; letters of no Japanese character set count
// against), Shift-JIS on a tie. Valid in none: Shift-JIS.
TextEncoding detectEncoding(QByteArrayView bytes);

// The bytes read in that encoding. A byte order mark of the encoding is not
// part of the text: UTF-8 with one reports Utf8Bom, Utf8Bom without one Utf8,
// and likewise each UTF-16 with its NoBom form.
// Megabytes of any encoding but UTF-16 are read in parts, one for each
// processor core (decodeTextInParts).
DecodedText decodeText(QByteArrayView bytes, TextEncoding encoding);

// decodeText(bytes, encoding) read in the parts decodingPartStarts gives,
// each on a thread of its own: the same text and validity.
DecodedText decodeTextInParts(QByteArrayView bytes, TextEncoding encoding, const QList<qsizetype> &cuts);

// Where the parts of bytes read in parts start: 0, then for each of cuts
// the first place at or after it (and before the next cut) where what
// follows reads as it does within the whole. That is after a line feed,
// which these encodings never use inside a character and after which none
// is inside one; in UTF-8 not where a byte order mark follows (a part passes
// over its first); in ISO-2022-JP only where the last escape sequence before
// went back to ASCII, the state a part starts in. A cut with no such place
// starts no part. UTF-16 is read in one piece.
QList<qsizetype> decodingPartStarts(QByteArrayView bytes, TextEncoding encoding, QList<qsizetype> cuts);

// The bytes read in the encoding detectEncoding finds; when the rest of the
// file is not valid in it, and neither a byte order mark nor UTF-16's NULs
// decided it, the encoding the whole file is valid in is taken instead,
// judged the same way.
DecodedText decodeText(QByteArrayView bytes);

// The line end text first uses; CR LF when it has none.
LineEnd firstLineEnd(QStringView text);

// Text whose lines are separated by '\n', encoded in the format's encoding
// with its line ends, EUC-JP in its form. EUC-JP and ISO-2022-JP write a
// character the Shift-JIS codec writes as another one (U+301C as U+FF5E,
// the yen sign as '\\', ...) as that one too. Each character the encoding
// cannot hold (a surrogate pair counts as one; a lone surrogate is never
// held) is written as '?' and reported with its index in text. A UTF-8
// (BOM付き) or UTF-16 text starts with its byte order mark, a UTF-16 (BOMなし)
// one does not. The line ends of UTF-16 are put in the text before it is
// encoded; only the byte encodings' bytes get theirs afterwards, as no
// UTF-16 byte may be taken for a line end. By default: Shift-JIS with CR LF,
// the bytes the text model measures.
sjis::EncodeResult encodeText(QStringView text, const TextFormat &format = {});

// "EUC-JP で保存できない文字が 2 個あります（😀、€）。": how the program
// names characters an encoding cannot hold, wherever it asks about them.
QString unencodableMessage(TextEncoding encoding, const QList<sjis::Unencodable> &lost);

} // namespace kuvo
