#include "text/text_store.h"

#include "text/sjis_offsets.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>
#include <utility>

namespace kuvo {

// ---- the characters: one buffer with a gap at the last edit --------------------
// Breaks are kept as '\n', so that text() copies and never converts.

// The characters in a QString's storage, so that a big replacement can
// hand its text over to the buffer, and the buffer's storage over to the
// history, rather than copying either (see exchange()).
class TextStore::Buffer {
public:
    qsizetype size() const { return size_; }
    char16_t at(qsizetype i) const { return data()[i < gapStart_ ? i : i + gap()]; }
    // Where from..to lies in the buffer, when on one side of the gap; else null.
    const char16_t *inPlace(qsizetype from, qsizetype to) const
    {
        if (to <= gapStart_)
            return data() + from;
        if (from >= gapStart_)
            return data() + from + gap();
        return nullptr;
    }

    void copy(qsizetype from, qsizetype to, char16_t *out) const
    {
        if (from >= to)
            return;
        const qsizetype before = std::clamp(gapStart_ - from, qsizetype(0), to - from);
        std::memcpy(out, data() + from, before * sizeof(char16_t));
        std::memcpy(out + before, data() + from + before + gap(), (to - from - before) * sizeof(char16_t));
    }

    void insert(qsizetype at, QStringView text)
    {
        if (text.isEmpty())
            return;
        if (gap() < text.size())
            reserve(std::max(size_ + text.size(), capacity() + capacity() / 2 + 1024));
        moveGap(at);
        std::memcpy(data() + gapStart_, text.utf16(), text.size() * sizeof(char16_t));
        gapStart_ += text.size();
        size_ += text.size();
    }

    // All the characters in place, the gap moved past them.
    const char16_t *gathered()
    {
        moveGap(size_);
        return std::as_const(*this).data();
    }

    void remove(qsizetype from, qsizetype to)
    {
        moveGap(to);
        gapStart_ = from;
        size_ -= to - from;
    }

    // The characters from..to give way to text; gives back what they were.
    // When they are most of the buffer, the two change places instead of
    // being copied: text, the few characters around the stretch moved in
    // around it, becomes the buffer, and the buffer, those moved out, what
    // was taken. A fresh copy of tens of megabytes costs its page faults
    // besides the copy; moving characters within memory in use does not.
    QString exchange(qsizetype from, qsizetype to, QString &&text)
    {
        const qsizetype removed = to - from, added = text.size(), kept = size_ - removed;
        if (kept > std::min(removed, added) / 4 || removed < (1 << 16)) {
            QString taken(removed, Qt::Uninitialized);
            copy(from, to, reinterpret_cast<char16_t *>(taken.data()));
            remove(from, to);
            insert(from, text);
            return taken;
        }
        moveGap(size_);
        QString taken = std::move(storage_);
        const char16_t *old = reinterpret_cast<const char16_t *>(taken.constData());
        storage_ = std::move(text);
        storage_.resize(size_ - removed + added);
        char16_t *d = data();
        std::memmove(d + from, d, added * sizeof(char16_t));
        std::memcpy(d, old, from * sizeof(char16_t));
        std::memcpy(d + from + added, old + to, (size_ - to) * sizeof(char16_t));
        size_ += added - removed;
        gapStart_ = size_;
        storage_.resize(storage_.capacity());
        char16_t *t = reinterpret_cast<char16_t *>(taken.data());
        std::memmove(t, t + from, removed * sizeof(char16_t));
        taken.resize(removed);
        taken.squeeze(); // the history keeps no more than what it holds
        return taken;
    }

    // Room for `characters` in all. The part of the gap never written to is
    // never touched, so it takes no memory.
    void reserve(qsizetype characters)
    {
        if (characters <= capacity())
            return;
        QString grown(characters, Qt::Uninitialized);
        if (size_ > 0) {
            const qsizetype after = size_ - gapStart_;
            char16_t *g = reinterpret_cast<char16_t *>(grown.data());
            std::memcpy(g, data(), gapStart_ * sizeof(char16_t));
            std::memcpy(g + characters - after, data() + gapStart_ + gap(), after * sizeof(char16_t));
        }
        storage_ = std::move(grown);
    }

private:
    qsizetype capacity() const { return storage_.size(); }
    qsizetype gap() const { return capacity() - size_; }
    const char16_t *data() const { return reinterpret_cast<const char16_t *>(storage_.constData()); }
    // Never shared, so this never copies.
    char16_t *data() { return reinterpret_cast<char16_t *>(storage_.data()); }

