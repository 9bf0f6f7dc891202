#pragma once
// A document's paragraphs laid out at one width, for one reader of them: the
// editor view keeps one for the screen, printing one for the page. Paragraphs
// are laid out one at a time with QTextLayout (in vertical writing, as
// columns), only when asked for, and the last kKeptLayouts of them are kept.
// The display lines of every paragraph are summed in a BlockIndex: those not
// laid out count what the cheap line breaker counts, or an estimate from
// their bytes that an idle pass, run in slices by the owner's timer, makes
// exact (helped by threads over a long text in one plain font).
//
// "Width" is the room along a line: across the page in horizontal writing,
// down it in vertical writing, where a display line is a column.

#include "layout/column_layout.h"
#include "layout/long_paragraph.h"
#include "layout/paragraph_counter.h"
#include "text/block_index.h"
#include "text/text_cursor.h"
#include "text/text_document.h"

#include <QFont>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kuvo {

class FontAdvances;
struct LaidOut;

class DocumentLayout {
public:
    // A paragraph's display lines: the lines of its QTextLayout in
    // horizontal writing, its columns in vertical writing. Offsets along a
    // line are from the line's start; tops across, from the paragraph's
    // first line.
    struct Lines {
        QTextLayout *rows = nullptr;
        ColumnLayout *columns = nullptr;
        const LongParagraph *longRows = nullptr;
        int count() const;
        int start(int line) const;
        int length(int line) const;
        qreal top(int line) const;
        qreal height(int line) const;
        qreal extent() const;
        int lineOf(int relative, bool atLineEnd) const;
        qreal offsetOf(int line, int relative) const;
        int positionAt(int line, qreal along,
                       QTextLine::CursorPosition mode = QTextLine::CursorBetweenCharacters) const;
    };

    // The input method's composition: shown in its paragraph's layout at
    // `at`, in the input method's formats, without being in the text.
    struct Composition {
        QString text; // empty: none
        // At the start of its paragraph, which it follows through edits
        // elsewhere.
        TextCursor start;
        int at = 0;
        QList<QTextLayout::FormatRange> formats;
        TextBlock block() const { return start.isNull() ? TextBlock() : start.block(); }
        bool isIn(const TextBlock &paragraph) const { return !text.isEmpty() && paragraph == block(); }
    };

    // A paragraph's text as shown, with its composition text (if any, and
    // withComposition), and its character formats by range.
    struct ShownText {
        QString text;
        QList<QTextLayout::FormatRange> formats;
    };

    // What a change of the document did to the paragraphs: from paragraph
    // first, `replaced` old ones became replaced + grown new ones.
    struct Change {
        enum Kind {
            Rebuilt, // counted anew from scratch (the change did not fit the index)
            Formats, // only formats changed: the counts are made again
            Text,
        } kind = Text;
        int first = 0;
        int replaced = 0;
        int grown = 0;
        bool counted = false; // the paragraphs came counted with it
        bool exact = true;    // and their counts are exact
        // The paragraphs were counted as it was followed (those that kept
        // their text keep their counts): only inexact ones are left to count.
        bool settled = false;
    };

    // Paragraphs counted per slice of the idle pass (a slice also ends after
    // about 10 ms).
    static constexpr int kIdleChunk = 8192;
    // An idle pass over at least this many paragraphs of one plain font is
    // helped by threads counting a copy of the text.
    static constexpr int kHelpedPass = 16 * 1024;
    // How many paragraph layouts are kept at most; older ones go as others
    // are laid out.
    static constexpr int kKeptLayouts = 1024;

    DocumentLayout();
    // Nothing counted yet: rebuildIndex counts the document's paragraphs.
    explicit DocumentLayout(const TextDocument *document);
    ~DocumentLayout();
    DocumentLayout(const DocumentLayout &) = delete;
    DocumentLayout &operator=(const DocumentLayout &) = delete;

