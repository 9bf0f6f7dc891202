#include "text/text_replace.h"

#include "text/text_document.h"
#include "platform/memory.h"

#include <algorithm>
#include <vector>

namespace kuvo {

namespace {

// The new text of the stretch, its format runs and the block formats of
// the paragraphs it spans, built as the stretch is walked once.
class NewStretch {
public:
    NewStretch(const TextStore &store, int from, int to)
        : store_(store), from_(from), runs_(store.runsIn(from, to)), paragraph_(store.paragraphAt(from))
    {
        blocks_.push_back(store.blockFormatIndexOf(paragraph_));
    }

    // The characters from..to as they were, with their formats.
    void keep(QStringView whole, int from, int to)
    {
        if (from >= to)
            return;
        while (nextRun_ + 1 < runs_.size() && from_ + runs_[nextRun_ + 1].start <= from)
            ++nextRun_;
        for (std::size_t r = nextRun_; r < runs_.size() && from_ + runs_[r].start < to; ++r)
            addRun(std::max(from_ + runs_[r].start, from) - from + int(text_.size()), runs_[r].format);
        // A kept break opens the paragraph it opened before, in its format;
        // the store's paragraphs say how many there are without a scan.
        for (const int last = store_.paragraphAt(to); paragraph_ < last;)
            blocks_.push_back(store_.blockFormatIndexOf(++paragraph_));
        text_ += whole.sliced(from, to - from);
    }

    // A replacement for the characters matched, in format; a break in it
    // splits the paragraph the match starts in.
    void put(QStringView matched, const QString &replacement, int format)
    {
        if (!replacement.isEmpty()) {
            addRun(int(text_.size()), format);
            if (replacement.contains(u'\n'))
                blocks_.insert(blocks_.end(), replacement.count(u'\n'), store_.blockFormatIndexOf(paragraph_));
            text_ += replacement;
        }
        if (matched.contains(u'\n'))
            paragraph_ += int(matched.count(u'\n'));
    }

    const QString &text() const { return text_; }
    QString takeText() { return std::move(text_); }
    const std::vector<TextStore::FormatRun> &runs() const { return out_; }
    const std::vector<int> &blocks() const { return blocks_; }
    void reserve(qsizetype size)
    {
        text_.reserve(size);
        // Tens of megabytes written once: their pages come faster together.
        prefault(text_.data(), size * qsizetype(sizeof(QChar)));
    }

private:
    void addRun(int start, int format)
    {
        if (!out_.empty() && out_.back().format == format)
            return;
        if (!out_.empty() && out_.back().start == start)
            out_.back().format = format;
        else
            out_.push_back({start, format});
    }

    const TextStore &store_;
    int from_;
    std::vector<TextStore::FormatRun> runs_;
    std::size_t nextRun_ = 0;
    int paragraph_; // the paragraph the walk is in, as the text was
    QString text_;
    std::vector<TextStore::FormatRun> out_;
    std::vector<int> blocks_;
};

} // namespace

ReplaceAllResult replaceAll(TextDocument &document, const TextSearch &search, const QString &with, int from, int to)
{
    TextStore &store = document.store();
    const QStringView whole = store.wholeView();
    const std::vector<TextMatch> matches = search.all(whole, from, to);
    if (matches.empty())
        return {0, from, from};
    return replaceAll(document, search, with, whole, matches);
}

ReplaceAllResult replaceAll(TextDocument &document, const TextSearch &search, const QString &with,
                            QStringView whole, const std::vector<TextMatch> &matches)
{
    if (matches.empty())
        return {};
    TextStore &store = document.store();
    const int start = int(matches.front().start), end = int(matches.back().end());
    NewStretch stretch(store, start, end);
    stretch.reserve(end - start + qsizetype(matches.size()) * std::max<qsizetype>(with.size() - 1, 0));
    int at = start;
    for (const TextMatch &m : matches) {
        const int matchStart = int(m.start);
        stretch.keep(whole, at, matchStart);
        const int format = store.charFormatIndexAt(m.length > 0 || matchStart == 0 ? matchStart : matchStart - 1);
        stretch.put(whole.sliced(m.start, m.length), search.replacement(whole, m, with), format);
        at = int(m.end());
    }
    const int added = int(stretch.text().size());
    // One change: the layout sees which paragraphs kept their text.
    document.beginEditBlock();
    store.replaceFormatted(start, end, stretch.takeText(), stretch.runs(), stretch.blocks());
    document.endEditBlock();
    return {int(matches.size()), start, start + added};
}

} // namespace kuvo