    void moveGap(qsizetype to)
    {
        if (to == gapStart_)
            return;
        char16_t *d = data();
        if (to < gapStart_)
            std::memmove(d + to + gap(), d + to, (gapStart_ - to) * sizeof(char16_t));
        else
            std::memmove(d + gapStart_, d + gapStart_ + gap(), (to - gapStart_) * sizeof(char16_t));
        gapStart_ = to;
    }

    QString storage_; // its size is the capacity; the gap's characters are not set
    qsizetype size_ = 0, gapStart_ = 0;
};

namespace {

template <typename Format>
int indexIn(std::vector<Format> &table, const Format &format)
{
    const auto it = std::find(table.begin(), table.end(), format);
    if (it != table.end())
        return int(it - table.begin());
    table.push_back(format);
    return int(table.size() - 1);
}

// The text with every break as '\n', read as QTextCursor::insertText reads
// it: CR LF is one break, and so is U+2029. A text of only '\n' breaks, as
// a file's slices are, is scanned and given back in place, not copied: the
// callers copy it into the buffer while the text read is still there.
QString breaksAsLineFeeds(QStringView text)
{
    if (!text.contains(u'\r') && !text.contains(QChar::ParagraphSeparator))
        return QString::fromRawData(reinterpret_cast<const QChar *>(text.data()), text.size());
    QString out = normalizeLineBreaks(text.toString());
    out.replace(QChar::ParagraphSeparator, u'\n');
    return out;
}

bool hasBreak(QStringView text)
{
    return text.contains(u'\n');
}

} // namespace

TextStore::TextStore() : buffer_(std::make_unique<Buffer>())
{
    paragraphs_.reset({{1, 0}});
    paragraphFormats_ = {0};
    runs_ = {{0, 0}};
    charFormats_.emplace_back();
    blockFormats_.emplace_back();
}

TextStore::~TextStore()
{
    for (Place *place : places_)
        place->store = nullptr;
}

void TextStore::track(Place *place)
{
    place->store = this;
    places_.push_back(place);
}

void TextStore::untrack(Place *place)
{
    std::erase(places_, place);
    place->store = nullptr;
}

// The places follow a change as QTextDocument moves its cursors, the removal
// first, then the insertion: a removal pulls what is inside it to its start,
// an insertion pushes on what is at or after it, except what stands at the
// change's position when it goes in behind the places, or a caret kept on
// insert there. A caret that moves forgets the format set for typing.
void TextStore::moved(int position, int removed, int added, bool behindPlaces)
{
    for (Place *place : places_) {
        const auto follow = [&](int delta) {
            const int &caret = place->position;
            if (caret > position || (caret == position && !behindPlaces && !place->keepOnInsert)) {
                place->position = delta < 0 ? std::max(caret + delta, position) : caret + delta;
                place->charFormat = -1;
            }
            if (place->anchor > position || (place->anchor == position && !behindPlaces))
                place->anchor = delta < 0 ? std::max(place->anchor + delta, position) : place->anchor + delta;
        };
        if (removed > 0)
            follow(-removed);
        if (added > 0)
            follow(added);
    }
}

// ---- reading ----------------------------------------------------------------------

int TextStore::paragraphAt(int position) const
{
    std::int64_t before = 0;
    return paragraphs_.findByBytes(std::clamp(position, 0, characters_ - 1), &before);
}

int TextStore::paragraphStart(int paragraph) const
{
    return int(paragraphs_.prefix(paragraph).bytes);
}

int TextStore::paragraphLength(int paragraph) const
{
    return int(paragraphs_.at(paragraph).bytes - 1);
}

QString TextStore::paragraphText(int paragraph) const
{
    const int start = paragraphStart(paragraph);
    return text(start, start + paragraphLength(paragraph));
}

QChar TextStore::characterAt(int position) const
{
    if (position < 0 || position >= characters_)
        return {};
    if (position == characters_ - 1)
        return QChar::ParagraphSeparator;
    const char16_t c = buffer_->at(position);
    return c == u'\n' ? QChar(QChar::ParagraphSeparator) : QChar(c);
}

QString TextStore::text(int from, int to) const
{
    QString out;
    text(from, to, out);
    return out;
}

QStringView TextStore::textView(int from, int to, QString &scratch) const
{
    from = std::clamp(from, 0, characters_ - 1);
    to = std::clamp(to, from, characters_ - 1);
    if (const char16_t *inPlace = buffer_->inPlace(from, to))
        return QStringView(inPlace, to - from);
    text(from, to, scratch);
    return scratch;
}

void TextStore::text(int from, int to, QString &out) const
{
    from = std::clamp(from, 0, characters_ - 1);
    to = std::clamp(to, from, characters_ - 1);
    out.resize(to - from);
    buffer_->copy(from, to, reinterpret_cast<char16_t *>(out.data()));
}

QStringView TextStore::wholeView()
{
    return QStringView(buffer_->gathered(), buffer_->size());
}

int TextStore::clusterStep(int position, bool forward) const
{
    const int paragraph = paragraphAt(position);
    const int start = paragraphStart(paragraph), end = start + paragraphLength(paragraph);
    if (forward ? position >= end : position <= start) // into the next or previous paragraph
        return std::clamp(position + (forward ? 1 : -1), 0, characters_ - 1);
    // Reading the whole paragraph would cost in one of millions of characters.
    constexpr int kAround = 32;
    const int from = std::max(start, position - kAround), to = std::min(end, position + kAround);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text(from, to));
    clusters.setPosition(position - from);
    const qsizetype next = forward ? clusters.toNextBoundary() : clusters.toPreviousBoundary();
    return next < 0 ? (forward ? to : from) : from + int(next);
}

