/*
 * Wraps a TextStore in the interface of QTextDocument. TextBlock and its iterator hold no text:
 * they look paragraphs up in the store by number at each call, and the iterator cuts one paragraph
 * into fragments by its format runs. Edits come back through the listeners set in the constructor:
 * each change is signalled and passed to the layout hook at once, while settle() sends
 * contentsChanged and the state signals when the store comes to rest. Character formats pass
 * through a private QTextDocument, so that their fonts resolve against the default font.
 */
#include "text/text_document.h"

#include <QTextBlock>
#include <QTextCursor>

#include <memory>
#include <utility>

namespace kuvo {

// ---- TextBlock ----------------------------------------------------------------------

TextBlock::TextBlock(const TextDocument *document, int number) : document_(document), number_(number) {}

// Uses document_ unchecked, so callers test isValid() first.
const TextStore &TextBlock::store() const
{
    return document_->store();
}

// Tested afresh at each call, since the paragraph count changes with edits. The null test must
// come first. next() of the last paragraph and previous() of the first fail here, which is how a
// walk over the blocks ends.
bool TextBlock::isValid() const
{
    return document_ && number_ >= 0 && number_ < document_->blockCount();
}

int TextBlock::position() const
{
    return isValid() ? store().paragraphStart(number_) : 0;
}

int TextBlock::length() const
{
    // The break counts too, so a paragraph "hello" has length 6 and an empty one 1.
    return isValid() ? store().paragraphLength(number_) + 1 : 0;
}

bool TextBlock::contains(int position) const
{
    const int start = this->position();
    return isValid() && position >= start && position < start + length();
}

QString TextBlock::text() const
{
    return isValid() ? store().paragraphText(number_) : QString();
}

QTextBlockFormat TextBlock::blockFormat() const
{
    return isValid() ? store().blockFormat(store().blockFormatIndexOf(number_)) : QTextBlockFormat();
}

int TextBlock::charFormatIndex() const
{
    return isValid() ? store().blockCharFormatIndex(number_) : -1;
}

QTextCharFormat TextBlock::charFormat() const
{
    return isValid() ? store().charFormat(charFormatIndex()) : QTextCharFormat();
}

Qt::LayoutDirection TextBlock::textDirection() const
{
    // The paragraph's own direction wins, then the document's, then the one its text suggests. An
    // invalid block falls through to left to right.
    const Qt::LayoutDirection direction = blockFormat().layoutDirection();
    if (direction != Qt::LayoutDirectionAuto)
        return direction;
    const Qt::LayoutDirection byDocument = document_ ? document_->defaultTextOption().textDirection()
                                                     : Qt::LayoutDirectionAuto;
    if (byDocument != Qt::LayoutDirectionAuto)
        return byDocument;
    return text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

TextBlock::iterator TextBlock::begin() const
{
    if (!isValid())
        return {};
    // The length goes in without the break, so the last fragment ends with the paragraph's text.
    return {&store(), position(), store().paragraphRuns(number_), length() - 1};
}

TextFragment TextBlock::iterator::fragment() const
{
    if (atEnd())
        return {};
    const int from = runs_[index_].start;
    // A run ends where the next starts, the last one at the paragraph's end. With runs at 0 and 3
    // in 5 characters starting at 10, the fragments are 10 with length 3 and 13 with length 2.
    const int to = index_ + 1 < runs_.size() ? runs_[index_ + 1].start : length_;
    return {store_, start_ + from, to - from, runs_[index_].format};
}

// ---- TextDocument -------------------------------------------------------------------

TextDocument::TextDocument(QObject *parent) : QObject(parent)
{
    // If 5 characters at 10 change format only, contentsChange gives (10, 5, 5) and the hook gets
    // (10, 0, 5).
    store_.setChangeListener([this](int position, int removed, int added, bool formatsOnly) {
        changed_ = true;
        emit contentsChange(position, removed, added);
        // The layout hears a change of formats as QTextDocument tells its
        // layout of a new default font: nothing removed, so that it keeps
        // what it counted of the text.
        if (layoutHook_)
            layoutHook_(position, formatsOnly ? 0 : removed, added);
    });
    store_.setRestListener([this] { settle(); });
    // The starting state counts as told, so the first settle() signals only what differs from it.
    told_ = state();
    // As QTextDocument starts: tabs every 80 pixels, lines broken at words
    // or anywhere.
    textOption_.setTabStopDistance(80);
    textOption_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Without a history, the insertions and deletions kept() makes here leave no undo steps
    // behind.
    formatHome_.setUndoRedoEnabled(false);
    formatHome_.setDefaultFont(defaultFont_);
    store_.setFormatKeeper([this](const QTextCharFormat &format) { return kept(format); });
}

// Typing a character in the format enters it into formatHome_'s collection, where it stays after
// the character is deleted. The equal entry found there is returned, or the format as given if
// none matches.
QTextCharFormat TextDocument::kept(const QTextCharFormat &format)
{
    QTextCursor at(&formatHome_);
    at.insertText(QStringLiteral("x"), format);
    at.deletePreviousChar();
    const QList<QTextFormat> known = formatHome_.allFormats();
    for (const QTextFormat &candidate : known) {
        if (candidate.isCharFormat() && candidate == format)
            return candidate.toCharFormat();
    }
    return format;
}

TextDocument::State TextDocument::state() const
{
    return {store_.isModified(), store_.isUndoAvailable(), store_.isRedoAvailable()};
}

void TextDocument::settle()
{
    if (changed_) {
        // Cleared before the signal, so that an edit made by a receiver marks a new change instead
        // of being lost.
        changed_ = false;
        emit contentsChanged();
    }
    const State now = state();
    // told_ is updated before the signals go out, so a settle() run from a receiver compares with
    // the newest state and does not repeat these.
    const State before = std::exchange(told_, now);
    if (now.modified != before.modified)
        emit modificationChanged(now.modified);
    if (now.undo != before.undo)
        emit undoAvailable(now.undo);
    if (now.redo != before.redo)
        emit redoAvailable(now.redo);
}

namespace {
// Replaces one character by one, so positions in the plain text match those in the store.
void asPlainText(QString &text)
{
    for (QChar &c : text) {
        if (c == QChar::LineSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
}
} // namespace

QString TextDocument::toPlainText() const
{
    QString text = store_.wholeText();
    asPlainText(text);
    return text;
}

void TextDocument::plainText(int from, int to, QString &text) const
{
    store_.text(from, to, text);
    asPlainText(text);
}

QString TextDocument::toRawText() const
{
    QString text = store_.wholeText();
    // Only the breaks are '\n' in the store's text; line separators and no-break spaces stay as
    // they are.
    text.replace(u'\n', QChar::ParagraphSeparator);
    return text;
}

void TextDocument::setPlainText(const QString &text)
{
    store_.beginEditBlock();
    store_.reset();
    store_.appendUnrecorded(text, 0);
    store_.setModified(true);
    store_.endEditBlock();
}

void TextDocument::setDocument(const QTextDocument &from)
{
    store_.beginEditBlock();
    store_.reset();
    // The count includes the final break, which is left out because the reset store already has
    // its one paragraph.
    insertFrom(store_, 0, from, 0, from.characterCount() - 1);
    // (An empty text puts nothing in: its paragraph's formats are set here.)
    store_.setBlockFormat(0, 0, from.begin().blockFormat());
    store_.mergeBlockCharFormat(0, from.begin().charFormat());
    // Comes after the insertion and the formats, so that none of them can be undone.
    store_.clearHistory();
    store_.setModified(true);
    store_.endEditBlock();
}

void TextDocument::clear()
{
    setPlainText(QString());
    // Must follow setPlainText(), which leaves the document modified.
    store_.setModified(false);
}

TextBlock TextDocument::findBlock(int position) const
{
    // The final break counts as a position, so 0 is found even in an empty document.
    if (position < 0 || position >= characterCount())
        return {};
    return {this, store_.paragraphAt(position)};
}

void TextDocument::undo(TextCursor *cursor)
{
    const int caret = store_.undo();
    // A negative caret means there is no place to go, and the cursor keeps its position and
    // selection. Otherwise the selection is dropped.
    if (cursor && caret >= 0)
        cursor->setPosition(caret);
}

void TextDocument::redo(TextCursor *cursor)
{
    const int caret = store_.redo();
    if (cursor && caret >= 0)
        cursor->setPosition(caret);
}

void TextDocument::setUndoRedoEnabled(bool enable)
{
    store_.setHistory(enable);
}

void TextDocument::clearUndoRedoStacks()
{
    store_.clearHistory();
}

void TextDocument::setModified(bool modified)
{
    store_.setModified(modified);
}

// A step of the caller's changes what the text shows: it counts as a change
// of the contents, made, undone and redone.
void TextDocument::appendUndoItem(QAbstractUndoItem *item)
{
    // Both functions below share the item, so it lives until the last of them is gone.
    std::shared_ptr<QAbstractUndoItem> owned(item);
    changed_ = true;
    store_.recordCustom(
        [this, owned] {
            owned->undo();
            changed_ = true;
        },
        [this, owned] {
            owned->redo();
            changed_ = true;
        });
}

// Character formats come first, so their places in the list are their store indexes; block format
// i is at charFormatCount() + i.
QList<QTextFormat> TextDocument::allFormats() const
{
    QList<QTextFormat> formats;
    for (int i = 0; i < store_.charFormatCount(); ++i)
        formats.append(store_.charFormat(i));
    for (int i = 0; i < store_.blockFormatCount(); ++i)
        formats.append(store_.blockFormat(i));
    return formats;
}

void TextDocument::endEditBlock()
{
    store_.endEditBlock();
}

// What changes how all the text is shown goes to the layout as QTextDocument
// tells its own: as the whole text added, nothing removed.
void TextDocument::setDefaultFont(const QFont &font)
{
    defaultFont_ = font;
    // Must come before the formats are kept again, so that the copies kept() hands out resolve
    // against the new font.
    formatHome_.setDefaultFont(font);
    store_.keepFormatsAgain();
    if (layoutHook_)
        layoutHook_(0, 0, characterCount());
}

void TextDocument::setDefaultTextOption(const QTextOption &option)
{
    textOption_ = option;
    if (layoutHook_)
        layoutHook_(0, 0, characterCount());
}

void TextDocument::setDocumentMargin(qreal margin)
{
    margin_ = margin;
    if (layoutHook_)
        layoutHook_(0, 0, characterCount());
}

} // namespace kuvo
