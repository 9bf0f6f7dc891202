#pragma once
// Text leaving and entering the editor through the clipboard and drag and
// drop: what it offers (plain text and HTML, and its own formatted text to
// itself) and what it takes in (formatted text the way the editor holds
// text, or plain text).

#include "text/text_cursor.h"

#include <QFont>
#include <QMimeData>
#include <QString>
#include <QTextDocumentFragment>

namespace kuvo {

// A selection as copied or dragged. Other programs get plain text and HTML,
// made when they ask (a big selection costs); the editor itself takes the
// formatted text as it was, and a drag learns from origin where it came from.
class TextMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit TextMimeData(const TextCursor &selection);

    const QTextDocumentFragment &fragment() const { return fragment_; }
    // The selected range, following the edits made in its document since.
    const TextCursor &origin() const { return origin_; }

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QTextDocumentFragment fragment_;
    TextCursor origin_;
    // The font of text without one of its own, as the HTML states it.
    QFont defaultFont_;
};

// What a paste or a drop puts in: formatted text, or (when that is empty)
// plain text with the editor's line breaks, which takes the format where it
// goes.
struct TextInsertion {
    QTextDocumentFragment formatted;
    QString plain;
    bool isEmpty() const { return formatted.isEmpty() && plain.isEmpty(); }
};

// formats: whether the formatted text is wanted (the editor's own, or HTML
// from another program); otherwise, or when there is none, the plain text.
TextInsertion insertionFrom(const QMimeData &data, bool formats);

// HTML as the editor holds text: paragraphs with their alignment, characters
// with their font, style and colour. Tables, lists and the like become
// paragraphs; pictures, links and backgrounds are left out, and so is a line
// break at a paragraph's end (HTML shows none there); a no-break space
// becomes a space (Shift-JIS has none).
QTextDocumentFragment fragmentFromHtml(const QString &html);

// Whether data carries files of this machine: those are for the main window
// to open, not text to insert.
bool holdsLocalFiles(const QMimeData &data);

} // namespace kuvo
