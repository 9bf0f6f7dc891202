#include "view/kuvo_edit.h"

#include "text/text_cursor.h"
#include "text/text_document.h"
#include "text/sjis_offsets.h"
#include "layout/paragraph_layouts.h"
#include "platform/errors.h"
#include "platform/str_to_int.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QAbstractUndoItem>
#include <QTextDocument>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QPrinter>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <functional>

namespace kuvo {

namespace {

int clampToInt(qsizetype value)
{
    return int(std::clamp<qsizetype>(value, INT_MIN, INT_MAX));
}

// Whether some character format the document has ever held sets one of
// the properties: text in it does not follow the document's defaults (the
// default font, the view's text colour). Formats are kept until the
// document is cleared, so this may say yes for one no longer used, never no
// wrongly.
bool someFormatSets(const TextDocument &doc, bool (*isProperty)(int))
{
    const QList<QTextFormat> formats = doc.allFormats();
    return std::any_of(formats.begin(), formats.end(), [isProperty](const QTextFormat &format) {
        if (!format.isCharFormat())
            return false;
        const QMap<int, QVariant> properties = format.properties();
        return std::any_of(properties.keyBegin(), properties.keyEnd(), isProperty);
    });
}

bool isFontProperty(int property)
{
    return (property >= QTextFormat::FirstFontProperty && property <= QTextFormat::LastFontProperty)
        || property == QTextFormat::TextUnderlineStyle || property == QTextFormat::OldFontLetterSpacingType
        || property == QTextFormat::OldFontStretch;
}

bool isColourProperty(int property)
{
    return property == QTextFormat::ForegroundBrush;
}

// A change of what text without formats of its own follows (the default
// font, the text colour), as one undo step: it reaches all of that text at
// once, however long the document.
class DefaultsChange : public QAbstractUndoItem {
public:
    DefaultsChange(std::function<void()> undo, std::function<void()> redo)
        : undo_(std::move(undo)), redo_(std::move(redo))
    {
    }
    void undo() override { undo_(); }
    void redo() override { redo_(); }

private:
    std::function<void()> undo_, redo_;
};

// Adds a step of its own to the document's history, Modified kept.
void appendStep(TextDocument *doc, QAbstractUndoItem *step)
{
    const bool modified = doc->isModified();
    TextCursor block(doc);
    block.beginEditBlock();
    doc->appendUndoItem(step);
    block.endEditBlock();
    doc->setModified(modified);
}

// What the platform's rich-edit control starts with: unconverted and converted
// text drawn like normal text but underlined, the target clause reversed.
ImeColors defaultImeColors()
{
    ImeColors colors;
    colors[0] = {QColor(Qt::black), QColor(Qt::white), CFE_UNDERLINE};
    colors[1] = {QColor(Qt::white), QColor(0, 0, 128), 0};
    colors[2] = {QColor(Qt::black), QColor(Qt::white), CFE_UNDERLINE};
    colors[3] = {QColor(Qt::black), QColor(192, 192, 192), CFE_UNDERLINE};
    return colors;
}

// Which composition colour entry a stretch of the composition text takes.
//
// Input methods on Linux describe the composition only by how to draw it:
// ibus and fcitx underline the text and mark the clause being converted (the
// target clause) with a background and/or text colour (reverse video or the
// palette's highlight); XIM's reverse feedback arrives the same way. So:
// - a stretch with a background or text colour is the target clause;
// - while no stretch is marked so, nothing has been converted yet: entry 0;
// - once a target clause exists the input method is converting: the target
//   clause takes entry 1 and every other stretch entry 2.
// None of them tells an unconverted target clause from a converted one, so
// entry 3 is kept and reported but never chosen here.
bool isTargetClause(const QTextCharFormat &format)
{
    return format.hasProperty(QTextFormat::BackgroundBrush) || format.hasProperty(QTextFormat::ForegroundBrush);
}

QTextCharFormat compositionFormat(QTextCharFormat format, const COMPCOLOR &entry)
{
    if (entry.crText.isValid())
        format.setForeground(entry.crText);
    if (entry.crBackground.isValid())
        format.setBackground(entry.crBackground);
    if (entry.dwEffects & CFE_BOLD)
        format.setFontWeight(QFont::Bold);
    if (entry.dwEffects & CFE_ITALIC)
        format.setFontItalic(true);
    if ((entry.dwEffects & CFE_UNDERLINE) && format.underlineStyle() == QTextCharFormat::NoUnderline)
        format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    if (entry.dwEffects & CFE_STRIKEOUT)
        format.setFontStrikeOut(true);
    return format;
}

// The input method's attributes with its text formats replaced by one format
// per stretch of equally drawn text, coloured from colors. The other
// attributes (cursor, selection, language) pass unchanged.
QList<QInputMethodEvent::Attribute> recolourComposition(const QString &preedit,
                                                        const QList<QInputMethodEvent::Attribute> &attributes,
                                                        const ImeColors &colors)
{
    const qsizetype n = preedit.size();
    QList<QTextCharFormat> perChar(n);
    QList<QInputMethodEvent::Attribute> result;
    for (const QInputMethodEvent::Attribute &a : attributes) {
        if (a.type != QInputMethodEvent::TextFormat) {
            result.append(a);
            continue;
        }
        const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
        const qsizetype from = std::max<qsizetype>(a.start, 0);
        const qsizetype to = std::min<qsizetype>(qsizetype(a.start) + a.length, n);
        for (qsizetype i = from; i < to; ++i)
            perChar[i].merge(format);
    }

    const bool converting = std::any_of(perChar.cbegin(), perChar.cend(), isTargetClause);
    for (qsizetype i = 0; i < n;) {
        qsizetype j = i + 1;
        while (j < n && perChar[j] == perChar[i])
            ++j;
        const int entry = isTargetClause(perChar[i]) ? 1 : converting ? 2 : 0;
        result.append(QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, int(i), int(j - i),
                                                   compositionFormat(perChar[i], colors[entry])));
        i = j;
    }
    return result;
}

} // namespace