    // A document forgets every layout, count, composition and idle pass.
    void setDocument(const TextDocument *document);
    const TextDocument *document() const { return doc_; }
    // The width only changes what is laid out from now on: a layout kept at
    // another width is laid out again when next asked for; the counts stay
    // until the owner has them counted again (startIdle).
    void setWidth(qreal width) { width_ = width; }
    qreal width() const { return width_; }
    // Switching forgets the layouts; the counts are the owner's to redo
    // (estimateAll).
    void setVertical(bool vertical);
    bool isVertical() const { return vertical_; }
    // The paragraph holding a composition is laid out again with it.
    void setComposition(Composition composition);
    const Composition &composition() const { return composition_; }

    // Told after line counts in the index changed (once for a run of them);
    // told when an idle pass starts, for the owner to run idleSlice soon.
    void setLinesChanged(std::function<void()> linesChanged) { linesChanged_ = std::move(linesChanged); }
    void setIdleStarted(std::function<void()> idleStarted) { idleStarted_ = std::move(idleStarted); }

    // ---- lines and layouts
    // Per-paragraph Shift-JIS bytes (line break counted 2) and display lines.
    const BlockIndex &index() const { return index_; }
    // The paragraph's layout, laid out at the width and kept; its line count
    // goes into the index.
    Lines layoutOf(const TextBlock &block);
    // Display lines of a paragraph at the width, without keeping a layout.
    int countLines(const TextBlock &block);
    // The layout kept for paragraph number in horizontal writing, if any.
    const QTextLayout *paragraphLayout(int number) const;
    // Forgetting a layout makes the paragraph be laid out again when next
    // needed.
    void forgetLayout(int number);
    void forgetLayouts();
    // Frees the layouts kept beyond kKeptLayouts, except the shown ones
    // (shownFirst to shownLast), the caret's and the composition's.
    void trimLayouts(int shownFirst, int shownLast, int caretBlock);

    // ---- one paragraph, laid out without being kept (printing)
    QTextOption optionFor(const TextBlock &block) const;
    ShownText shownTextOf(const TextBlock &block, bool withComposition) const;
    // A layout of the paragraph's text in its formats (not laid out), with
    // its composition when withComposition.
    std::unique_ptr<QTextLayout> textLayoutOf(const TextBlock &block, bool withComposition) const;
    // A paragraph's lines at width: at the counted breaks where the cheap
    // rules apply (so that count and picture agree), else as Qt breaks them.
    void layLinesOut(QTextLayout *layout, const TextBlock &block, qreal width);
    // The paragraph's columns with its composition text, if any.
    ColumnLayout columnsOf(const TextBlock &block, bool withComposition = true) const;

    // ---- counting text that is not in the document yet
    // The font cache for text in format when the cheap rules can count it.
    FontAdvances *simpleFont(const QTextCharFormat &format) const;
    // Display lines of a paragraph's text in one format; *exact becomes
    // false when it could only be estimated. advances: simpleFont(format),
    // asked once for many paragraphs.
    int countPlainLines(QStringView text, const QTextCharFormat &format, FontAdvances *advances, bool *exact) const;
    // A big text going in slice by slice from `from` on: its paragraphs are
    // counted ahead of the slices on another core when its format is a
    // plain one. countIncoming counts the whole paragraphs of the next slice
    // for the change its insertion brings (documentChanged takes them);
    // estimated: what the counting thread has not reached yet is estimated,
    // for the idle pass to count (the rest taken in at once, because
    // something needs the whole text now, does not wait for the counts).
    void startIncoming(const QString &text, qsizetype from, const QTextCharFormat &format);
    void countIncoming(QStringView slice, const QTextCharFormat &format, bool estimated = false);
    void endIncoming();
    // How paragraphs in font are measured now, for a counting thread.
    ParagraphCounter::Measure measure(const QFont &font) const;
    static std::int64_t estimateLines(std::int64_t bytes, qreal halfWidthPerWidth);
    qreal halfWidthPerWidth() const;

    // ---- the index
    // Every paragraph estimated, then counted by an idle pass.
    void rebuildIndex();
    // Every count estimated anew at the width (the bytes stay), then counted
    // by an idle pass.
    void estimateAll();
    // Brings the index up to date after the document's contentsChange,
    // with the counts countIncoming made for it if it is a slice going in.
    Change documentChanged(int position, int removed, int added);
    // After documentChanged, once the owner has followed it: the changed
    // paragraphs are laid out at once when few, otherwise left to the idle
    // pass.
    void countChanged(const Change &change);