// ---- formats ----------------------------------------------------------------------

int TextStore::charFormatIndex(const QTextCharFormat &format)
{
    const std::size_t before = charFormats_.size();
    const int index = indexIn(charFormats_, format);
    if (keeper_ && charFormats_.size() > before)
        charFormats_.back() = keeper_(charFormats_.back());
    return index;
}

void TextStore::setFormatKeeper(std::function<QTextCharFormat(const QTextCharFormat &)> keep)
{
    keeper_ = std::move(keep);
    keepFormatsAgain();
}

void TextStore::keepFormatsAgain()
{
    if (!keeper_)
        return;
    for (QTextCharFormat &format : charFormats_)
        format = keeper_(format);
}

int TextStore::blockFormatIndex(const QTextBlockFormat &format)
{
    return indexIn(blockFormats_, format);
}

int TextStore::charFormatIndexAt(int position) const
{
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                        [](int p, const FormatRun &run) { return p < run.start; });
    return std::prev(after)->format;
}

std::vector<TextStore::FormatRun> TextStore::runsIn(int from, int to) const
{
    std::vector<FormatRun> out;
    if (from >= to)
        return out;
    auto it = std::prev(std::upper_bound(runs_.begin(), runs_.end(), from,
                                         [](int p, const FormatRun &run) { return p < run.start; }));
    for (; it != runs_.end() && it->start < to; ++it)
        out.push_back({std::max(it->start, from) - from, it->format});
    return out;
}

std::vector<TextStore::FormatRun> TextStore::paragraphRuns(int paragraph) const
{
    const int start = paragraphStart(paragraph);
    return runsIn(start, start + paragraphLength(paragraph));
}

int TextStore::blockCharFormatIndex(int paragraph) const
{
    return paragraph == 0 ? firstCharFormat_ : charFormatIndexAt(paragraphStart(paragraph) - 1);
}

void TextStore::splitRunAt(int position)
{
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                        [](int p, const FormatRun &run) { return p < run.start; });
    const auto holding = std::prev(after);
    if (holding->start < position)
        runs_.insert(after, {position, holding->format});
}