// ---- a file's text -----------------------------------------------------------

namespace {

// A text longer than this shows its first part at once and takes the rest in
// in the background (the first part ends at the first line break after
// kFirstPart characters). How much is shown at once is the view's choice;
// the file is read whole.
constexpr qsizetype kAllAtOnce = 1024 * 1024;
constexpr qsizetype kFirstPart = 64 * 1024;

} // namespace

void KuvoEdit::setLoadedText(QString text, const TextFormat &format)
{
    moveCursor(TextCursor::Start);
    // Saved as it was read; the counters still measure Shift-JIS with CR LF.
    fileFormat_ = format;
    // The first part ends after a line break, so that the rest begins a
    // paragraph of its own.
    qsizetype cut = text.size() > kAllAtOnce ? text.indexOf(u'\n', kFirstPart) : -1;
    if (cut >= 0)
        ++cut;
    replaceWithPlainText(cut < 0 ? text : text.first(cut));
    TextDocument *doc = document();
    doc->clearUndoRedoStacks();
    doc->setModified(false);
    // The first screens are there to be shown; the rest follows while the
    // program runs on, and before anything reads or changes the text.
    if (cut >= 0)
        appendInBackground(std::move(text), cut, QTextCharFormat());
}

void KuvoEdit::setLoadedDocument(const QTextDocument &formatted)
{
    moveCursor(TextCursor::Start);
    fileFormat_ = TextFormat();
    TextDocument *doc = document();
    doc->setDocument(formatted);
    setTextCursor(TextCursor(doc));
    doc->clearUndoRedoStacks();
    doc->setModified(false);
}

// ---- lines ---------------------------------------------------------------

void LineList::Add(const QString &text)
{
    // An empty last paragraph: the document is empty or ends with a line break.
    const bool endsWithBreak = edit_.document()->lastBlock().text().isEmpty();
    TextCursor cursor(edit_.document());
    cursor.movePosition(TextCursor::End);
    cursor.beginEditBlock();
    if (endsWithBreak) {
        cursor.insertText(text);
        const int afterText = cursor.position();
        cursor.insertBlock();
        cursor.setPosition(afterText);
    } else {
        cursor.insertBlock();
        cursor.insertText(text);
    }
    cursor.endEditBlock();
    edit_.setTextCursor(cursor);
}

int LineList::Count() const
{
    return textLineCount(edit_.plain());
}

// ---- the control -----------------------------------------------------------

