#include "files/find_in_files.h"

#include "text/sjis_offsets.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/native_path.h"
#include "platform/text_encoding.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kuvo {

namespace {

// How much of a long line a result shows: some text before the match, and
// the match with what follows up to the whole length.
constexpr qsizetype kContextBefore = 40;
constexpr qsizetype kContextLength = 200;
// Where a binary file shows itself.
constexpr qsizetype kBinaryProbe = 8 * 1024;

// A cut that does not split a surrogate pair.
qsizetype keepPairs(QStringView text, qsizetype at)
{
    if (at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
        return at - 1;
    return at;
}

TextHit hitAt(QStringView text, qsizetype lineStart, qsizetype line, const TextMatch &match)
{
    const qsizetype from = keepPairs(text, std::max(lineStart, match.start - kContextBefore));
    // The line's end is looked for only as far as the context may reach:
    // a long line with many matches is not read to its end at each.
    const qsizetype limit = std::min(text.size(), std::max(from + kContextLength, match.start + 1));
    qsizetype lineEnd = text.first(limit).indexOf(u'\n', match.start);
    if (lineEnd < 0)
        lineEnd = limit;
    const qsizetype to = keepPairs(text, lineEnd);
    TextHit hit;
    hit.line = line;
    hit.column = match.start - lineStart + 1;
    hit.length = match.length;
    hit.context = text.sliced(from, to - from).toString();
    hit.contextStart = match.start - from;
    return hit;
}

// Folders are told apart by device and inode: a bind mount or a hard-linked
// folder could otherwise lead round in a loop as a symbolic link would.
struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId &) const = default;
};
size_t qHash(const FolderId &id, size_t seed = 0)
{
    return ::qHash(quint64(id.inode), seed) ^ ::qHash(quint64(id.device), seed);
}

class NameFilter {
public:
    explicit NameFilter(const QString &patterns)
    {
        for (const QString &pattern : fileNamePatterns(patterns)) {
            if (pattern == QStringLiteral("*") || pattern == QStringLiteral("*.*"))
                continue; // every name, with a dot or without
            patterns_.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                                QRegularExpression::CaseInsensitiveOption));
        }
        all_ = patterns_.isEmpty();
    }
    bool matches(const QString &name) const
    {
        if (all_)
            return true;
        return std::any_of(patterns_.begin(), patterns_.end(),
                           [&](const QRegularExpression &p) { return p.match(name).hasMatch(); });
    }

private:
    QList<QRegularExpression> patterns_;
    bool all_ = true;
};