void TextStore::joinRuns(std::size_t first, std::size_t last)
{
    last = std::min(last, runs_.size() - 1);
    for (std::size_t i = last; i > first && i > 0; --i) {
        if (runs_[i].format == runs_[i - 1].format)
            runs_.erase(runs_.begin() + qsizetype(i));
    }
}

// The `removed` positions from `from` on give way to `inserted` ones in the
// given runs (relative starts, the first at 0). O(runs after from): a plain
// text has one run, a formatted one a run per change of format.
void TextStore::replaceRuns(int from, int removed, const std::vector<FormatRun> &runs, int inserted)
{
    splitRunAt(from);
    splitRunAt(from + removed);
    const auto byStart = [](const FormatRun &run, int p) { return run.start < p; };
    const auto first = std::lower_bound(runs_.begin(), runs_.end(), from, byStart);
    const auto last = std::lower_bound(first, runs_.end(), from + removed, byStart);
    const std::size_t at = first - runs_.begin();
    runs_.erase(first, last);
    for (auto it = runs_.begin() + qsizetype(at); it != runs_.end(); ++it)
        it->start += inserted - removed;
    std::vector<FormatRun> shifted;
    shifted.reserve(runs.size());
    for (const FormatRun &run : runs)
        shifted.push_back({from + run.start, run.format});
    runs_.insert(runs_.begin() + qsizetype(at), shifted.begin(), shifted.end());
    joinRuns(at > 0 ? at - 1 : 0, at + shifted.size());
}

// ---- taking characters out and putting them in -------------------------------------

int TextStore::joinedFormat(int from, int to) const
{
    const int first = paragraphAt(from), last = paragraphAt(to);
    if (first == last || from != paragraphStart(first))
        return paragraphFormats_[first];
    return paragraphFormats_[last];
}

// take() and put() keep the paragraphs and formats; the characters change in
// the buffer afterwards, at once (Buffer::exchange), and go into the piece.
TextStore::Piece TextStore::take(int from, int to, int joined)
{
    Piece piece;
    if (from >= to) {
        piece.blocks = {paragraphFormats_[paragraphAt(from)]};
        return piece;
    }
    const int first = paragraphAt(from), last = paragraphAt(to);
    piece.runs = runsIn(from, to);
    piece.blocks.assign(paragraphFormats_.begin() + first, paragraphFormats_.begin() + last + 1);
    if (last > first) {
        const int end = paragraphStart(last) + paragraphLength(last) + 1;
        paragraphs_.replace(first, last - first + 1, {{end - paragraphStart(first) - (to - from), 0}});
        paragraphFormats_.erase(paragraphFormats_.begin() + first + 1, paragraphFormats_.begin() + last + 1);
        paragraphFormats_[first] = joined;
    } else {
        paragraphs_.set(first, {paragraphLength(first) + 1 - (to - from), 0});
    }
    replaceRuns(from, to - from, {}, 0);
    characters_ -= to - from;
    return piece;
}

// blocks: the block formats of the paragraphs the text spans, one more than
// its breaks, or a single one for all of them.
void TextStore::put(int position, QStringView text, const std::vector<FormatRun> &runs, const std::vector<int> &blocks)
{
    const int paragraph = paragraphAt(position);
    const auto blockAt = [&](std::size_t i) { return blocks.size() == 1 ? blocks[0] : blocks[i]; };
    if (!blocks.empty())
        paragraphFormats_[paragraph] = blockAt(0);
    if (text.isEmpty())
        return;
    const int start = paragraphStart(paragraph);
    const int length = paragraphLength(paragraph) + 1;
    qsizetype lineBreak = text.indexOf(u'\n');
    if (lineBreak < 0) {
        paragraphs_.set(paragraph, {length + text.size(), 0});
    } else {
        std::vector<BlockCounts> lengths{{position - start + lineBreak + 1, 0}};
        std::vector<int> formats;
        for (qsizetype from = lineBreak + 1;; from = lineBreak + 1) {
            formats.push_back(blockAt(formats.size() + 1));
            lineBreak = text.indexOf(u'\n', from);
            if (lineBreak < 0) {
                lengths.push_back({text.size() - from + start + length - position, 0});
                break;
            }
            lengths.push_back({lineBreak - from + 1, 0});
        }
        paragraphs_.replace(paragraph, 1, lengths);
        paragraphFormats_.insert(paragraphFormats_.begin() + paragraph + 1, formats.begin(), formats.end());
    }
    replaceRuns(position, 0, runs, int(text.size()));
    characters_ += int(text.size());
}