KuvoEdit::KuvoEdit(QWidget *owner)
    : KuvoTextView(owner), lines_(*this), imeColors_(defaultImeColors())
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The face the control inherits from its window (no font change event
    // comes for a font inherited at construction).
    document()->setDefaultFont(font());
    connect(document(), &TextDocument::contentsChange, this, [this] { plainValid_ = false; });
    // The view's counts are brought up to date right after contentsChange,
    // before textChanged: a Change handler measures the new text.
    // Background work (a big file going in, a font reaching every
    // paragraph) is one change, when it is done.
    connect(this, &KuvoTextView::textChanged, this, [this] {
        if (!hasBackgroundWork())
            emit Change();
    });
    connect(this, &KuvoTextView::backgroundWorkFinished, this, &KuvoEdit::Change);
}

KuvoEdit::~KuvoEdit() = default;

const QString &KuvoEdit::plain() const
{
    // The length check also catches a document swapped in by setDocument.
    if (!plainValid_ || plain_.size() != document()->characterCount() - 1) {
        plain_ = document()->toPlainText();
        plainValid_ = true;
    }
    return plain_;
}

// ---- the text-edit calls ---------------------------------------------------------

void KuvoEdit::setPlainText(const QString &text)
{
    TextDocument *doc = document();
    // Like a text edit: the new text takes the caret's character format,
    // which stays the format of what is typed next.
    const QTextCharFormat format = textCursor().charFormat();
    const bool undoEnabled = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    TextCursor all(doc);
    all.beginEditBlock();
    doc->clear();
    // Inserted in its format at once: formatting it afterwards would walk
    // the whole text a second time.
    all.insertText(text, format);
    // The caret goes to the start before the change is announced: the
    // change handlers ask for its line, which at the end of a big text would
    // mean laying the whole text out first.
    TextCursor start(doc);
    start.setCharFormat(format);
    setTextCursor(start);
    all.endEditBlock();
    doc->setUndoRedoEnabled(undoEnabled);
    doc->setModified(false);
}

void KuvoEdit::insertPlainText(const QString &text)
{
    TextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
}

void KuvoEdit::append(const QString &text)
{
    TextDocument *doc = document();
    const TextCursor caret = textCursor();
    TextCursor end(doc);
    end.beginEditBlock();
    end.movePosition(TextCursor::End);
    if (!doc->isEmpty())
        end.insertBlock(caret.blockFormat(), caret.charFormat());
    else
        end.setCharFormat(caret.charFormat());
    end.insertText(text);
    end.endEditBlock();
}

void KuvoEdit::moveCursor(TextCursor::MoveOperation operation, TextCursor::MoveMode mode)
{
    TextCursor cursor = textCursor();
    cursor.movePosition(operation, mode);
    setTextCursor(cursor);
}

// ---- positions in bytes ---------------------------------------------------------

namespace {
// A paragraph's text as the text model measures it: a line separator inside
// it (Shift+Enter) is a line break too.
QString modelText(const TextBlock &block)
{
    QString text = block.text();
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}
} // namespace

int KuvoEdit::bytePosition(int charPosition) const
{
    const TextBlock block = document()->findBlock(charPosition);
    if (!block.isValid())
        return TextLength();
    const std::int64_t before = blockIndex().prefix(block.blockNumber()).bytes;
    const QString text = modelText(block);
    return clampToInt(before + textByteOffset(text, charPosition - block.position()));
}

int KuvoEdit::charPosition(qint64 bytePosition) const
{
    if (bytePosition <= 0)
        return 0;
    std::int64_t before = 0;
    const int number = blockIndex().findByBytes(bytePosition, &before);
    const TextBlock block = document()->findBlockByNumber(number);
    if (!block.isValid())
        return document()->characterCount() - 1;
    const QString text = modelText(block);
    return block.position() + int(textCharIndex(text, bytePosition - before));
}

QByteArray KuvoEdit::Text() const
{
    return encodeText(plain()).bytes;
}

sjis::EncodeResult KuvoEdit::EncodeText() const
{
    return encodeText(plain(), fileFormat_);
}

QString KuvoEdit::UnicodeText() const
{
    return textWithCrLf(plain());
}

int KuvoEdit::TextLength() const
{
    return clampToInt(blockIndex().total().bytes - 2);
}

int KuvoEdit::SelStart() const
{
    return bytePosition(textCursor().selectionStart());
}

