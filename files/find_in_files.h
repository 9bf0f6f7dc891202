#pragma once
// Finding a text in the files of a folder and its subfolders, each file read
// in the encoding its bytes are in, as Open reads it; and the same listing
// of matches for a text already in memory (an open document).
//
// The search runs on worker threads (at most one per processor core) and
// hands each file's matches on as soon as the file is done, so a caller can
// show them while the rest is searched.

#include "text/text_search.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace kuvo {

// One match, as a list of results shows it.
struct TextHit {
    qsizetype line = 0;     // from 1
    qsizetype column = 0;   // from 1, in characters
    qsizetype length = 0;   // of the match, in characters
    // The line around the match: all of it when short, else a part with the
    // match in it. The match starts at contextStart within it.
    QString context;
    qsizetype contextStart = 0;
};

// Every match of search in text ('\n' between lines), in order. A match
// that spans lines is listed at the line it starts on; an empty one (^ or
// $) is listed once where it stands.
QList<TextHit> findHits(QStringView text, const TextSearch &search);

// Where a line and column (from 1) lie in text, clamped to it: for bringing
// a listed match back into its document, which may have changed since.
qsizetype offsetOfLineColumn(QStringView text, qsizetype line, qsizetype column);

// A file whose matches were found.
struct FileHits {
    QString path;
    QList<TextHit> hits;
};

// A file left out of the search, and why.
struct SkippedFile {
    enum class Reason { Binary, TooLarge, Unreadable };
    QString path;
    Reason reason = Reason::Unreadable;
    QString why; // for Unreadable: the words Open would give
};

struct FindInFilesRequest {
    QString folder;
    // "*.txt;*.csv" (';', ',' or spaces between): names matched without
    // regard to case; none (or "*") takes every file.
    QString patterns;
    QString text;
    SearchOptions options;
    // Files larger than this are skipped, and counted.
    qint64 sizeLimit = 64 * 1024 * 1024;
    // Worker threads; 0: one per processor core.
    int threads = 0;
};

// The patterns as a list: "*.txt;*.csv" -> {"*.txt", "*.csv"}.
QStringList fileNamePatterns(const QString &patterns);

// Whether bytes are taken for a binary file: a NUL byte in the first 8 KB,
// unless the bytes read as UTF-16 (whose text has NULs).
bool looksBinary(QByteArrayView bytes);

// What a search calls as it goes, from its worker threads (at most one call
// at a time). Empty functions are not called.
struct FindInFilesSink {
    std::function<void(FileHits &&)> found;       // a file with matches
    std::function<void(const SkippedFile &)> skipped;
    // After each file: how many were searched and how many are known so far.
    std::function<void(qsizetype searched, qsizetype listed)> progress;
};

struct FindInFilesSummary {
    qsizetype filesSearched = 0; // read and searched, with matches or without
    qsizetype filesWithHits = 0;
    qsizetype hits = 0;
    qsizetype binary = 0;
    qsizetype tooLarge = 0;
    qsizetype unreadable = 0;
    bool cancelled = false;
    // Set when nothing was searched: the text is not a valid search (an
    // expression's error, with errorOffset) or the folder cannot be read.
    QString error;
    qsizetype errorOffset = -1;
};

// Searches every file under request.folder whose name matches the patterns,
// subfolders too. Symbolic links to files are followed, those to folders
// not (so a link never leads the search round in a loop), and no folder is
// searched twice. Returns once every file is done, or soon after cancel is
// set. Called on any thread; it starts the workers itself.
FindInFilesSummary findInFiles(const FindInFilesRequest &request, const FindInFilesSink &sink,
                               const std::atomic_bool &cancel);

} // namespace kuvo