// The piece may read text in place (see breaksAsLineFeeds): it is to be put
// into the buffer at once, not kept.
TextStore::Piece TextStore::pieceOf(QStringView text, int format, int blockFormat) const
{
    return {breaksAsLineFeeds(text), {{0, format}}, {blockFormat}};
}

// ---- editing ----------------------------------------------------------------------

void TextStore::swap(Change &change)
{
    if (change.custom) {
        Change::Custom &step = *change.custom;
        step.undone ? step.redo() : step.undo();
        step.undone = !step.undone;
        return;
    }
    if (!change.text) {
        // Formats only: the runs over the range, the block formats of the
        // paragraphs from the range's first, the first paragraph's own.
        const int end = change.position + change.length;
        if (!change.other.runs.empty()) {
            std::vector<FormatRun> now = runsIn(change.position, end);
            replaceRuns(change.position, change.length, change.other.runs, change.length);
            change.other.runs = std::move(now);
        }
        const int first = paragraphAt(change.position);
        for (std::size_t i = 0; i < change.other.blocks.size(); ++i)
            std::swap(paragraphFormats_[first + i], change.other.blocks[i]);
        if (change.firstCharFormat >= 0)
            std::swap(firstCharFormat_, change.firstCharFormat);
        if (listener_)
            listener_(change.position, change.length, change.length, true);
        return;
    }
    const int removed = change.length;
    Piece taken = take(change.position, change.position + change.length, change.joined);
    const int joined = paragraphFormats_[paragraphAt(change.position)];
    put(change.position, change.other.text, change.other.runs, change.other.blocks);
    change.length = int(change.other.text.size());
    taken.text = buffer_->exchange(change.position, change.position + removed, std::move(change.other.text));
    change.other = std::move(taken);
    change.joined = joined;
    moved(change.position, removed, change.length, change.behindPlaces);
    if (listener_) {
        taken_ = &change.other;
        listener_(change.position, removed, change.length, false);
        taken_ = nullptr;
    }
}

void TextStore::insert(int position, QStringView text, int format)
{
    position = std::clamp(position, 0, characters_ - 1);
    if (text.isEmpty())
        return;
    Change change;
    change.position = position;
    change.other = pieceOf(text, format, paragraphFormats_[paragraphAt(position)]);
    change.joined = joinedFormat(position, position);
    const bool typing = !hasBreak(change.other.text);
    swap(change);
    record(std::move(change), typing);
}

void TextStore::insertFormatted(int position, QStringView text, const std::vector<FormatRun> &runs,
                                const std::vector<int> &blockFormats)
{
    insertFormatted(position, text.toString(), runs, blockFormats);
}

void TextStore::insertFormatted(int position, QString &&text, const std::vector<FormatRun> &runs,
                                const std::vector<int> &blockFormats)
{
    position = std::clamp(position, 0, characters_ - 1);
    if (text.isEmpty())
        return;
    Change change;
    change.position = position;
    change.other = {std::move(text), runs, blockFormats};
    change.joined = joinedFormat(position, position);
    swap(change);
    record(std::move(change), false);
}

void TextStore::replaceFormatted(int from, int to, QString &&text, const std::vector<FormatRun> &runs,
                                 const std::vector<int> &blockFormats)
{
    from = std::clamp(from, 0, characters_ - 1);
    to = std::clamp(to, from, characters_ - 1);
    if (from == to) {
        insertFormatted(from, std::move(text), runs, blockFormats);
        return;
    }
    if (text.isEmpty()) {
        remove(from, to);
        return;
    }
    Change change;
    change.position = from;
    change.length = to - from;
    change.other = {std::move(text), runs, blockFormats};
    change.joined = joinedFormat(from, to);
    swap(change);
    record(std::move(change), false);
}