void KuvoEdit::SetSelStart(int bytePosition)
{
    TextCursor cursor = textCursor();
    cursor.setPosition(charPosition(bytePosition));
    setTextCursor(cursor);
}

int KuvoEdit::SelLength() const
{
    const TextCursor cursor = textCursor();
    return bytePosition(cursor.selectionEnd()) - bytePosition(cursor.selectionStart());
}

void KuvoEdit::SetSelLength(int byteLength)
{
    TextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = charPosition(qint64(bytePosition(start)) + byteLength);
    cursor.setPosition(start);
    cursor.setPosition(end, TextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QPoint KuvoEdit::CaretPos() const
{
    const TextCursor cursor = textCursor();
    const int position = cursor.selectionEnd();
    const TextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return {};
    // The line number must be exact: paragraphs before the caret that the
    // idle pass has not counted yet (after a load, a resize or a new font)
    // are counted now; those after it may wait.
    if (!isLayoutComplete())
        const_cast<KuvoEdit *>(this)->completeLayoutUpTo(block.blockNumber());
    // The caret itself may stand at the end of a wrapped line, shown there.
    const int y = position == cursor.position() ? caretLine() : displayLineOf(position);
    // The bytes from the start of that line, read from the line alone: a
    // paragraph may hold millions of characters.
    QString line = block.document()->store().text(std::max(lineStartPosition(y), block.position()), position);
    line.replace(QChar::LineSeparator, u'\n');
    return {clampToInt(textByteLength(line)), y};
}

bool KuvoEdit::CaretPosReady() const
{
    const int block = document()->findBlock(textCursor().selectionEnd()).blockNumber();
    return isLayoutCompleteUpTo(block - kIdleChunk);
}

int KuvoEdit::FindText(const QString &text, int start, int length, unsigned options) const
{
    if (text.isEmpty() || length <= 0)
        return -1;
    start = std::max(start, 0);
    // The range's ends are found through the paragraph index; only the hit is
    // measured, never the whole text.
    int from = charPosition(start);
    if (bytePosition(from) < start)
        ++from; // the range starts inside a character: the next one is the first
    const qint64 endByte = qint64(start) + length;
    const TextDocument *doc = document();
    const int size = doc->characterCount() - 1;
    const int to = endByte >= TextLength() ? size : charPosition(endByte);
    // The document is read a piece at a time, in place where it can be:
    // copying the whole text first would take longer than the search. The
    // plain text has '\n' for a line separator and ' ' for a no-break
    // space; a text without either (nor what they stand for) finds the same
    // in the characters as they are.
    const bool asStored = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u' ' || c == QChar::LineSeparator || c == QChar::Nbsp;
    });
    const auto read = [doc, asStored](qsizetype a, qsizetype b, QString &scratch) -> QStringView {
        if (asStored)
            return doc->store().textView(int(a), int(b), scratch);
        doc->plainText(int(a), int(b), scratch);
        return scratch;
    };
    const qsizetype hit = findInPieces(read, size, text, from, to, options & stMatchCase, options & stWholeWord);
    return hit < 0 ? -1 : bytePosition(int(hit));
}

QFont KuvoEdit::Font() const
{
    return documentSoFar()->defaultFont();
}

void KuvoEdit::applyToWholeText(const QTextCharFormat &format, bool joinPrevious)
{
    TextDocument *doc = document();
    const bool nothingToUndo = doc->availableUndoSteps() == 0 && doc->availableRedoSteps() == 0;
    // With a selection the merge covers it; without one this is the format
    // of what is typed next.
    if (!textCursor().hasSelection())
        mergeCurrentCharFormat(format);
    // The shown paragraphs at once, the others in the background: one undo
    // step (none on a document with nothing to undo), Modified kept.
    mergeFormatInBackground(format, !nothingToUndo, joinPrevious);
}

void KuvoEdit::SetFont(const QFont &font)
{
    TextDocument *doc = document();
    const QFont before = doc->defaultFont();
    const bool undoable = doc->availableUndoSteps() > 0 || doc->availableRedoSteps() > 0;
    const bool merged = someFormatSets(*doc, isFontProperty);
    {
        // A merge that follows is the one change.
        const QSignalBlocker oneChange(merged ? this : nullptr);
        // The widget's own font too, so that a font set on the window later
        // does not reach the document through the view's font propagation.
        setFont(font);
        doc->setDefaultFont(font);
        // The text without a font of its own follows at once; the new
        // default is an undo step (a merge joins it).
        if (undoable && before != font)
            appendStep(doc, new DefaultsChange([doc, before] { doc->setDefaultFont(before); },
                                               [doc, font] { doc->setDefaultFont(font); }));
    }
    if (!merged)
        return;
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    applyToWholeText(format, undoable && before != font);
}

