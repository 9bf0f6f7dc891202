#include "text/text_cursor.h"

#include "text/text_document.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace kuvo {

TextCursor::TextCursor() = default;

TextCursor::TextCursor(TextStore *store)
{
    if (!store)
        return;
    place_ = std::make_unique<TextStore::Place>();
    store->track(place_.get());
}

TextCursor::TextCursor(TextDocument *document) : TextCursor(document ? &document->store() : nullptr)
{
    document_ = document;
}

TextCursor::TextCursor(const TextBlock &block)
    : TextCursor(const_cast<TextDocument *>(block.document()))
{
    if (block.isValid())
        setPosition(block.position());
}

TextCursor::TextCursor(const TextCursor &other)
{
    *this = other;
}

TextBlock TextCursor::block() const
{
    return {document(), blockNumber()};
}

TextCursor &TextCursor::operator=(const TextCursor &other)
{
    if (this == &other)
        return *this;
    if (place_ && place_->store)
        place_->store->untrack(place_.get());
    place_.reset();
    if (other.isNull())
        return *this;
    place_ = std::make_unique<TextStore::Place>(*other.place_);
    other.store()->track(place_.get());
    document_ = other.document_;
    return *this;
}

TextCursor::~TextCursor()
{
    if (place_ && place_->store)
        place_->store->untrack(place_.get());
}

// ---- moving -----------------------------------------------------------------------

void TextCursor::setPosition(int position, MoveMode mode)
{
    // Out of the document: ignored, as QTextCursor does.
    if (isNull() || position < 0 || position >= store()->characterCount())
        return;
    if (position != place_->position)
        place_->charFormat = -1;
    place_->position = position;
    if (mode == MoveAnchor)
        place_->anchor = position;
}

// Each step as QTextCursor takes it: it fails when the caret stays where it
// is, but collapses a selection all the same unless it keeps the anchor, and
// a character step over a selection goes to its end (start). Any move, even
// one that fails, forgets a format set for typing.
bool TextCursor::movePosition(MoveOperation operation, MoveMode mode, int n)
{
    if (isNull())
        return false;
    place_->charFormat = -1;
    const TextStore &text = *store();
    if (operation == Start || operation == End)
        n = 1;
    for (int step = 0; step < n; ++step) {
        const int at = position();
        const int paragraph = text.paragraphAt(at);
        const bool collapsing = mode == MoveAnchor && hasSelection();
        int to = at;
        switch (operation) {
        case Start:
            to = 0;
            break;
        case End:
            to = text.characterCount() - 1;
            break;
        case StartOfBlock:
            to = text.paragraphStart(paragraph);
            break;
        case EndOfBlock:
            to = text.paragraphStart(paragraph) + text.paragraphLength(paragraph);
            break;
        case NextBlock:
            if (paragraph + 1 >= text.paragraphCount())
                return false;
            to = text.paragraphStart(paragraph + 1);
            break;
        case PreviousBlock:
            if (paragraph == 0)
                return false;
            to = text.paragraphStart(paragraph - 1);
            break;
        case NextCharacter:
            to = collapsing ? selectionEnd() : store()->clusterStep(at, true);
            break;
        case PreviousCharacter:
            to = collapsing ? selectionStart() : store()->clusterStep(at, false);
            break;
        }
        setPosition(to, mode);
        if (to == at)
            return false;
    }
    return true;
}

void TextCursor::clearSelection()
{
    if (isNull())
        return;
    place_->anchor = place_->position;
    place_->charFormat = -1;
}

void TextCursor::select(SelectionType selection)
{
    if (isNull())
        return;
    clearSelection();
    if (selection == Document) {
        setPosition(0);
        movePosition(End, KeepAnchor);
        return;
    }
    if (store()->paragraphLength(blockNumber()) == 0)
        return;
    movePosition(StartOfBlock);
    // The break before the paragraph goes with it.
    if (movePosition(PreviousBlock)) {
        movePosition(EndOfBlock);
        movePosition(NextBlock, KeepAnchor);
    }
    movePosition(EndOfBlock, KeepAnchor);
}

QString TextCursor::selectedText() const
{
    if (isNull())
        return {};
    QString text = store()->text(selectionStart(), selectionEnd());
    text.replace(u'\n', QChar::ParagraphSeparator);
    return text;
}