void TextStore::remove(int from, int to, bool afterCaret)
{
    from = std::clamp(from, 0, characters_ - 1);
    to = std::clamp(to, from, characters_ - 1);
    if (from == to)
        return;
    Change change;
    change.position = from;
    change.length = to - from;
    change.joined = joinedFormat(from, to);
    change.behindPlaces = afterCaret;
    swap(change);
    const bool typing = !hasBreak(change.other.text) && change.other.runs.size() == 1;
    record(std::move(change), typing);
}

void TextStore::setCharFormats(int from, int to, const std::function<int(int format)> &formatFor)
{
    from = std::clamp(from, 0, characters_ - 1);
    to = std::clamp(to, from, characters_ - 1);
    if (from == to)
        return;
    Change change;
    change.text = false;
    change.position = from;
    change.length = to - from;
    // A merge into a whole formatted file meets each format many times.
    std::vector<int> made(charFormats_.size(), -1);
    for (FormatRun run : runsIn(from, to)) {
        int &format = made[std::size_t(run.format)];
        if (format < 0)
            format = formatFor(run.format);
        run.format = format;
        change.other.runs.push_back(run);
    }
    swap(change);
    record(std::move(change), false);
}

void TextStore::mergeCharFormat(int from, int to, const QTextCharFormat &format)
{
    setCharFormats(from, to, [&](int now) {
        QTextCharFormat merged = charFormats_[now];
        merged.merge(format);
        return charFormatIndex(merged);
    });
}

void TextStore::setCharFormat(int from, int to, const QTextCharFormat &format)
{
    const int index = charFormatIndex(format);
    setCharFormats(from, to, [&](int) { return index; });
}

void TextStore::mergeBlockCharFormat(int paragraph, const QTextCharFormat &format)
{
    if (paragraph > 0) {
        const int lineBreak = paragraphStart(paragraph) - 1;
        mergeCharFormat(lineBreak, lineBreak + 1, format);
        return;
    }
    QTextCharFormat merged = charFormats_[firstCharFormat_];
    merged.merge(format);
    Change change;
    change.text = false;
    change.firstCharFormat = charFormatIndex(merged);
    swap(change);
    record(std::move(change), false);
}

void TextStore::setBlockFormats(int first, int last, const std::function<int(int format)> &formatFor)
{
    first = std::clamp(first, 0, paragraphCount() - 1);
    last = std::clamp(last, first, paragraphCount() - 1);
    Change change;
    change.text = false;
    change.position = paragraphStart(first);
    // (Told as a change of the paragraphs' text.)
    change.length = paragraphStart(last) + paragraphLength(last) - change.position;
    for (int paragraph = first; paragraph <= last; ++paragraph)
        change.other.blocks.push_back(formatFor(paragraphFormats_[paragraph]));
    swap(change);
    record(std::move(change), false);
}

void TextStore::setBlockFormat(int first, int last, const QTextBlockFormat &format)
{
    const int index = blockFormatIndex(format);
    setBlockFormats(first, last, [&](int) { return index; });
}

void TextStore::mergeBlockFormat(int first, int last, const QTextBlockFormat &format)
{
    setBlockFormats(first, last, [&](int now) {
        QTextBlockFormat merged = blockFormats_[now];
        merged.merge(format);
        return blockFormatIndex(merged);
    });
}

void TextStore::appendUnrecorded(QStringView text, int format)
{
    // The history's positions all lie before the end, so it stays true.
    const int end = characters_ - 1;
    const QString lines = breaksAsLineFeeds(text);
    put(end, lines, {{0, format}}, {paragraphFormats_.back()});
    buffer_->insert(end, lines);
    moved(end, 0, characters_ - 1 - end);
    if (listener_)
        listener_(end, 0, characters_ - 1 - end, false);
    atRest();
}

void TextStore::reset()
{
    const int removed = characters_ - 1;
    buffer_ = std::make_unique<Buffer>();
    characters_ = 1;
    paragraphs_.reset({{1, 0}});
    paragraphFormats_ = {0};
    firstCharFormat_ = 0;
    runs_ = {{0, 0}};
    steps_.clear();
    done_ = 0;
    clean_ = 0;
    openStep_ = false;
    for (Place *place : places_)
        *place = {0, 0, place->keepOnInsert, -1, this};
    if (listener_)
        listener_(0, removed, 0, false);
    atRest();
}

