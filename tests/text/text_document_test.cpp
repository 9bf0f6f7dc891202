// TextDocument and TextBlock against QTextDocument and QTextBlock: the same
// random edits through TextCursor and QTextCursor, then the paragraphs and
// their fragments as the editor's code walks them, the plain and raw text,
// and the signals that tell of changes.

#include "text/text_document.h"
#include "store_oracle.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <array>
#include <vector>

namespace kuvo {
namespace {

using namespace oracle;

// What a document's signals said, in order: how many times its contents
// changed, and each change of its modified flag and of what there is to
// undo and redo. (QTextDocument also says "modified" again when setting a
// text leaves it modified: a repeat is no change.)
struct Heard {
    // Counts each contentsChanged signal, repeats included, unlike the lists below, where a
    // repeated value is dropped.
    int changed = 0;
    std::vector<bool> modified, undo, redo;
    friend bool operator==(const Heard &, const Heard &) = default;
};

// Appends a value only when it differs from the last one kept: true, true, false leaves true,
// false. The first value goes in whatever it is, as an empty list has no last value to compare
// with.
void hear(std::vector<bool> &said, bool value)
{
    if (said.empty() || said.back() != value)
        said.push_back(value);
}

// One template serves both classes because they name these four signals alike. The lambdas write
// through a reference to heard, so whatever the document emits from here on adds up in that one
// record.
template <class Document>
void listen(Document &document, Heard &heard)
{
    QObject::connect(&document, &Document::contentsChanged, [&heard] { ++heard.changed; });
    QObject::connect(&document, &Document::modificationChanged, [&heard](bool m) { hear(heard.modified, m); });
    QObject::connect(&document, &Document::undoAvailable, [&heard](bool a) { hear(heard.undo, a); });
    QObject::connect(&document, &Document::redoAvailable, [&heard](bool a) { hear(heard.redo, a); });
}

// The format of each character of a paragraph, as its fragments give them;
// fragments of ours also never follow one in the same format.
template <class Block>
std::vector<Look> looksOf(const Block &block, bool joined)
{
    std::vector<Look> looks;
    // Where the next fragment has to start. It moves on by each fragment's length, so a gap or an
    // overlap shows at the following fragment, or in the check after the loop if it is the last.
    int next = block.position();
    int lastFormat = -1;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const auto fragment = it.fragment();
        EXPECT_EQ(fragment.position(), next) << "fragments cover the paragraph in order";
        EXPECT_EQ(fragment.text().size(), fragment.length());
        // Qt may keep neighbouring pieces of one format apart, so this is asked only where the
        // caller says so: expectSameText() passes true for ours and false for Qt's.
        if (joined) {
            EXPECT_NE(fragment.charFormatIndex(), lastFormat) << "two fragments in one format";
        }
        lastFormat = fragment.charFormatIndex();
        // One entry for each UTF-16 unit, so a bold fragment of three gives three bold entries.
        // Two documents that cut the same text into different fragments still compare equal.
        looks.insert(looks.end(), std::size_t(fragment.length()), lookOf(fragment.charFormat()));
        next += fragment.length();
    }
    // A block's length counts its closing separator, which no fragment covers: "ab" at position 0
    // has length 3 and its fragments end at 2. An empty paragraph has no fragments, and next stays
    // at its position.
    EXPECT_EQ(next, block.position() + block.length() - 1);
    return looks;
}

// The same text, paragraphs, formats and places in both.
void expectSameText(const TextDocument &ours, const QTextDocument &theirs)
{
    EXPECT_EQ(shown(ours.toPlainText()), shown(theirs.toPlainText()));
    // The plain text turns paragraph and line separators alike into \n; the raw text keeps them
    // apart, so one stored in place of the other shows here.
    EXPECT_EQ(ours.toRawText(), theirs.toRawText());
    EXPECT_EQ(ours.blockCount(), theirs.blockCount());
    TextBlock ob = ours.begin();
    // Qt's blocks drive the loop and ours are stepped along. A paragraph too few in ours fails
    // inside the loop, and one too many is caught by the check after it.
    for (QTextBlock tb = theirs.begin(); tb.isValid(); tb = tb.next(), ob = ob.next()) {
        EXPECT_TRUE(ob.isValid());
        EXPECT_EQ(ob.blockNumber(), tb.blockNumber());
        EXPECT_EQ(ob.position(), tb.position());
        EXPECT_EQ(ob.length(), tb.length());
        EXPECT_EQ(ob.text(), tb.text());
        EXPECT_EQ(ob.blockFormat().alignment(), tb.blockFormat().alignment());
        EXPECT_EQ(lookOf(ob.charFormat()), lookOf(tb.charFormat()));
        EXPECT_EQ(looksOf(ob, true), looksOf(tb, false)) << "paragraph " << tb.blockNumber();
    }
    EXPECT_FALSE(ob.isValid());
    // Asks one place before the text and one after its last character too, so that both must agree
    // on where there is no paragraph as well as on which paragraph holds a place.
    for (int p = -1; p <= theirs.characterCount(); ++p) {
        EXPECT_EQ(ours.findBlock(p).isValid(), theirs.findBlock(p).isValid()) << "at " << p;
        if (theirs.findBlock(p).isValid()) {
            EXPECT_EQ(ours.findBlock(p).blockNumber(), theirs.findBlock(p).blockNumber()) << "at " << p;
        }
    }
}

TEST(TextDocumentTest, ReadsAndTellsOfChangesAsQTextDocumentDoes)
{
    for (std::uint64_t seed : {21u, 22u, 23u}) {
        Choices choose(seed);
        TextDocument ours;
        QTextDocument theirs;
        Heard heardOurs, heardTheirs;
        listen(ours, heardOurs);
        listen(theirs, heardTheirs);
        TextCursor o(&ours.store());
        QTextCursor t(&theirs);
        for (int step = 0; step < 300; ++step) {
            // characterCount() includes the closing separator, so the last place a cursor can
            // stand is one less. In an empty document end is 0 and the draw below can only give 0.
            const int end = theirs.characterCount() - 1;
            const int at = choose.below(end + 1);
            // A selection of up to nine characters, cut at the end of the text: with end 5 and at
            // 3, a draw of 7 gives 5. When to equals at there is no selection, and an insertion
            // replaces nothing.
            const int to = std::min(end, at + choose.below(10));
            o.setPosition(at);
            o.setPosition(to, TextCursor::KeepAnchor);
            t.setPosition(at);
            t.setPosition(to, QTextCursor::KeepAnchor);
            std::string what;
            switch (choose.below(9)) {
            case 0:
            case 1: {
                what = "insert";
                // Text and format are drawn once and given to both cursors. Drawing again for the
                // second one would hand it a different edit and shift all later choices.
                const QString text = someText(choose, 6);
                const QTextCharFormat format = formatOf(choose.below(3));
                o.insertText(text, format);
                t.insertText(text, format);
                break;
            }
            case 2:
                what = "remove";
                o.removeSelectedText();
                t.removeSelectedText();
                break;
            case 3: {
                what = "format";
                const QTextCharFormat format = formatOf(choose.below(3));
                // Without a selection, QTextCursor would merge into the format it keeps for later
                // typing and leave the document as it is, so such a step changes nothing.
                if (o.hasSelection()) {
                    o.mergeCharFormat(format);
                    t.mergeCharFormat(format);
                }
                break;
            }
            case 4: {
                what = "alignment";
                QTextBlockFormat format;
                format.setAlignment(std::array{Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}[choose.below(3)]);
                o.setBlockFormat(format);
                t.setBlockFormat(format);
                break;
            }
            case 5:
                what = "undo";
                ours.undo();
                theirs.undo();
                break;
            case 6:
                what = "redo";
                ours.redo();
                theirs.redo();
                break;
            case 7:
                what = "save";
                // Makes the present state the unmodified one. Later undo and redo steps can leave
                // it and come back to it, and the flag must then switch at the same steps in both
                // documents.
                ours.setModified(false);
                theirs.setModified(false);
                break;
            default: {
                what = "plain text";
                // Sets a text in about one step of 72 (one in nine, then one in eight). Setting a
                // text drops the undo history, so doing it often would leave little for undo and
                // redo to work on.
                if (choose.below(8) == 0) {
                    const QString text = someText(choose, 12);
                    ours.setPlainText(text);
                    theirs.setPlainText(text);
                }
            }
            }
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + what);
            expectSameText(ours, theirs);
            if (testing::Test::HasFatalFailure())
                return;
            // These stop the test at the first difference, because each step builds on the
            // document the last one left. The signal records run from the start of the seed, so a
            // signal too many or too few shows at the step that sent it.
            ASSERT_EQ(ours.isModified(), theirs.isModified());
            ASSERT_EQ(ours.isUndoAvailable(), theirs.isUndoAvailable());
            ASSERT_EQ(ours.isRedoAvailable(), theirs.isRedoAvailable());
            ASSERT_EQ(heardOurs.changed, heardTheirs.changed);
            ASSERT_EQ(heardOurs.modified, heardTheirs.modified);
            ASSERT_EQ(heardOurs.undo, heardTheirs.undo);
            ASSERT_EQ(heardOurs.redo, heardTheirs.redo);
        }
    }
}