    // ---- the idle pass
    // True when every paragraph's line count is the real one for the width
    // and fonts (no estimate left, idle pass finished).
    bool isComplete() const { return idleNext_ < 0; }
    // True when the counts of paragraphs 0 to blockNumber are the real ones.
    bool isCompleteUpTo(int blockNumber) const { return idleNext_ < 0 || idleNext_ > blockNumber; }
    // Counts paragraphs fromBlock to before toBlock in idle time (with a
    // pass already going on, from the lower start to the higher end).
    void startIdle(int fromBlock, int toBlock = INT_MAX);
    // Counts up to count paragraphs of the idle pass. mayWait: paragraphs
    // the helpers are counting are left to them (the pass goes on at the
    // next slice); otherwise counted here if they have not got there yet.
    // mayHelp: threads may start helping. Returns the milliseconds to wait
    // before the next slice, or -1 when the pass is over.
    int idleSlice(int count, bool mayWait = false, bool mayHelp = true);
    // Runs the rest of the idle pass now.
    void completeLayout();
    // Runs the idle pass now only until paragraph blockNumber is counted.
    void completeLayoutUpTo(int blockNumber);

private:
    bool oneFormatParagraph(const TextBlock &block, QString *text, int *formatIndex, QTextCharFormat *format) const;
    FontAdvances *simpleParagraph(const TextBlock &block, QString *text, bool withComposition = false);
    qreal tabStop() const;
    std::optional<LongParagraph> longParagraphOf(const TextBlock &block);
    LaidOut *laidOutOf(int number) const;
    void moveLayouts(int first, int count, int from, int by);
    std::vector<BlockCounts> estimatesOf(int first, int last) const;
    std::optional<std::vector<BlockCounts>> keptCountsOf(int position, int added, int first, int replaced,
                                                         int inserted, bool *exact);
    bool countIsExact(int blockNumber) const;
    void setLines(int blockNumber, std::int64_t lines);
    std::optional<QFont> oneSimpleFont() const;
    void startHelpers();
    enum class Helped { Counted, NotYet, No };
    Helped helpedCount(int blockNumber, const ParagraphCounter::Measure &now, std::int64_t *lines) const;
    void stopHelpers();

    const TextDocument *doc_ = nullptr;
    qreal width_ = 8;
    bool vertical_ = false;
    Composition composition_;
    std::function<void()> linesChanged_, idleStarted_;
    bool batching_ = false; // counts change in a run: told once

    BlockIndex index_;
    // Font caches by character format, for the document's default font.
    QFont advancesFont_;
    struct FormatAdvances {
        QTextCharFormat format;
        FontAdvances *advances = nullptr;
    };
    QHash<int, FormatAdvances> advancesOf_;
    std::vector<int> breaks_;
    QString text_; // a paragraph's text, kept to spare allocations
    // The layouts kept, by paragraph number, and their numbers, oldest first.
    std::unordered_map<int, std::unique_ptr<LaidOut>> laidOut_;
    std::vector<int> kept_;

    // Counts of the whole paragraphs a slice brings, while it goes in; most
    // made ahead by ahead_ (paragraph aheadNext_ is next).
    std::vector<BlockCounts> incoming_;
    bool incomingExact_ = true;
    std::unique_ptr<ParagraphCounter> ahead_;
    qsizetype aheadNext_ = 0;

    int idleNext_ = -1; // first paragraph the idle pass still has to count, -1 none
    int idleEnd_ = 0;   // and the paragraph before which it stops
    // Threads helping the idle pass through a long range of paragraphs of
    // one plain font, each counting a part of it.
    struct Helper {
        int first = 0; // the block of its first paragraph
        int count = 0; // and how many blocks it counts
        std::unique_ptr<ParagraphCounter> counter;
    };
    std::vector<Helper> helpers_;
    // Paragraphs edited since the helpers copied the text: counted here.
    std::vector<int> editedSinceHelpers_;
};

} // namespace kuvo