void TextStore::reserve(qsizetype characters)
{
    buffer_->reserve(characters);
}

// ---- the history ------------------------------------------------------------------

bool TextStore::joinsTyping(const Change &change) const
{
    if (done_ == 0 || done_ != qsizetype(steps_.size()) || !isModified())
        return false;
    const Step &step = steps_.back();
    if (!step.typing || step.changes.size() != 1)
        return false;
    const Change &last = step.changes.front();
    const bool inserted = change.other.text.isEmpty();
    if (inserted != last.other.text.isEmpty())
        return false;
    if (inserted) {
        // The inserted characters are in the document now.
        return last.position + last.length == change.position
               && charFormatIndexAt(last.position) == charFormatIndexAt(change.position);
    }
    const bool sameFormat = last.other.runs.front().format == change.other.runs.front().format;
    const bool backspace = change.position + change.other.text.size() == last.position;
    const bool forward = change.position == last.position;
    return sameFormat && (backspace || forward);
}

void TextStore::atRest() const
{
    if (restListener_ && editBlocks_ == 0)
        restListener_();
}

// typing: the change puts in or takes out characters without a break, in
// one format.
void TextStore::record(Change change, bool typing)
{
    recordInHistory(std::move(change), typing);
    atRest();
}

void TextStore::recordInHistory(Change change, bool typing)
{
    if (!recording_) {
        clean_ = -1;
        return;
    }
    if (editBlocks_ > 0 && openStep_) {
        steps_[done_ - 1].changes.push_back(std::move(change));
        return;
    }
    typing = typing && editBlocks_ == 0;
    if (typing && joinsTyping(change)) {
        Change &last = steps_.back().changes.front();
        if (change.other.text.isEmpty()) {
            last.length += change.length;
        } else if (change.position == last.position) { // Delete: the taken text grows at its end
            last.other.text += change.other.text;
        } else { // Backspace: at its start
            last.other.text.prepend(change.other.text);
            last.position = change.position;
        }
        return;
    }
    steps_.resize(done_);
    if (clean_ > done_)
        clean_ = -1;
    steps_.push_back({{std::move(change)}, typing});
    ++done_;
    openStep_ = editBlocks_ > 0;
}

void TextStore::recordCustom(std::function<void()> undo, std::function<void()> redo)
{
    Change change;
    change.text = false;
    change.custom = std::make_shared<Change::Custom>(Change::Custom{std::move(undo), std::move(redo)});
    record(std::move(change), false);
}

void TextStore::beginEditBlock()
{
    ++editBlocks_;
}

void TextStore::joinPreviousEditBlock()
{
    if (editBlocks_++ == 0)
        openStep_ = done_ > 0 && done_ == qsizetype(steps_.size());
}

void TextStore::endEditBlock()
{
    if (editBlocks_ > 0 && --editBlocks_ == 0) {
        openStep_ = false;
        atRest();
    }
}

int TextStore::undo()
{
    if (done_ == 0)
        return -1;
    openStep_ = false;
    Step &step = steps_[--done_];
    step.typing = false;
    int caret = -1;
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) {
        swap(*it);
        caret = it->position + it->length;
    }
    atRest();
    return caret;
}

int TextStore::redo()
{
    if (done_ == qsizetype(steps_.size()))
        return -1;
    openStep_ = false;
    Step &step = steps_[done_++];
    step.typing = false;
    int caret = -1;
    for (Change &change : step.changes) {
        swap(change);
        caret = change.position + change.length;
    }
    atRest();
    return caret;
}

void TextStore::setModified(bool modified)
{
    clean_ = modified ? -1 : done_;
    atRest();
}

void TextStore::setHistory(bool on)
{
    if (!on)
        clearHistory();
    recording_ = on;
}

void TextStore::clearHistory()
{
    const bool modified = isModified();
    steps_.clear();
    done_ = 0;
    openStep_ = false;
    clean_ = modified ? -1 : 0;
    atRest();
}

} // namespace kuvo
