#pragma once
// A document's text as the editor can keep it without QTextDocument: the
// characters, the paragraphs they make, the character formats over them, the
// block format of each paragraph and the history of edits.
//
// Positions count as QTextDocument counts them, so that a position means the
// same in both: a paragraph takes its characters and one more for the break
// after it, and the last paragraph's break is the document's end
// (characterCount() of an empty document is 1). Edits follow QTextCursor's
// rules for formats: a paragraph opened by a break takes the block format of
// the one it was split from and, as its own character format (the one an
// empty paragraph shows and types in), the format the break was inserted
// with; when a removal joins paragraphs, the first one's block format stays,
// unless the removal empties it from its start, when the last one's does.
//
// What QTextDocument spends on each paragraph (three nodes of its trees, about
// 130 bytes, and a tree walk for every insertion) is what holds a 50 MB file
// back: here a paragraph costs 12 bytes besides its characters and text goes
// in at about the speed of a copy. The characters sit in one buffer with a gap
// at the last edit: typing costs the same at any size, and moving the gap
// costs the distance once.

#include "text/block_index.h"

#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextFormat>

#include <functional>
#include <memory>
#include <vector>

namespace kuvo {

class TextStore {
public:
    // A stretch of characters in one character format, by its index in
    // charFormat(). A run's start is relative to what it belongs to.
    struct FormatRun {
        int start = 0;
        int format = 0;
        friend bool operator==(const FormatRun &, const FormatRun &) = default;
    };

    TextStore();
    ~TextStore();
    TextStore(const TextStore &) = delete;
    TextStore &operator=(const TextStore &) = delete;

    // ---- reading -------------------------------------------------------------

    int characterCount() const { return characters_; }
    int paragraphCount() const { return paragraphs_.size(); }
    // The paragraph holding position (its break included); clamped to the
    // document.
    int paragraphAt(int position) const;
    int paragraphStart(int paragraph) const;
    // Characters, without the break.
    int paragraphLength(int paragraph) const;
    QString paragraphText(int paragraph) const;
    // The character at position; a break reads as QChar::ParagraphSeparator,
    // as QTextDocument::characterAt gives it.
    QChar characterAt(int position) const;
    // The characters from..to (clamped), breaks as '\n'. Unlike
    // QTextDocument::toPlainText(), a line separator (U+2028) stays one.
    QString text(int from, int to) const;
    // The same into text, whose room is reused.
    void text(int from, int to, QString &text) const;
    // The same read in place when it lies on one side of the gap (valid
    // until the next edit), otherwise copied into scratch.
    QStringView textView(int from, int to, QString &scratch) const;
    QString wholeText() const { return text(0, characterCount() - 1); }
    // The same read in place, without a copy (valid until the next edit):
    // the characters are brought together first, which costs at most a
    // move of those after the last edit.
    QStringView wholeView();
    // The next (previous) place for a caret: past a whole grapheme cluster
    // (a base and its marks, a surrogate pair), or across a break; the
    // characters around position are enough to tell.
    int clusterStep(int position, bool forward) const;

    // ---- formats ---------------------------------------------------------------

    // The index of a format in the store's table, added if new. Index 0 is
    // the default format, for character and block formats alike.
    int charFormatIndex(const QTextCharFormat &format);
    int blockFormatIndex(const QTextBlockFormat &format);
    QTextCharFormat charFormat(int index) const { return charFormats_.at(index); }
    QTextBlockFormat blockFormat(int index) const { return blockFormats_.at(index); }

    // The format index of the character at position.
    int charFormatIndexAt(int position) const;
    // The runs of a paragraph's characters (starts relative to the paragraph),
    // as QTextLayout::setFormats wants them: none for an empty paragraph.
    std::vector<FormatRun> paragraphRuns(int paragraph) const;
    // The runs of the characters from..to, starts relative to from.
    std::vector<FormatRun> runsIn(int from, int to) const;
    // A paragraph's own character format and block format, by index.
    int blockCharFormatIndex(int paragraph) const;
    int blockFormatIndexOf(int paragraph) const { return paragraphFormats_.at(paragraph); }