// The walk hands file paths to the workers through this.
class PathQueue {
public:
    void push(QString path)
    {
        {
            const std::lock_guard lock(mutex_);
            paths_.push_back(std::move(path));
            ++listed_;
        }
        ready_.notify_one();
    }
    void close()
    {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }
    // False once the queue is closed and empty, or the search cancelled.
    bool pop(QString &path, const std::atomic_bool &cancel)
    {
        std::unique_lock lock(mutex_);
        // Woken now and then to see a cancel that came meanwhile.
        while (paths_.empty() && !closed_ && !cancel)
            ready_.wait_for(lock, std::chrono::milliseconds(50));
        if (cancel || paths_.empty())
            return false;
        path = std::move(paths_.front());
        paths_.pop_front();
        return true;
    }
    qsizetype listed() const
    {
        const std::lock_guard lock(mutex_);
        return listed_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<QString> paths_;
    qsizetype listed_ = 0;
    bool closed_ = false;
};

// Lists the folder's matching files, its subfolders' too, depth first.
// A file reached through a link counts as a file; a link to a folder is
// not followed.
void walk(const QString &folder, const NameFilter &names, PathQueue &queue, QSet<FolderId> &seen,
          const std::atomic_bool &cancel)
{
    const QByteArray native = nativePath(folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return;
    struct stat folderStat {};
    if (::fstat(::dirfd(dir), &folderStat) != 0 || seen.contains({folderStat.st_dev, folderStat.st_ino})) {
        ::closedir(dir);
        return;
    }
    seen.insert({folderStat.st_dev, folderStat.st_ino});
    QStringList files, folders;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString path = (folder.endsWith(u'/') ? folder : folder + u'/') + pathFromNative(name);
        if (S_ISDIR(st.st_mode)) {
            folders.append(path);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat target {};
            // A link to a folder is passed over; a dangling one is listed
            // (and said to be missing) when its name matches.
            if (::stat(nativePath(path).constData(), &target) == 0 && S_ISDIR(target.st_mode))
                continue;
        }
        if (names.matches(pathFromNative(name)))
            files.append(path);
    }
    ::closedir(dir);
    // In name order, so a search lists the same folder the same way.
    files.sort();
    folders.sort();
    for (QString &file : files) {
        if (cancel)
            return;
        queue.push(std::move(file));
    }
    for (const QString &sub : folders) {
        if (cancel)
            return;
        walk(sub, names, queue, seen, cancel);
    }
}

// A character that every encoding the editor reads writes in one way only,
// so that a file whose text holds it holds its bytes: printable ASCII but
// the two that JIS Roman reads otherwise, JIS X 0208's kana, 、。「」 and its
// kanji (which neither the NEC nor the IBM rows repeat, unlike some of its
// symbols).
bool hasOneForm(char16_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return c != u'\\' && c != u'~';
    if ((c >= 0x3041 && c <= 0x3093) || (c >= 0x30A1 && c <= 0x30F6) || c == 0x30FC || c == 0x3001
        || c == 0x3002 || c == 0x300C || c == 0x300D)
        return true;
    if (c < 0x4E00 || c > 0x9FFF)
        return false;
    const sjis::EncodeResult sjis = encodeText(QStringView(&c, 1), {TextEncoding::ShiftJis});
    if (!sjis.ok() || sjis.bytes.size() != 2)
        return false;
    const uchar lead = uchar(sjis.bytes[0]);
    return (lead >= 0x88 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA); // kanji rows 16 to 84
}

// Whether the options let c match only itself: full and half width alike
// takes in ASCII, the kana and their punctuation, hiragana and katakana
// alike the kana, and a search without case a letter's other case.
bool matchesOnlyItself(QChar c, const SearchOptions &options)
{
    const char16_t u = c.unicode();
    const bool kana = (u >= 0x3041 && u <= 0x30FF);
    if (options.ignoreWidth && (u < 0x80 || kana || (u >= 0x3000 && u <= 0x303F)))
        return false;
    if (options.ignoreKana && kana)
        return false;
    return options.matchCase || (c.toLower() == c && c.toUpper() == c && c.toCaseFolded() == c);
}

// Tells from a file's bytes, before anything is decoded, that a plain text
// cannot be in it: its longest run of characters that have one form in
// every encoding and that the options match only as written (the text
// itself, or its kanji when kana or widths are taken alike) is in the bytes
// in none of the encodings a file may be read in. Most files of a folder
// hold no match, and telling their encoding and decoding them costs many
// times this. An expression is not looked into: every file is decoded.
class ByteFilter {
public:
    ByteFilter(const QString &text, const SearchOptions &options)
    {
        if (options.regularExpression)
            return;
        QStringView anchor;
        for (qsizetype i = 0; i < text.size();) {
            qsizetype end = i;
            while (end < text.size() && hasOneForm(text[end].unicode()) && matchesOnlyItself(text[end], options))
                ++end;
            if (end - i > anchor.size())
                anchor = QStringView(text).sliced(i, end - i);
            i = end + 1;
        }
        if (anchor.isEmpty())
            return;
        bool ascii = true;
        for (const QChar c : anchor)
            ascii = ascii && c.unicode() < 0x80;
        for (TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::Utf8, TextEncoding::EucJp})
            add(forms_, encodeText(anchor, {encoding, LineEnd::Lf}).bytes);
        for (TextEncoding encoding : {TextEncoding::Utf16LeNoBom, TextEncoding::Utf16BeNoBom})
            add(utf16Forms_, encodeText(anchor, {encoding, LineEnd::Lf}).bytes);
        // ISO-2022-JP writes the text's two-byte codes after one escape,
        // or its ASCII as it is; a text of both has escapes within it, and
        // any file with an escape may hold it.
        const QByteArray jis = encodeText(anchor, {TextEncoding::Iso2022Jp, LineEnd::Lf}).bytes;
        const bool escapes = jis.startsWith("\x1b$B") && jis.endsWith("\x1b(B") && jis.count('\x1b') == 2;
        if (ascii || escapes)
            add(jisForms_, ascii ? jis : jis.sliced(3, jis.size() - 6));
        else
            anyEscape_ = true;
        usable_ = true;
    }