QColor KuvoEdit::FontColor() const
{
    return fontColor_.isValid() ? fontColor_ : palette().color(QPalette::Text);
}

void KuvoEdit::SetFontColor(const QColor &color)
{
    TextDocument *doc = document();
    const QColor before = fontColor_;
    const bool undoable = doc->availableUndoSteps() > 0 || doc->availableRedoSteps() > 0;
    // The text without a colour of its own is drawn in the view's.
    auto colour = [edit = QPointer<KuvoEdit>(this)](const QColor &c) {
        if (edit) {
            edit->fontColor_ = c;
            edit->setTextColor(c);
        }
    };
    colour(color);
    if (undoable && before != color)
        appendStep(doc, new DefaultsChange([colour, before] { colour(before); }, [colour, color] { colour(color); }));
    if (!someFormatSets(*doc, isColourProperty))
        return;
    QTextCharFormat format;
    format.setForeground(color);
    applyToWholeText(format, undoable && before != color);
}

Qt::Alignment KuvoEdit::ParagraphAlignment() const
{
    return textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
}

void KuvoEdit::SetParagraphAlignment(Qt::Alignment alignment)
{
    QTextBlockFormat format;
    format.setAlignment(alignment);
    textCursor().mergeBlockFormat(format);
}

bool KuvoEdit::Modified() const
{
    // Text still going in leaves the flag as it is.
    return documentSoFar()->isModified();
}

void KuvoEdit::SetModified(bool modified)
{
    documentSoFar()->setModified(modified);
}

void KuvoEdit::Print(const QString &title, QPrinter &printer)
{
    printer.setDocName(title);
    printer.setFullPage(false);
    QPainter painter;
    if (!painter.begin(&printer))
        throw KuvoError(QStringLiteral("プリンタに印刷できません"));
    // The view's own layout, at the printer's resolution and page width.
    if (print(painter, printer) == 0) {
        painter.end();
        throw KuvoError(QStringLiteral("印刷中にエラーが発生しました"));
    }
    painter.end();
    if (printer.printerState() == QPrinter::Error)
        throw KuvoError(QStringLiteral("印刷中にエラーが発生しました"));
}

void KuvoEdit::SetVertical(bool vertical)
{
    vertical_ = vertical;
    setVertical(vertical);
}

void KuvoEdit::replaceWithPlainText(const QString &text)
{
    // setPlainText gives the new text the caret's character format; make that
    // none (the document's font, the view's colour), not whatever formatted
    // run the caret stood in.
    moveCursor(TextCursor::Start);
    setCurrentCharFormat(QTextCharFormat());
    setPlainText(text);
}

int KuvoEdit::GetIntValue() const
{
    int value = 0;
    return TryDecimalToInt(plain(), value) ? value : 0;
}

void KuvoEdit::SetIntValue(int value)
{
    if (value == GetIntValue())
        return;
    if (value < 0 || value > 999999)
        throw ERangeError(QStringLiteral("UIntValueプロパティに範囲外の値が代入された"));
    QFont font = Font();
    font.setBold(true);
    SetFont(font);
    replaceWithPlainText(QString::number(value));
}

void KuvoEdit::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(event);
    // The view flips overwrite mode on Insert (not on auto-repeat).
    KuvoTextView::keyPressEvent(event);
}

void KuvoEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat())
        emit KeyUp(event);
    KuvoTextView::keyReleaseEvent(event);
}

void KuvoEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (event->preeditString().isEmpty()) {
        KuvoTextView::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent recoloured(event->preeditString(),
                                 recolourComposition(event->preeditString(), event->attributes(), imeColors_));
    recoloured.setCommitString(event->commitString(), event->replacementStart(), event->replacementLength());
    KuvoTextView::inputMethodEvent(&recoloured);
    event->setAccepted(recoloured.isAccepted());
}

} // namespace kuvo
