#pragma once
// The dictionary file: Shift-JIS text, one entry per line.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace kuvo {

// Splits the text into entries. CR LF, a lone LF and a lone CR each end one
// entry (so LF CR is two breaks, the second ending an empty entry); text after
// the last break is the last entry; a break at the end adds no empty entry. A
// NUL byte ends the text.
QStringList ParseWordList(QByteArrayView bytes);

// Every entry followed by CR LF, the last one too. Characters Shift-JIS
// cannot hold are written as '?'.
QByteArray FormatWordList(const QStringList &entries);

// A word list as read, and where its reading fell short: at a NUL byte, or at
// bytes that are no Shift-JIS (a damaged or binary file). Such a list written
// back would lose what was not read.
struct WordListRead {
    QStringList entries;
    qsizetype damagedAt = -1; // byte offset where the reading fell short, -1: read whole
};
WordListRead ReadWordList(QByteArrayView bytes);
// The same for a file. Throws EFOpenError(path) when it cannot be read
// (missing, a folder, no access).
WordListRead ReadWordListFile(const QString &path);

// Creates or replaces the file atomically with FormatWordList(entries).
// Throws EFCreateError(path).
void SaveWordList(const QString &path, const QStringList &entries);

} // namespace kuvo