void insertFrom(TextStore &store, int position, const QTextDocument &from, int begin, int end)
{
    QString text(end - begin, Qt::Uninitialized);
    std::vector<TextStore::FormatRun> runs;
    std::vector<int> blockFormats;
    for (QTextBlock block = from.findBlock(begin); block.isValid() && block.position() <= end; block = block.next()) {
        blockFormats.push_back(store.blockFormatIndex(block.blockFormat()));
        if (block.position() > begin) { // the break before it
            text[block.position() - 1 - begin] = u'\n';
            runs.push_back({block.position() - 1 - begin, store.charFormatIndex(block.charFormat())});
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            const int from = std::max(piece.position(), begin);
            const int to = std::min(piece.position() + piece.length(), end);
            if (from >= to)
                continue;
            const QString chars = piece.text();
            std::copy(chars.begin() + (from - piece.position()), chars.begin() + (to - piece.position()),
                      text.begin() + (from - begin));
            runs.push_back({from - begin, store.charFormatIndex(piece.charFormat())});
        }
    }
    store.insertFormatted(position, text, runs, blockFormats);
}

// Formatted text goes through QTextDocument, which reads and writes it (for
// the clipboard, HTML and RTF) and whose rules for the paragraphs' formats
// the editor keeps: the paragraphs involved are copied into a document of
// their own and Qt does there what it would do in the editor's.
void TextCursor::copyParagraphs(int first, int last, QTextDocument &into) const
{
    const TextStore &text = *store();
    QTextCursor out(&into);
    for (int paragraph = first; paragraph <= last; ++paragraph) {
        const QTextBlockFormat blockFormat = text.blockFormat(text.blockFormatIndexOf(paragraph));
        const QTextCharFormat ownFormat = text.charFormat(text.blockCharFormatIndex(paragraph));
        if (paragraph == first) {
            out.setBlockFormat(blockFormat);
            out.setBlockCharFormat(ownFormat);
        } else {
            out.insertBlock(blockFormat, ownFormat);
        }
        const QString line = text.paragraphText(paragraph);
        const std::vector<TextStore::FormatRun> runs = text.paragraphRuns(paragraph);
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const int end = r + 1 < runs.size() ? runs[r + 1].start : int(line.size());
            out.insertText(line.mid(runs[r].start, end - runs[r].start), text.charFormat(runs[r].format));
        }
    }
}

QTextDocumentFragment TextCursor::selection() const
{
    if (isNull() || !hasSelection())
        return {};
    const TextStore &text = *store();
    const int first = text.paragraphAt(selectionStart());
    QTextDocument copy;
    copyParagraphs(first, text.paragraphAt(selectionEnd()), copy);
    QTextCursor selected(&copy);
    const int start = text.paragraphStart(first);
    selected.setPosition(selectionStart() - start);
    selected.setPosition(selectionEnd() - start, QTextCursor::KeepAnchor);
    return selected.selection();
}

void TextCursor::insertFragment(const QTextDocumentFragment &fragment)
{
    if (isNull() || fragment.isEmpty())
        return;
    TextStore &text = *store();
    text.beginEditBlock();
    removeSelection();
    // What Qt puts in the caret's paragraph, from the caret on, goes in here.
    const int at = position();
    const int paragraph = text.paragraphAt(at);
    const int start = text.paragraphStart(paragraph);
    QTextDocument copy;
    copyParagraphs(paragraph, paragraph, copy);
    QTextCursor into(&copy);
    into.setPosition(at - start);
    into.insertFragment(fragment);
    const int added = copy.characterCount() - 1 - text.paragraphLength(paragraph);
    insertFrom(text, at, copy, at - start, at - start + added);
    text.endEditBlock();
}

int TextCursor::blockNumber() const
{
    return isNull() ? 0 : store()->paragraphAt(position());
}

bool TextCursor::atBlockStart() const
{
    return !isNull() && position() == store()->paragraphStart(blockNumber());
}

bool TextCursor::atBlockEnd() const
{
    if (isNull())
        return false;
    const int paragraph = blockNumber();
    return position() == store()->paragraphStart(paragraph) + store()->paragraphLength(paragraph);
}

bool TextCursor::atEnd() const
{
    return !isNull() && position() == store()->characterCount() - 1;
}

void TextCursor::setKeepPositionOnInsert(bool keep)
{
    if (place_)
        place_->keepOnInsert = keep;
}

// ---- formats ----------------------------------------------------------------------

int TextCursor::formatIndexForTyping() const
{
    const TextStore &text = *store();
    if (place_->charFormat >= 0)
        return place_->charFormat;
    const int paragraph = blockNumber();
    const int at = position();
    if (at == text.paragraphStart(paragraph)) {
        return text.paragraphLength(paragraph) > 0 ? text.charFormatIndexAt(at) : text.blockCharFormatIndex(paragraph);
    }
    return text.charFormatIndexAt(at - 1);
}

QTextCharFormat TextCursor::charFormat() const
{
    return isNull() ? QTextCharFormat() : store()->charFormat(formatIndexForTyping());
}

