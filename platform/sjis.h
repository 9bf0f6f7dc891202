#pragma once
// Shift-JIS as Windows writes it (code page 932): the one encoding the editor
// reads and writes documents, settings and word lists in.
//
// Decoding follows Microsoft's code page 932 table: 0x5C is a backslash, 0x7E a
// tilde, 0xA1-0xDF half-width katakana, plus the NEC row 13, NEC-selected IBM and
// IBM extension characters. The user-defined area 0xF040-0xF9FC decodes to the
// private use characters U+E000-U+E757. Bytes that no code page 932 character uses
// (0x80, 0xA0, 0xFD-0xFF, and lead bytes without a valid trail) are errors.
//
// Encoding also accepts the JIS X 0208 code points of the characters code page 932
// maps differently (U+301C, U+2016, U+2212, U+00A2, U+00A3, U+00AC, U+2014), and
// folds U+00A5 to 0x5C and U+203E to 0x7E, as glibc's CP932 converter does.
// Characters with two codes are written with the code Windows picks.
//
// All functions are thread-safe; the tables are built once on first use.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace kuvo::sjis {

// Code page 932 bytes to text. Each byte that does not start a valid character
// becomes one U+FFFD: a lead byte whose next byte does not complete a character
// becomes U+FFFD and decoding resumes at that next byte; a lead byte at the very
// end becomes U+FFFD.
QString decode(QByteArrayView bytes);

struct DecodeReport {
    QString text;
    qsizetype invalidBytes = 0;        // bytes decoded as U+FFFD
    qsizetype firstInvalidOffset = -1; // byte offset of the first of them, -1 if none
    // Valid characters written in a code that encoding gives another one
    // (a character in both the NEC and the IBM rows, say): saved, their
    // bytes change.
    qsizetype recodedChars = 0;
    qsizetype firstRecodedOffset = -1;
};
DecodeReport decodeReport(QByteArrayView bytes);

struct Unencodable {
    qsizetype index;      // UTF-16 index in the source text
    char32_t codePoint;   // the character; a lone surrogate is reported as itself
    friend bool operator==(const Unencodable &, const Unencodable &) = default;
};

struct EncodeResult {
    QByteArray bytes;
    QList<Unencodable> unencodable; // in text order
    bool ok() const { return unencodable.isEmpty(); }
};

// The characters of a list of unencodable ones as a message shows them:
// the first few, joined by "、", and "…" when there are more.
QString listForMessage(const QList<Unencodable> &unencodable, qsizetype shown = 5);

// Text to code page 932. Each character code page 932 cannot represent (a
// surrogate pair counts as one character) is written as '?' and reported.
EncodeResult encode(QStringView text);

// The code encoding writes for a UTF-16 unit: 0x00-0xFF for one byte, lead
// byte << 8 | trail byte for two; -1 when code page 932 has none (a surrogate
// never has one).
int codeOf(char16_t unit);

// Bytes the character takes when encoded: 1 or 2. An unencodable character
// counts 1, for its '?'.
int byteWidth(char32_t codePoint);

// == encode(text).bytes.size(), without building the bytes.
qsizetype byteLength(QStringView text);

// Bytes that text[0, charIndex) encodes to. charIndex is clamped to [0, text.size()].
qsizetype byteOffset(QStringView text, qsizetype charIndex);

// The largest UTF-16 index whose byteOffset is <= byteOffset, never the index of
// the low half of a surrogate pair. A negative offset gives 0; an offset past the
// end gives text.size().
qsizetype charIndex(QStringView text, qsizetype byteOffset);

} // namespace kuvo::sjis
