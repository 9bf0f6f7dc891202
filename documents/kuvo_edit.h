#pragma once
// The editor control of every document window. The rest of the program
// touches it only through these operations; positions and sizes count in
// bytes of the Shift-JIS text with CR LF between lines.

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QTextEdit>
#include <array>
#include <memory>

class QPrinter;

namespace kuvo {

class KuvoEdit;

// The editor's text as a list of lines (the class library's TStrings view).
class KuvoEditLines {
public:
    explicit KuvoEditLines(KuvoEdit &edit) : edit_(edit) {}
    // Replaces the whole text with the file's content: RTF with its
    // formatting (while PlainText is false), anything else as Shift-JIS text.
    // Throws EFOpenError when the file cannot be read.
    void LoadFromFile(const QString &path);
    // Writes the whole text as Shift-JIS with CR LF, atomically. Characters
    // Shift-JIS cannot hold are written as '?'. Throws EFCreateError.
    void SaveToFile(const QString &path) const;
    // Appends text as a new last line.
    void Add(const QString &text);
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
using ImeColors = std::array<COMPCOLOR, 4>;

enum FindOption : unsigned { stMatchCase = 1, stWholeWord = 2 };

class KuvoEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit KuvoEdit(QWidget *owner = nullptr);
    ~KuvoEdit() override;

    // The whole text: Shift-JIS bytes with CR LF between lines.
    QByteArray Text() const;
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
    // Position of the first occurrence within [start, start + length), or -1.
    int FindText(const QString &text, int start, int length, unsigned options) const;

    // The default character format: setting it gives every character that font.
    QFont Font() const;
    void SetFont(const QFont &font);
    QColor FontColor() const;
    void SetFontColor(const QColor &color);

    Qt::Alignment ParagraphAlignment() const;
    void SetParagraphAlignment(Qt::Alignment alignment);

    bool PlainText() const { return plainText_; }
    void SetPlainText(bool plain) { plainText_ = plain; }
    bool Modified() const;
    void SetModified(bool modified);

    KuvoEditLines *Lines() { return &lines_; }

    // The writing-direction option (its layout comes with the editor's own view).
    bool Vertical() const { return vertical_; }
    void SetVertical(bool vertical);

    ImeColors GetImeColor() const { return imeColors_; }
    void SetImeColor(const ImeColors &colors) { imeColors_ = colors; }

    // The text read as a decimal integer, 0 when it is not one.
    int GetIntValue() const;
    // Throws ERangeError outside 0..999999 (unless equal to the current value).
    void SetIntValue(int value);

signals:
    void Change();
    void KeyDown(QKeyEvent *event);
    void KeyUp(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    friend class KuvoEditLines;
    KuvoEditLines lines_;
    bool plainText_ = false;
    bool vertical_ = false;
    ImeColors imeColors_{};
};

} // namespace kuvo