    bool mayHold(QByteArrayView bytes) const
    {
        if (!usable_)
            return true;
        const Scan scanned = scan(bytes);
        if (scanned.form)
            return true;
        // Read as ISO-2022-JP only when they hold an escape, as UTF-16
        // only with a byte order mark or NULs in what detection looks at.
        if (scanned.escape && (anyEscape_ || holdsAny(bytes, jisForms_)))
            return true;
        const bool utf16 = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff") || scanned.nul;
        return utf16 && holdsAny(bytes, utf16Forms_);
    }

private:
    // What detectEncoding looks at for UTF-16's NULs.
    static constexpr qsizetype kDetectionProbe = 64 * 1024;

    // What one pass over a file's bytes tells: whether they hold one of
    // the forms (the pass ends there); if not, whether they hold an escape,
    // and a NUL in what detection looks at.
    struct Scan {
        bool form = false;
        bool escape = false;
        bool nul = false;
    };

    // Sixteen places at a time are tested for each form's first and last
    // byte at once; only where both stand is the rest compared. Japanese
    // text repeats few byte pairs at a word's length apart, so that goes
    // through bytes at several times the speed of memmem, which looks at
    // every pair of adjacent bytes, and once for all the forms.
    Scan scan(QByteArrayView bytes) const
    {
        Scan scanned;
        const qsizetype n = bytes.size();
        const char *data = bytes.data();
        qsizetype at = 0;
#ifdef __SSE2__
        struct Ends {
            __m128i first, last;
            qsizetype size;
            const char *form;
        };
        std::vector<Ends> ends;
        qsizetype longest = 0;
        for (const QByteArray &form : forms_) {
            ends.push_back({_mm_set1_epi8(form.front()), _mm_set1_epi8(form.back()), form.size(), form.constData()});
            longest = std::max(longest, form.size());
        }
        const __m128i escape = _mm_set1_epi8('\x1b'), zero = _mm_setzero_si128();
        __m128i escapes = zero, nuls = zero;
        for (; at + 16 + longest - 1 <= n; at += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
            escapes = _mm_or_si128(escapes, _mm_cmpeq_epi8(block, escape));
            if (at < kDetectionProbe)
                nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(block, zero));
            for (const Ends &e : ends) {
                const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at + e.size - 1));
                unsigned both = unsigned(
                    _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(block, e.first), _mm_cmpeq_epi8(last, e.last))));
                for (; both != 0; both &= both - 1) {
                    if (std::memcmp(data + at + __builtin_ctz(both), e.form, size_t(e.size)) == 0) {
                        scanned.form = true;
                        return scanned;
                    }
                }
            }
        }
        scanned.escape = _mm_movemask_epi8(escapes) != 0;
        scanned.nul = _mm_movemask_epi8(nuls) != 0;
#endif
        // The last places, too few for sixteen (or all, without SSE2).
        const QByteArrayView rest = bytes.sliced(at);
        scanned.form = holdsAny(rest, forms_);
        scanned.escape = scanned.escape || rest.contains('\x1b');
        scanned.nul = scanned.nul
                      || (at < kDetectionProbe && bytes.sliced(at, std::min(n, kDetectionProbe) - at).contains('\0'));
        return scanned;
    }

    static void add(QList<QByteArray> &forms, const QByteArray &form)
    {
        if (!forms.contains(form))
            forms.append(form);
    }
    static bool holdsAny(QByteArrayView bytes, const QList<QByteArray> &forms)
    {
        return std::any_of(forms.begin(), forms.end(),
                           [&](const QByteArray &form) { return holdsForm(bytes, form); });
    }

    // Whether form is in bytes, tested as scan() tests its forms.
    static bool holdsForm(QByteArrayView bytes, QByteArrayView form)
    {
        const qsizetype n = bytes.size(), m = form.size();
        if (m == 0 || m > n)
            return m == 0;
        const char *data = bytes.data();
        qsizetype at = 0;
#ifdef __SSE2__
        const __m128i first = _mm_set1_epi8(form[0]), last = _mm_set1_epi8(form[m - 1]);
        for (; at + 16 + m - 1 <= n; at += 16) {
            const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
            const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at + m - 1));
            unsigned both = unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
            while (both != 0) {
                const int i = __builtin_ctz(both);
                if (std::memcmp(data + at + i, form.data(), size_t(m)) == 0)
                    return true;
                both &= both - 1;
            }
        }
#endif
        // The last places, fewer than sixteen (or all, without SSE2).
        return ::memmem(data + at, size_t(n - at), form.data(), size_t(m)) != nullptr;
    }

    QList<QByteArray> forms_, jisForms_, utf16Forms_;
    bool usable_ = false;
    bool anyEscape_ = false;
};

} // namespace