    // ---- editing ---------------------------------------------------------------
    // Each edit is a step of the history of its own, unless an edit block is
    // open: then the block's edits are one step. Typing goes on in one step:
    // an insertion without a break right after the last step's, in the same
    // format, joins it, and so does a removal of characters (not a break) just
    // before or at the last step's removal, while the document stays modified.
    // (QTextDocument joins removals only of characters that went in together,
    // and leaves the first paragraph's own format out of its history.)

    // Inserts text at position (0 .. characterCount() - 1) in the format of
    // that index: '\n', '\r' and U+2029 each break the paragraph.
    void insert(int position, QStringView text, int format);
    // Removes the characters from..to. afterCaret: they were after the caret
    // (Delete, a selection made backwards): undone, they go back in after
    // whatever stands at `from`, as QTextDocument puts them back.
    void remove(int from, int to, bool afterCaret = false);
    // Merges format into the characters from..to (a break: into the own
    // character format of the paragraph after it), or sets it there.
    void mergeCharFormat(int from, int to, const QTextCharFormat &format);
    void setCharFormat(int from, int to, const QTextCharFormat &format);
    // Merges format into the own character format of a paragraph.
    void mergeBlockCharFormat(int paragraph, const QTextCharFormat &format);
    // Sets (merges) the block format of the paragraphs first..last.
    void setBlockFormat(int first, int last, const QTextBlockFormat &format);
    void mergeBlockFormat(int first, int last, const QTextBlockFormat &format);

    // Inserts text (its breaks '\n') with its formats: runs over its
    // characters (starts from 0, a break's format the own format of the
    // paragraph it opens), and the block formats of the paragraphs it spans,
    // one more than its breaks (the first for the paragraph it goes into).
    void insertFormatted(int position, QStringView text, const std::vector<FormatRun> &runs,
                         const std::vector<int> &blockFormats);
    // The same, the text taken over rather than copied (a big one is kept
    // for undo as it is).
    void insertFormatted(int position, QString &&text, const std::vector<FormatRun> &runs,
                         const std::vector<int> &blockFormats);
    // The characters from..to give way to text with its formats (as
    // insertFormatted takes them) in one change: told once, undone and
    // redone at once, so that what follows the changes can see which
    // paragraphs kept their text (taken()).
    void replaceFormatted(int from, int to, QString &&text, const std::vector<FormatRun> &runs,
                          const std::vector<int> &blockFormats);
    // Appends text before the document's end, in the format of that index,
    // outside the history (the text a file opens with); the history stays
    // true, its edits all lie before the end. reserve() first when the size
    // is known.
    void appendUnrecorded(QStringView text, int format);
    void reserve(qsizetype characters);
    // Back to an empty document with default formats and no history; the
    // carets go to its start.
    void reset();

    // A step of the caller's own in the history (what the text does not
    // hold, as a default font): undo calls undo, redo redo.
    void recordCustom(std::function<void()> undo, std::function<void()> redo);
    int charFormatCount() const { return int(charFormats_.size()); }
    // How a character format is kept: each one added to the table, and all
    // of them when asked, go through `keep`, which gives back an equal
    // format (a document resolves their fonts against its own).
    void setFormatKeeper(std::function<QTextCharFormat(const QTextCharFormat &)> keep);
    void keepFormatsAgain();
    int blockFormatCount() const { return int(blockFormats_.size()); }

    void beginEditBlock();
    // An edit block whose edits join the history's last step.
    void joinPreviousEditBlock();
    void endEditBlock();

    bool isUndoAvailable() const { return done_ > 0; }
    bool isRedoAvailable() const { return done_ < qsizetype(steps_.size()); }
    // Takes back (puts back) one step and returns the position after the
    // last of its edits, where the caret goes; -1 when there is none.
    int undo();
    int redo();
    // Not modified: the history as it stands is where the text was saved.
    // Undo and redo to that point make it unmodified again.
    bool isModified() const { return clean_ != done_; }
    void setModified(bool modified);
    // Steps there are to undo and to redo.
    int undoSteps() const { return int(done_); }
    int redoSteps() const { return int(steps_.size() - done_); }
    // Without a history edits are not recorded (and each one leaves the text
    // modified); turning it off or clearing it forgets what was recorded.
    bool hasHistory() const { return recording_; }
    void setHistory(bool on);
    void clearHistory();
    // An edit block is open.
    bool inEditBlock() const { return editBlocks_ > 0; }

    // ---- following the changes -------------------------------------------------

