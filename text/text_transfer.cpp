/*
 * Turns a selection into data for the clipboard or a drag, and turns such data back into text to
 * insert. On the way out the fragment is kept as it is and rendered to plain text or HTML in
 * retrieveData. On the way in, insertionFrom prefers formatted text and falls back to plain text
 * when that comes out empty. HTML passes through two scratch documents: one parses it, the other
 * is rebuilt with only what the editor holds.
 */
#include "text/text_transfer.h"

#include "text/text_document.h"
#include "text/sjis_offsets.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>

namespace kuvo {

namespace {

const QString kPlain = QStringLiteral("text/plain");
const QString kHtml = QStringLiteral("text/html");

// The character properties the editor shows: font, style and colour.
QTextCharFormat editorCharFormat(const QTextCharFormat &format)
{
    // Starts from an empty format and copies in what is wanted, so link targets, backgrounds and
    // other properties drop out without being named.
    QTextCharFormat kept;
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const int p = it.key();
        if ((p >= QTextFormat::FirstFontProperty && p <= QTextFormat::LastFontProperty)
            || p == QTextFormat::TextUnderlineStyle || p == QTextFormat::ForegroundBrush)
            kept.setProperty(p, it.value());
    }
    return kept;
}

QTextFrame *frameOf(const QTextBlock &block)
{
    return block.isValid() ? QTextCursor(block).currentFrame() : nullptr;
}

// The empty paragraphs a document keeps before and after a table.
bool bordersFrame(const QTextBlock &block)
{
    // Only a change of frame counts, so a blank line between two paragraphs of the same frame is
    // kept.
    QTextFrame *frame = frameOf(block);
    return block.text().isEmpty()
        && ((block.previous().isValid() && frameOf(block.previous()) != frame)
            || (block.next().isValid() && frameOf(block.next()) != frame));
}

} // namespace

TextMimeData::TextMimeData(const TextCursor &selection)
    : fragment_(selection.selection()), origin_(selection),
      defaultFont_(selection.document() ? selection.document()->defaultFont() : QFont())
{
}

QStringList TextMimeData::formats() const
{
    // QMimeData answers hasText and hasHtml from this list, so it must name the same types that
    // retrieveData handles.
    return {kPlain, kHtml};
}

QVariant TextMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType == kPlain)
        return fragment_.toPlainText();
    if (mimeType == kHtml) {
        // Text without a font of its own shows in the document's font: the
        // HTML says so, where the fragment alone would name the program's.
        QTextDocument page;
        page.setDefaultFont(defaultFont_);
        QTextCursor(&page).insertFragment(fragment_);
        return page.toHtml();
    }
    return QMimeData::retrieveData(mimeType, type);
}

QTextDocumentFragment fragmentFromHtml(const QString &html)
{
    QTextDocument page;
    // Line breaks kept as they are (in <pre>) read as the editor reads them.
    page.setHtml(normalizeLineBreaks(html));
    QTextDocument flat;
    QTextCursor out(&flat);
    bool first = true;
    // Blocks run in document order through table cells too, so a table of four one-line cells
    // gives four paragraphs.
    for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
        if (bordersFrame(block))
            continue;
        QTextBlockFormat paragraph;
        if (block.blockFormat().hasProperty(QTextFormat::BlockAlignment))
            paragraph.setAlignment(block.blockFormat().alignment());
        // A new document already has one block. The first paragraph kept takes it over; inserting
        // a block there would leave an empty line on top.
        if (first)
            out.setBlockFormat(paragraph);
        else
            out.insertBlock(paragraph, QTextCharFormat());
        first = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // The end-of-paragraph test below uses the fragment's own positions, because text may
            // already have lost characters. A block at 10 with length 6 has its separator at 15,
            // so a fragment at 12 with length 3 is its last.
            QString text = it.fragment().text();
            text.remove(QChar::ObjectReplacementCharacter);
            text.replace(QChar::Nbsp, u' ');
            // A line break that ends a paragraph shows nothing in HTML.
            if (it.fragment().position() + it.fragment().length() == block.position() + block.length() - 1
                && text.endsWith(QChar::LineSeparator))
                text.chop(1);
            if (!text.isEmpty())
                out.insertText(text, editorCharFormat(it.fragment().charFormat()));
        }
    }
    out.select(QTextCursor::Document);
    return out.selection();
}

TextInsertion insertionFrom(const QMimeData &data, bool formats)
{
    TextInsertion insertion;
    if (formats) {
        if (const auto *own = qobject_cast<const TextMimeData *>(&data))
            insertion.formatted = own->fragment();
        else if (data.hasHtml())
            insertion.formatted = fragmentFromHtml(data.html());
        // HTML holding just a picture ends up empty here, and the plain text gets its chance.
        if (!insertion.formatted.isEmpty())
            return insertion;
    }
    if (data.hasText())
        insertion.plain = normalizeLineBreaks(data.text());
    else if (data.hasHtml())
        insertion.plain = fragmentFromHtml(data.html()).toPlainText();
    return insertion;
}

bool holdsLocalFiles(const QMimeData &data)
{
    if (!data.hasUrls())
        return false;
    const QList<QUrl> urls = data.urls();
    // One local file among several URLs is enough.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

} // namespace kuvo