// The layout hears each change right after contentsChange; a change of
// formats only as nothing removed, so that it keeps what it counted.
TEST(TextDocumentTest, TheLayoutHearsEachChangeAfterContentsChange)
{
    TextDocument doc;
    std::vector<std::string> heard;
    QObject::connect(&doc, &TextDocument::contentsChange, [&](int p, int r, int a) {
        heard.push_back("change " + std::to_string(p) + " -" + std::to_string(r) + " +" + std::to_string(a));
    });
    // The hook writes to the same list as the signal, so the list shows the order between the two
    // and not just what each was told.
    doc.setLayoutHook([&](int p, int r, int a) {
        heard.push_back("layout " + std::to_string(p) + " -" + std::to_string(r) + " +" + std::to_string(a));
    });
    TextCursor c(&doc);
    c.insertText(u"ab\ncd"_s);
    // Selects places 1 to 4, three characters with the paragraph break among them: b, the break
    // and c.
    c.setPosition(1);
    c.setPosition(4, TextCursor::KeepAnchor);
    c.mergeCharFormat(formatOf(1));
    c.removeSelectedText();
    // The format change reads -3 +3 in the signal but -0 +3 in the hook. The real removal reads -3
    // +0 in both.
    const std::vector<std::string> expected{
        "change 0 -0 +5", "layout 0 -0 +5", "change 1 -3 +3", "layout 1 -0 +3",
        "change 1 -3 +0", "layout 1 -3 +0",
    };
    EXPECT_EQ(heard, expected);
}