    // Called after every change, its undoing and redoing, as
    // QTextDocument::contentsChange is: from position, `removed` characters
    // gave way to `added` (a change of formats only: as many as it covers,
    // and formatsOnly).
    using ChangeListener = std::function<void(int position, int removed, int added, bool formatsOnly)>;
    void setChangeListener(ChangeListener listener) { listener_ = std::move(listener); }
    // Called when the store comes to rest: after an edit made outside an
    // edit block, at the end of the outermost edit block, after an undo, a
    // redo or a change of the modified flag or the history.
    void setRestListener(std::function<void()> listener) { restListener_ = std::move(listener); }

    // What a change of text took out: its characters, their format runs
    // (starts from 0) and the block formats of the paragraphs they spanned
    // (one more than their breaks).
    struct Piece {
        QString text;
        std::vector<FormatRun> runs;
        std::vector<int> blocks;
    };
    // While the change listener is told of a change of text, what it took
    // out; otherwise null.
    const Piece *taken() const { return taken_; }

    // A caret and its anchor, which the store moves with the text as
    // QTextDocument moves a QTextCursor's: a removal around them pulls them
    // to its start, an insertion before them (or at them, unless
    // keepOnInsert for the caret) pushes them on. TextCursor keeps one.
    struct Place {
        int position = 0;
        int anchor = 0;
        bool keepOnInsert = false;
        int charFormat = -1; // a format set for what is typed next, until the caret moves
        TextStore *store = nullptr;
    };
    void track(Place *place);
    void untrack(Place *place);

private:
    // An edit as a swap: the position's `length` characters and `other`
    // change places. Undoing or redoing it swaps them back. A change of
    // formats only swaps the runs over the range, the block formats of the
    // paragraphs from the range's first on and the first paragraph's own
    // character format, those of them it has.
    struct Change {
        bool text = true;
        int position = 0;
        int length = 0;
        Piece other;
        // The block format left to a paragraph that taking the characters
        // out joins.
        int joined = 0;
        int firstCharFormat = -1;
        // What the change puts in goes after the places at its position.
        bool behindPlaces = false;
        // A step of the caller's: undone and redone by these.
        struct Custom {
            std::function<void()> undo, redo;
            bool undone = false;
        };
        std::shared_ptr<Custom> custom;
    };
    struct Step {
        std::vector<Change> changes;
        bool typing = false; // may be joined by what is typed next
    };
    class Buffer;

    void record(Change change, bool typing);
    void recordInHistory(Change change, bool typing);
    void atRest() const;
    void swap(Change &change);
    void setBlockFormats(int first, int last, const std::function<int(int format)> &formatFor);
    void setCharFormats(int from, int to, const std::function<int(int format)> &formatFor);
    void moved(int position, int removed, int added, bool behindPlaces = false);
    Piece take(int from, int to, int joinedFormat);
    void put(int position, QStringView text, const std::vector<FormatRun> &runs, const std::vector<int> &blocks);
    int joinedFormat(int from, int to) const;
    Piece pieceOf(QStringView text, int format, int blockFormat) const;
    void replaceRuns(int from, int removed, const std::vector<FormatRun> &runs, int inserted);
    void splitRunAt(int position);
    void joinRuns(std::size_t first, std::size_t last);
    bool joinsTyping(const Change &change) const;

    std::unique_ptr<Buffer> buffer_;
    int characters_ = 1;
    // Per paragraph its length with the break (in the index's "bytes").
    BlockIndex paragraphs_;
    std::vector<int> paragraphFormats_;
    int firstCharFormat_ = 0; // the first paragraph's own character format
    std::vector<FormatRun> runs_; // over all positions, starts absolute
    std::vector<QTextCharFormat> charFormats_;
    std::vector<QTextBlockFormat> blockFormats_;

    std::vector<Step> steps_;
    qsizetype done_ = 0;
    qsizetype clean_ = 0; // -1: no step of the history is the saved text
    int editBlocks_ = 0;
    bool openStep_ = false; // the edit block's step is started
    bool recording_ = true;

    ChangeListener listener_;
    const Piece *taken_ = nullptr;
    std::function<void()> restListener_;
    std::function<QTextCharFormat(const QTextCharFormat &)> keeper_;
    std::vector<Place *> places_;
};

} // namespace kuvo