void TextCursor::setCharFormat(const QTextCharFormat &format)
{
    if (isNull())
        return;
    if (hasSelection())
        store()->setCharFormat(selectionStart(), selectionEnd(), format);
    else
        place_->charFormat = store()->charFormatIndex(format);
}

void TextCursor::mergeCharFormat(const QTextCharFormat &format)
{
    if (isNull())
        return;
    if (hasSelection()) {
        store()->mergeCharFormat(selectionStart(), selectionEnd(), format);
        return;
    }
    QTextCharFormat merged = charFormat();
    merged.merge(format);
    place_->charFormat = store()->charFormatIndex(merged);
}

QTextBlockFormat TextCursor::blockFormat() const
{
    return isNull() ? QTextBlockFormat() : store()->blockFormat(store()->blockFormatIndexOf(blockNumber()));
}

void TextCursor::setBlockFormat(const QTextBlockFormat &format)
{
    if (!isNull())
        store()->setBlockFormat(store()->paragraphAt(selectionStart()), store()->paragraphAt(selectionEnd()), format);
}

void TextCursor::mergeBlockFormat(const QTextBlockFormat &format)
{
    if (!isNull())
        store()->mergeBlockFormat(store()->paragraphAt(selectionStart()), store()->paragraphAt(selectionEnd()),
                                  format);
}

QTextCharFormat TextCursor::blockCharFormat() const
{
    return isNull() ? QTextCharFormat() : store()->charFormat(store()->blockCharFormatIndex(blockNumber()));
}

void TextCursor::mergeBlockCharFormat(const QTextCharFormat &format)
{
    if (isNull())
        return;
    TextStore &text = *store();
    const int last = text.paragraphAt(selectionEnd());
    text.beginEditBlock();
    for (int paragraph = text.paragraphAt(selectionStart()); paragraph <= last; ++paragraph)
        text.mergeBlockCharFormat(paragraph, format);
    text.endEditBlock();
}

// ---- editing ----------------------------------------------------------------------

void TextCursor::insertText(const QString &text)
{
    insertText(text, charFormat());
}

void TextCursor::insertText(const QString &text, const QTextCharFormat &format)
{
    if (isNull())
        return;
    TextStore &store = *this->store();
    // A selection replaced goes in the same step as what replaces it; a
    // character typed alone may join the step before.
    const bool replacing = hasSelection();
    if (replacing)
        store.beginEditBlock();
    removeSelection();
    store.insert(position(), text, store.charFormatIndex(format));
    if (replacing)
        store.endEditBlock();
}

void TextCursor::insertBlock()
{
    insertBlock(blockFormat(), charFormat());
}

void TextCursor::insertBlock(const QTextBlockFormat &format)
{
    insertBlock(format, charFormat());
}

void TextCursor::insertBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
{
    if (isNull())
        return;
    TextStore &text = *store();
    text.beginEditBlock();
    removeSelection();
    const int paragraph = text.paragraphAt(position());
    text.insertFormatted(position(), u"\n", {{0, text.charFormatIndex(charFormat)}},
                         {text.blockFormatIndexOf(paragraph), text.blockFormatIndex(format)});
    text.endEditBlock();
}

void TextCursor::removeSelectedText()
{
    if (isNull() || !hasSelection())
        return;
    store()->beginEditBlock();
    removeSelection();
    store()->endEditBlock();
}

void TextCursor::removeSelection()
{
    if (!hasSelection())
        return;
    place_->charFormat = -1; // what a removal leaves is typed in its own format
    store()->remove(selectionStart(), selectionEnd(), position() < anchor());
}

void TextCursor::deleteChar()
{
    if (isNull())
        return;
    if (hasSelection()) {
        removeSelectedText();
        return;
    }
    const int next = store()->clusterStep(position(), true);
    if (next > position()) {
        place_->charFormat = -1;
        store()->remove(position(), next, true);
    }
}

void TextCursor::deletePreviousChar()
{
    if (isNull())
        return;
    if (hasSelection()) {
        removeSelectedText();
        return;
    }
    const int at = position();
    if (at == 0)
        return;
    const TextStore &text = *store();
    const bool pair = at >= 2 && text.characterAt(at - 1).isLowSurrogate() && text.characterAt(at - 2).isHighSurrogate();
    place_->charFormat = -1;
    store()->remove(at - (pair ? 2 : 1), at);
}

void TextCursor::beginEditBlock()
{
    if (!isNull())
        store()->beginEditBlock();
}

void TextCursor::joinPreviousEditBlock()
{
    if (!isNull())
        store()->joinPreviousEditBlock();
}

void TextCursor::endEditBlock()
{
    if (!isNull())
        store()->endEditBlock();
}

} // namespace kuvo
