#pragma once
// The editor control of every document window. The rest of the program
// touches it only through these operations; positions and sizes count in
// bytes of the Shift-JIS text with CR LF between lines, whatever encoding
// the file is saved in.

#include "text/text_cursor.h"
#include "view/text_view.h"
#include "platform/sjis.h"
#include "platform/text_encoding.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QTextCharFormat>
#include <array>
#include <memory>

class QPrinter;
class QTextDocument;

namespace kuvo {

class KuvoEdit;

// The editor's text as a list of lines, as the forms add and count them.
class LineList {
public:
    explicit LineList(KuvoEdit &edit) : edit_(edit) {}
    // Appends text as a new last line: on an empty text or one ending in a
    // line break, the text and a line break; otherwise a line break and the
    // text. The caret then stands right after the text.
    void Add(const QString &text);
    // Lines as a string list counts them: a final line break opens no line.
    int Count() const;

private:
    KuvoEdit &edit_;
};

// One input-method composition colour entry.
struct COMPCOLOR {
    QColor crText;
    QColor crBackground;
    unsigned dwEffects = 0;
};
// Bits of dwEffects.
constexpr unsigned CFE_BOLD = 0x1;
constexpr unsigned CFE_ITALIC = 0x2;
constexpr unsigned CFE_UNDERLINE = 0x4;
constexpr unsigned CFE_STRIKEOUT = 0x8;
using ImeColors = std::array<COMPCOLOR, 4>;

enum FindOption : unsigned { stMatchCase = 1, stWholeWord = 2 };

class KuvoEdit : public KuvoTextView {
    Q_OBJECT
public:
    explicit KuvoEdit(QWidget *owner = nullptr);
    ~KuvoEdit() override;

    // The text-edit calls the rest of the program uses, over the view.
    // Replaces the text with plain text in the caret's character format,
    // clears the undo history and the modified flag; the caret goes to the start.
    void setPlainText(const QString &text);
    // The text with '\n' between paragraphs.
    QString toPlainText() const { return plain(); }
    void clear() { setPlainText(QString()); }
    // Inserts at the caret, replacing the selection.
    void insertPlainText(const QString &text);
    // Adds text as a new last paragraph.
    void append(const QString &text);
    void moveCursor(TextCursor::MoveOperation operation, TextCursor::MoveMode mode = TextCursor::MoveAnchor);

    // The whole text: Shift-JIS bytes with CR LF between lines.
    QByteArray Text() const;
    // The text encoded for saving, in FileFormat, with every character its
    // encoding cannot hold listed (written as '?'), so the caller can ask
    // before writing. Each one's index is its character position in the
    // document.
    sjis::EncodeResult EncodeText() const;
    // The encoding and line ends saving writes: Shift-JIS with CR LF until
    // a file says otherwise or Save As chooses otherwise.
    TextFormat FileFormat() const { return fileFormat_; }
    void SetFileFormat(const TextFormat &format) { fileFormat_ = format; }
    // A file's text as read (files/document_file.h), a '\n' for each line
    // break, in place of the whole text, in no character format of its own;
    // FileFormat becomes format. A long text shows its first part at once
    // and takes the rest in in the background. Clears the undo history and
    // the modified flag; the caret goes to the start.
    void setLoadedText(QString text, const TextFormat &format);
    // An RTF file's document, read with its formatting, in place of the
    // whole text; it is saved as Shift-JIS with CR LF. Clears the undo
    // history and the modified flag; the caret goes to the start.
    void setLoadedDocument(const QTextDocument &formatted);
    // The same text as characters, lines ended by "\r\n".
    QString UnicodeText() const;
    // Length of Text() in bytes, without building it.
    int TextLength() const;

    int SelStart() const;
    // Collapses the selection to the position.
    void SetSelStart(int bytePosition);
    int SelLength() const;
    // Extends the selection forwards from its start and scrolls it into view.
    void SetSelLength(int byteLength);
    // X: bytes from the start of the display line holding the selection's end
    // to the selection's end; Y: that display line's number from 0 (wrapped
    // lines count).
    QPoint CaretPos() const;
    // Whether CaretPos answers at once: false while the idle pass has many
    // paragraphs before the selection's end still to count (after a jump to
    // the end of a big file just opened), which CaretPos would count first.
    bool CaretPosReady() const;
    // Position of the first occurrence within [start, start + length), or -1.
    // Options: FindOption bits.
    int FindText(const QString &text, int start, int length, unsigned options) const;

    // The default character format: setting it gives every character that font.
    QFont Font() const;
    void SetFont(const QFont &font);
    // The colour of the text (the whole text and what is typed next).
    QColor FontColor() const;
    void SetFontColor(const QColor &color);

    // Of the caret's paragraph; setting it changes every paragraph the
    // selection touches.
    Qt::Alignment ParagraphAlignment() const;
    void SetParagraphAlignment(Qt::Alignment alignment);

    // Plain-text mode: pasted and dropped text comes in without formats, and
    // a file is opened as text even when it is RTF.
    bool PlainText() const { return plainText_; }
    void SetPlainTextMode(bool plain) { plainText_ = plain; }
    bool Modified() const;
    void SetModified(bool modified);

    LineList *Lines() { return &lines_; }

    // The writing-direction option (its layout comes with the editor's own view).
    bool Vertical() const { return vertical_; }
    void SetVertical(bool vertical);

    // The four composition colours, in the input method's attribute order:
    // 0 input not yet converted, 1 target clause converted, 2 converted,
    // 3 target clause not converted. Applied to the composition text as the
    // input method sends it.
    ImeColors GetImeColor() const { return imeColors_; }
    void SetImeColor(const ImeColors &colors) { imeColors_ = colors; }

    // Prints the whole text with its formatting as one job on printer, page
    // after page over the printable area; at least one page. Throws KuvoError
    // when the job cannot be started or fails; an open job is ended first.
    void Print(const QString &title, QPrinter &printer);

    // The text read as a decimal integer, 0 when it is not one.
    int GetIntValue() const;
    // Throws ERangeError outside 0..999999 (unless equal to the current value).
    void SetIntValue(int value);

signals:
    void Change();
    // Emitted before the control handles the key (also for auto-repeats);
    // KeyUp only when the key really goes up.
    void KeyDown(QKeyEvent *event);
    void KeyUp(QKeyEvent *event);

protected:
    // In plain-text mode pasted and dropped text comes in plain.
    bool acceptsFormats() const override { return !plainText_; }
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    friend class LineList;
    // The document's text with '\n' between lines, one character per cursor
    // position; kept until the document changes.
    const QString &plain() const;
    // Merges format into every character and into what is typed next, as one
    // undo step (none on a document with nothing to undo; with joinPrevious,
    // the history's last step grown), keeping Modified.
    void applyToWholeText(const QTextCharFormat &format, bool joinPrevious = false);
    // Replaces the whole text with plain text in the base format.
    void replaceWithPlainText(const QString &text);
    int bytePosition(int charPosition) const;
    // The cursor position at a byte offset: inside a double-byte character or
    // a CR LF, the position before it.
    int charPosition(qint64 bytePosition) const;

    LineList lines_;
    bool plainText_ = false;
    TextFormat fileFormat_;
    bool vertical_ = false;
    ImeColors imeColors_;
    QColor fontColor_; // invalid until set: the palette's text colour
    mutable QString plain_;
    mutable bool plainValid_ = false;
};

} // namespace kuvo
