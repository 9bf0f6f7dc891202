#pragma once
// Reading and writing a document's file: whether the editor has room for it,
// RTF or text, the encoding it is in and the line end it uses, and writing
// it back in place.

#include "platform/text_encoding.h"

#include <QByteArrayView>
#include <QString>
#include <QTextDocument>

#include <memory>
#include <optional>

namespace kuvo {

// A document's file as read.
struct DocumentFile {
    // Whether the file was read as RTF, and its document with the
    // formatting (null for a text file, or once handed on).
    bool rtf = false;
    std::unique_ptr<QTextDocument> formatted;
    // A text file's text, a '\n' for each line break whatever the file used.
    QString text;
    // What saving writes: the encoding the text was read in and the first
    // line end it uses (CR LF when it has none); RTF is saved as Shift-JIS
    // with CR LF.
    TextFormat format;
    // False when some byte was not valid in the encoding and read as U+FFFD
    // (RTF counts as valid).
    bool valid = true;
    // Characters read in a code that saving writes another way (a character
    // both the NEC and the IBM rows hold): their bytes change when saved.
    qsizetype recodedChars = 0;
};

// Reads the file: as RTF when it is RTF, unless plainOnly or an encoding is
// given; anything else as text in the given encoding, or the one its bytes
// are in (platform/text_encoding.h). Throws EFOpenError, before reading a
// byte, for a file the editor could not hold (too big for its positions, or
// for the memory left), and when the file cannot be read.
DocumentFile readDocumentFile(const QString &path, std::optional<TextEncoding> encoding = std::nullopt,
                              bool plainOnly = false);

// Writes a document's bytes, already encoded in its format, in place of the
// file: atomically, and over a file of the user's that is marked read-only
// keeping that mark (platform/read_only.h). Throws EFCreateError.
void writeDocumentFile(const QString &path, QByteArrayView bytes);

} // namespace kuvo