// A formatted document of Qt's (a file read as RTF) taken over whole.
TEST(TextDocumentTest, TakesOverAQTextDocument)
{
    for (std::uint64_t seed : {31u, 32u, 33u}) {
        Choices choose(seed);
        QTextDocument theirs;
        QTextCursor t(&theirs);
        for (int step = 0; step < 60; ++step) {
            const int end = theirs.characterCount() - 1;
            t.setPosition(choose.below(end + 1));
            t.setPosition(std::min(end, t.position() + choose.below(6)), QTextCursor::KeepAnchor);
            QTextBlockFormat alignment;
            alignment.setAlignment(std::array{Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}[choose.below(3)]);
            // The alignment is drawn above in any case but set in about one step of four, so
            // paragraphs also keep what earlier edits gave them.
            if (choose.below(4) == 0)
                t.setBlockFormat(alignment);
            t.insertText(someText(choose, 6), formatOf(choose.below(3)));
        }
        // A new cursor stands at the start with no selection, so only the first paragraph's own
        // character format changes. The kind is 1 or 2, never 0, so there is a bold or italic
        // block format to take over.
        QTextCursor(&theirs).mergeBlockCharFormat(formatOf(1 + choose.below(2)));
        TextDocument ours;
        // Gives the document a text of its own first, so that anything setDocument() left of it
        // would show in the comparison.
        ours.setPlainText(u"to be replaced"_s);
        ours.setDocument(theirs);
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectSameText(ours, theirs);
        EXPECT_FALSE(ours.isUndoAvailable());
    }
}

} // namespace
} // namespace kuvo
