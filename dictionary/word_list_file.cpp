/*
 * Converts the dictionary between Shift-JIS bytes and a list of strings, and reads or replaces its
 * file. ReadWordList pairs the parsed entries with the offset where reading fell short, so a
 * caller can notice a damaged file before saving over it.
 */
#include "dictionary/word_list_file.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/sjis.h"

#include <QFile>
#include <QFileInfo>

namespace kuvo {

QStringList ParseWordList(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);

    // CR and LF never occur inside a double-byte character, so the bytes can
    // be split before decoding.
    QStringList entries;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        entries.append(sjis::decode(bytes.sliced(start, i - start)));
        // The LF of a CR LF is skipped here; otherwise it would end a second, empty entry.
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // For "a\r\n" start equals n here, and nothing is added.
    if (start < n)
        entries.append(sjis::decode(bytes.sliced(start)));
    return entries;
}

QByteArray FormatWordList(const QStringList &entries)
{
    QByteArray bytes;
    for (const QString &entry : entries) {
        bytes += sjis::encode(entry).bytes;
        bytes += "\r\n";
    }
    return bytes;
}

WordListRead ReadWordList(QByteArrayView bytes)
{
    WordListRead read{ParseWordList(bytes)};
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype invalid = sjis::decodeReport(nul >= 0 ? bytes.first(nul) : bytes).firstInvalidOffset;
    // Only bytes before the NUL were checked, so an invalid offset is the earlier of the two. With
    // neither, nul is -1.
    read.damagedAt = invalid >= 0 ? invalid : nul;
    return read;
}

WordListRead ReadWordListFile(const QString &path)
{
    return ReadWordList(readWholeFile(path));
}

void SaveWordList(const QString &path, const QStringList &entries)
{
    writeFileAtomically(path, FormatWordList(entries));
}

} // namespace kuvo
