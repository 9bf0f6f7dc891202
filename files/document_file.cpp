#include "files/document_file.h"

#include "files/rtf_reader.h"
#include "text/sjis_offsets.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/memory.h"
#include "platform/native_path.h"
#include "platform/read_only.h"


#include <climits>

namespace kuvo {

namespace {

// What opening a file takes at its height, for each byte of the file: a
// 50 MB Shift-JIS file peaks at 3.8 times its size while its text goes in.
constexpr qint64 kLoadBytesPerFileByte = 4;

// A document's positions are ints; a file decodes to at most one character
// for each of its bytes.
constexpr qint64 kLargestFile = INT_MAX - 1;

// Refuses, before reading a byte, a file the editor could not hold.
void checkRoomFor(const QString &path)
{
    const PathFacts file = pathFacts(path);
    if (!file.isFile)
        return; // reading it says why
    if (file.size > kLargestFile)
        throw EFOpenError(path, QStringLiteral("ファイルが大きすぎます (開けるのは %1 MB までのファイルです)")
                                    .arg(kLargestFile / (1024 * 1024)));
    const QString shortfall = memoryShortfall(file.size * kLoadBytesPerFileByte);
    if (!shortfall.isEmpty())
        throw EFOpenError(path, shortfall);
}

} // namespace

DocumentFile readDocumentFile(const QString &path, std::optional<TextEncoding> encoding, bool plainOnly)
{
    checkRoomFor(path);
    DocumentFile file;
    const QByteArray bytes = readWholeFile(path);
    if (!plainOnly && !encoding && LooksLikeRtf(bytes)) {
        auto formatted = std::make_unique<QTextDocument>();
        if (ReadRtf(bytes, *formatted)) {
            file.rtf = true;
            file.formatted = std::move(formatted);
            return file;
        }
    }
    DecodedText decoded = encoding ? decodeText(bytes, *encoding) : decodeText(bytes);
    file.valid = decoded.valid;
    file.recodedChars = decoded.recodedChars;
    // Saved as it was read: its encoding and the line end it first uses.
    file.format = {decoded.encoding, firstLineEnd(decoded.text), decoded.eucJpForm};
    file.text = normalizeLineBreaks(std::move(decoded.text));
    return file;
}

void writeDocumentFile(const QString &path, QByteArrayView bytes)
{
    writeAsOwner(path, bytes);
}

} // namespace kuvo