QList<TextHit> findHits(QStringView text, const TextSearch &search)
{
    QList<TextHit> hits;
    qsizetype line = 1, lineStart = 0, counted = 0;
    for (const TextMatch &match : search.all(text, 0, text.size())) {
        const QStringView between = text.sliced(counted, match.start - counted);
        const qsizetype breaks = between.count(u'\n');
        if (breaks > 0) {
            line += breaks;
            lineStart = counted + between.lastIndexOf(u'\n') + 1;
        }
        counted = match.start;
        hits.append(hitAt(text, lineStart, line, match));
    }
    return hits;
}

qsizetype offsetOfLineColumn(QStringView text, qsizetype line, qsizetype column)
{
    qsizetype start = 0;
    for (qsizetype l = 1; l < line; ++l) {
        const qsizetype next = text.indexOf(u'\n', start);
        if (next < 0)
            return text.size();
        start = next + 1;
    }
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0)
        end = text.size();
    return std::min(start + std::max<qsizetype>(column - 1, 0), end);
}

QStringList fileNamePatterns(const QString &patterns)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    return patterns.split(separators, Qt::SkipEmptyParts);
}

bool looksBinary(QByteArrayView bytes)
{
    if (!bytes.first(std::min(bytes.size(), kBinaryProbe)).contains('\0'))
        return false;
    switch (detectEncoding(bytes)) {
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16LeNoBom:
    case TextEncoding::Utf16Be:
    case TextEncoding::Utf16BeNoBom: return false;
    default: return true;
    }
}

FindInFilesSummary findInFiles(const FindInFilesRequest &request, const FindInFilesSink &sink,
                               const std::atomic_bool &cancel)
{
    FindInFilesSummary summary;
    {
        const TextSearch probe(request.text, request.options);
        if (!probe.isValid()) {
            summary.error = probe.problem();
            summary.errorOffset = probe.errorOffset();
            return summary;
        }
    }
    if (!pathFacts(request.folder).isDir) {
        summary.error = QStringLiteral("フォルダー %1 がありません").arg(withStrayBytesShown(request.folder));
        return summary;
    }

    PathQueue queue;
    std::mutex sinkMutex; // the sink is called by one worker at a time
    qsizetype searched = 0;

    const auto report = [&](auto &&call) {
        const std::lock_guard lock(sinkMutex);
        call();
        ++searched;
        if (sink.progress)
            sink.progress(searched, queue.listed());
    };
    const auto skip = [&](SkippedFile file, qsizetype FindInFilesSummary::*count) {
        report([&] {
            ++(summary.*count);
            if (sink.skipped)
                sink.skipped(file);
        });
    };

    const auto work = [&] {
        // Each worker its own compiled expression: nothing is shared while matching.
        const TextSearch search(request.text, request.options);
        const ByteFilter filter(request.text, request.options);
        QString path;
        while (queue.pop(path, cancel)) {
            const PathFacts facts = pathFacts(path);
            if (facts.isFile && facts.size > request.sizeLimit) {
                skip({path, SkippedFile::Reason::TooLarge, {}}, &FindInFilesSummary::tooLarge);
                continue;
            }
            QByteArray bytes;
            try {
                bytes = readWholeFile(path, false); // under the size limit
            } catch (const EFOpenError &e) {
                skip({path, SkippedFile::Reason::Unreadable, e.message()}, &FindInFilesSummary::unreadable);
                continue;
            }
            if (looksBinary(bytes)) {
                skip({path, SkippedFile::Reason::Binary, {}}, &FindInFilesSummary::binary);
                continue;
            }
            QList<TextHit> hits;
            if (filter.mayHold(bytes)) {
                // Read as Open reads it: the encoding its bytes are in, line
                // breaks as the editor holds them.
                const QString text = normalizeLineBreaks(decodeText(bytes).text);
                bytes = QByteArray();
                hits = findHits(text, search);
            }
            report([&] {
                ++summary.filesSearched;
                if (hits.isEmpty())
                    return;
                ++summary.filesWithHits;
                summary.hits += hits.size();
                if (sink.found)
                    sink.found({path, std::move(hits)});
            });
        }
    };

    int threads = request.threads > 0 ? request.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(work);
    {
        const NameFilter names(request.patterns);
        QSet<FolderId> seen;
        QString folder = request.folder;
        while (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        walk(folder, names, queue, seen, cancel);
    }
    queue.close();
    for (std::thread &worker : workers)
        worker.join();
    summary.cancelled = cancel;
    return summary;
}

} // namespace kuvo
