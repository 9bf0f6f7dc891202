// The editor control, headless: its byte model over a real TextDocument, a
// file's text taken in and encoded for saving, formatting, keys and
// input-method composition.

#include "view/kuvo_edit.h"
#include "documents/editor_file.h"
#include "text/sjis_offsets.h"
#include "text/text_cursor.h"
#include "text/text_document.h"
#include "platform/errors.h"
#include "platform/sjis.h"
#include "support/drawn_colours.h"
#include "tests/platform/test_files.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QApplication>
#include <QGuiApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

// Lower-case pairs with a space between them, such as "93 fa", so that expected bytes can be
// written as plain strings and a failure shows them readably.
std::string hex(const QByteArray &b)
{
    return b.toHex(' ').toStdString();
}

using test::readBytes;

// KUVO_TEST_DATA has to be a string literal, since it is joined with the "/" at compile time. The
// relative path is taken as Latin-1, so it should stay ASCII.
QString fixture(const char *relative)
{
    return QStringLiteral(KUVO_TEST_DATA "/") + QLatin1String(relative);
}

// Every stretch of text with one format, over the whole document.
void forEachFragment(const TextDocument &doc, const std::function<void(const TextFragment &)> &f)
{
    // An empty paragraph has no fragments, so f is not called for it. Tests that care about the
    // format of empty paragraphs read it from the block instead.
    for (TextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid())
                f(it.fragment());
}

// Delivered straight to the widget, which needs no focus for it, and handled before sendEvent()
// returns.
void sendKey(QWidget &w, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString &text = {}, bool autoRepeat = false)
{
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QCoreApplication::sendEvent(&w, &event);
}

// The press does the typing; the release follows for code that listens to it, and carries the same
// text.
void typeKey(QWidget &w, int key, const QString &text = {})
{
    sendKey(w, QEvent::KeyPress, key, Qt::NoModifier, text);
    sendKey(w, QEvent::KeyRelease, key, Qt::NoModifier, text);
}

class KuvoEditTest : public ::testing::Test {
protected:
    // The tests on wrapping rely on this size: 400 pixels of width for lines, 300 of height for
    // columns in vertical writing. A failed ASSERT here keeps the test's body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        edit_.resize(400, 300);
        edit_.show();
    }

    QString pathIn(const QString &name) const { return dir_.filePath(name); }

    // A text of more paragraphs than a format merge takes at once (every
    // seventh empty), in DejaVu Serif; returns it.
    QString setBigTextInSerif()
    {
        edit_.SetFont(QFont(u"DejaVu Serif"_s, 11));
        QString text;
        // The first paragraph, number 0, is one of the empty ones, and the final line break leaves
        // another empty paragraph at the end.
        for (int i = 0; i < 3 * KuvoTextView::kMergeSlice; ++i)
            text += i % 7 ? u"段落 %1\n"_s.arg(i) : u"\n"_s;
        edit_.setPlainText(text);
        return text;
    }

    // Walks the caret through the first paragraph, `length` double-byte
    // characters long: the line number only grows, by one at each wrap,
    // where the column starts again at 0; otherwise each character moves
    // the column by 2. Returns the paragraph's last line.
    int walkCaretPos(int length)
    {
        // Needs a first paragraph of double-byte characters alone. Positions 1 and 2 read (2,0)
        // and (4,0); if the line wraps after n characters, position n reads (0,1) and not (2n,0),
        // because a caret at a wrap counts as standing on the new line. It moves the caret, so
        // callers place it again afterwards.
        place(0);
        QPoint previous = edit_.CaretPos();
        EXPECT_EQ(previous, QPoint(0, 0));
        for (int p = 1; p <= length; ++p) {
            place(p);
            const QPoint now = edit_.CaretPos();
            if (now.y() == previous.y())
                EXPECT_EQ(now.x(), previous.x() + 2) << p;
            else
                EXPECT_EQ(now, QPoint(0, previous.y() + 1)) << p;
            previous = now;
        }
        return previous.y();
    }
    // Selects from the anchor to the position, with the caret at the position: place(5, 1) selects
    // forwards and place(0, 2) backwards. A negative anchor means no selection.
    void place(int position, int anchor = -1)
    {
        TextCursor c = edit_.textCursor();
        // The first call moves both ends to the anchor; the second moves the caret and leaves the
        // anchor behind. The other way round the selection would run backwards.
        c.setPosition(anchor < 0 ? position : anchor);
        c.setPosition(position, TextCursor::KeepAnchor);
        edit_.setTextCursor(c);
    }

    // Declared before the editor, so it is destroyed after it.
    QTemporaryDir dir_;
    KuvoEdit edit_;
};

// ---- text model ---------------------------------------------------------------------

TEST_F(KuvoEditTest, StartsEmptyAndUnmodified)
{
    EXPECT_TRUE(edit_.Text().isEmpty());
    EXPECT_EQ(edit_.TextLength(), 0);
    EXPECT_FALSE(edit_.Modified());
    EXPECT_FALSE(edit_.PlainText());
    // The document of an empty control still has one paragraph, but it counts as no line.
    EXPECT_EQ(edit_.Lines()->Count(), 0);
    EXPECT_EQ(edit_.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(edit_.GetIntValue(), 0);
}

TEST_F(KuvoEditTest, TextAndLengthInShiftJisBytes)
{
    // Half-width kana take one byte, ① takes two, and € has no code and becomes a single '?', 3f.
    // A line break is two bytes, also at the end of the text. TextLength() has to agree with the
    // bytes Text() gives.
    const struct {
        QString text;
        const char *bytes;
    } cases[] = {
        {u"a\nbc\n日本"_s, "61 0d 0a 62 63 0d 0a 93 fa 96 7b"},
        {u"ｱｲ ①\n\n"_s, "b1 b2 20 87 40 0d 0a 0d 0a"},
        {u"x€"_s, "78 3f"},
        {u""_s, ""},
    };
    for (const auto &c : cases) {
        edit_.setPlainText(c.text);
        EXPECT_EQ(hex(edit_.Text()), c.bytes) << c.text.toStdString();
        EXPECT_EQ(edit_.TextLength(), edit_.Text().size()) << c.text.toStdString();
    }
    edit_.setPlainText(u"a\nbc\n日本"_s);
    // 1 for a, 2 for bc, 4 for the two kanji and 2 for each of the two breaks.
    EXPECT_EQ(edit_.TextLength(), 11);
    EXPECT_EQ(edit_.UnicodeText(), u"a\r\nbc\r\n日本"_s);
}

TEST_F(KuvoEditTest, LineSeparatorIsALineBreak)
{
    edit_.setPlainText(u"ab"_s);
    place(1);
    edit_.textCursor().insertText(QString(QChar::LineSeparator)); // what Shift+Enter inserts
    // The separator stays inside its paragraph, so the document has one block, yet the bytes hold
    // a CR LF and Lines() counts two. A count taken from the blocks would be wrong here.
    EXPECT_EQ(edit_.document()->blockCount(), 1);
    EXPECT_EQ(hex(edit_.Text()), "61 0d 0a 62");
    EXPECT_EQ(edit_.TextLength(), 4);
    EXPECT_EQ(edit_.Lines()->Count(), 2);
}

TEST_F(KuvoEditTest, MeasuresTheNewTextInItsChangeSignal)
{
    std::vector<std::pair<int, QByteArray>> seen;
    // Text and length are read inside the handler, because listeners do the same: a length kept
    // from before the edit would show up here as 0 instead of 2. The last call is what counts; how
    // many there are is left open.
    QObject::connect(&edit_, &KuvoEdit::Change, [&] { seen.emplace_back(edit_.TextLength(), edit_.Text()); });
    typeKey(edit_, Qt::Key_A, u"あ"_s);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, 2);
    EXPECT_EQ(hex(seen.back().second), "82 a0");
    EXPECT_TRUE(edit_.Modified());
    edit_.SetModified(false);
    EXPECT_FALSE(edit_.Modified());
}

TEST_F(KuvoEditTest, NewTextAnnouncesTheCaretAtItsStartWithoutLayingItAllOut)
{
    // What a document window's change handler asks while a big file is set.
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += u"段落 %1 の文\n"_s.arg(i);
    std::vector<QPoint> seen;
    // CaretPos() is asked from within the signal, while the text has just gone in. Answering must
    // not lay out 20,000 paragraphs, which the check on isLayoutComplete() below would reveal.
    QObject::connect(&edit_, &KuvoEdit::Change, [&] { seen.push_back(edit_.CaretPos()); });
    edit_.setPlainText(text);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), QPoint(0, 0));
    EXPECT_EQ(edit_.textCursor().position(), 0);
    EXPECT_FALSE(edit_.textCursor().hasSelection());
    // Only the idle pass counts the rest.
    EXPECT_FALSE(edit_.isLayoutComplete());
    EXPECT_EQ(edit_.toPlainText(), text);
}

// A file's text big enough to be taken in in the background, as reading
// it gives it ('\n' between lines).
QString bigText()
{
    // At least 1.5 million UTF-16 units. Each line starts with its own number, so the first
    // character is '0' and a line can be told from the others, which the tests below use. The text
    // ends in a line break, so its document ends in an empty paragraph.
    QString text;
    for (int i = 0; text.size() < 1'500'000; ++i)
        text += u"%1 行目：吾輩は猫である。名前はまだ無い。ｶﾅ abc\n"_s.arg(i);
    return text;
}

// Its bytes as a Shift-JIS file with CR LF.
QByteArray bigTextBytes()
{
    return sjis::encode(textWithCrLf(bigText())).bytes;
}

TEST_F(KuvoEditTest, ABigFileShowsItsStartAtOnceAndIsWholeBeforeAnythingReadsIt)
{
    const QString text = bigText();
    const QByteArray bytes = bigTextBytes();
    std::vector<int> changes;
    // Each entry is the length in bytes that a listener reads at that moment.
    QObject::connect(&edit_, &KuvoEdit::Change, [&] { changes.push_back(edit_.TextLength()); });

    edit_.setLoadedText(text, TextFormat());
    ASSERT_TRUE(edit_.hasBackgroundWork());
    // documentSoFar() shows what has gone in without bringing in the rest. Less than 200,000 of
    // the 1.5 million characters may be there when loading returns.
    EXPECT_LT(edit_.documentSoFar()->characterCount(), 200'000);
    EXPECT_FALSE(edit_.Modified());
    // Reading the text takes the rest in first: the bytes are the file's.
    EXPECT_EQ(edit_.Text(), bytes);
    EXPECT_FALSE(edit_.hasBackgroundWork());
    EXPECT_FALSE(edit_.Modified());
    // Loading is no edit: once the whole text is in there is nothing to undo, and the text counts
    // as unmodified.
    EXPECT_FALSE(edit_.document()->isUndoAvailable());
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), bytes.size());

    // Left alone, the program takes it in by itself, slice by slice.
    changes.clear();
    edit_.setLoadedText(text, TextFormat());
    ASSERT_TRUE(edit_.hasBackgroundWork());
    // Counted after the load, so that a change announced by setLoadedText() itself is not taken
    // for the one due at the end.
    const std::size_t before = changes.size();
    // The rounds are limited so that work that does not finish fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 10'000 && edit_.hasBackgroundWork(); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(edit_.hasBackgroundWork());
    EXPECT_EQ(changes.size(), before + 1) << "one change when the whole text is in";
    EXPECT_EQ(changes.back(), bytes.size());
    EXPECT_EQ(edit_.Text(), bytes);
    EXPECT_FALSE(edit_.Modified());
}

TEST_F(KuvoEditTest, InputWhileABigFileGoesInIsTakenAtOnceAndUndoneAfterwards)
{
    const QString text = bigText();
    const QByteArray bytes = bigTextBytes();
    edit_.setLoadedText(text, TextFormat());
    ASSERT_TRUE(edit_.hasBackgroundWork());
    // Sends the press alone. Its text parameter hides the file's text of the same name outside.
    auto press = [this](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&edit_, &event);
    };
    // Ctrl+End goes to the end of the file (what is read of it so far ends in
    // an empty paragraph, where the rest goes); what is typed there, by keys
    // or the input method, stays at the end as the rest goes in.
    press(Qt::Key_End, Qt::ControlModifier);
    typeKey(edit_, Qt::Key_X, u"x"_s);
    // An event with a commit string and no composition, as an input method sends it to enter
    // finished text.
    QInputMethodEvent commit;
    commit.setCommitString(u"語"_s);
    QApplication::sendEvent(&edit_, &commit);
    EXPECT_TRUE(edit_.hasBackgroundWork()) << "the keys waited for the whole text";
    // The rest of the file goes in before this paragraph, so it holds just what was typed, not the
    // tail of a line of the file.
    EXPECT_EQ(edit_.documentSoFar()->lastBlock().text(), u"x語"_s);
    EXPECT_TRUE(edit_.Modified());
    // The caret at the end stays in sight, slice after slice, as the text
    // grows before it.
    edit_.resize(400, 300);
    edit_.show();
    // At most five slices, so that work is still left for the keys below. The place of the caret
    // is looked at after each one, since each lengthens the text above it.
    for (int slices = 0; slices < 5 && edit_.hasBackgroundWork(); ++slices) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(edit_.viewport()->rect().contains(edit_.rectAt(-1))) << "the caret is out of sight";
    }
    // At the top: typed, then undone and redone, and undone again, all
    // while the text goes in.
    press(Qt::Key_Home, Qt::ControlModifier);
    // The file's first line starts with its number 0, so the T in front of it reads "T0".
    typeKey(edit_, Qt::Key_T, u"T"_s);
    EXPECT_EQ(edit_.documentSoFar()->firstBlock().text().left(2), u"T0"_s);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit_.documentSoFar()->firstBlock().text().left(1), u"0"_s);
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit_.documentSoFar()->firstBlock().text().left(2), u"T0"_s);
    // The T is left undone on purpose: the redo after loading has to find it in the history still.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(edit_.hasBackgroundWork());

    for (int i = 0; i < 10'000 && edit_.hasBackgroundWork(); ++i)
        QCoreApplication::processEvents();
    ASSERT_FALSE(edit_.hasBackgroundWork());
    const QByteArray typed = sjis::encode(u"x語"_s).bytes;
    // The file's bytes come first and the typed ones last: nothing of the file may land behind x語,
    // and the undone T must be missing from the front.
    EXPECT_EQ(edit_.Text(), bytes + typed);
    EXPECT_TRUE(edit_.Modified());
    // The edits are the document's history now, the undone one redoable.
    edit_.redo();
    EXPECT_EQ(edit_.Text(), "T" + bytes + typed);
    edit_.undo();
    EXPECT_EQ(edit_.Text(), bytes + typed);
    // Undoing as far as it goes leaves the file as loaded. The slices that went in must not be
    // steps of their own, and reaching this state clears the modified flag.
    while (edit_.document()->isUndoAvailable())
        edit_.undo();
    EXPECT_EQ(edit_.Text(), bytes);
    EXPECT_FALSE(edit_.Modified());

    // At the end of the file, Backspace takes the file's last character (its
    // final CR LF here), once the rest is in, not the line break before the
    // empty paragraph where the rest goes.
    edit_.setLoadedText(text, TextFormat());
    ASSERT_TRUE(edit_.hasBackgroundWork());
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    EXPECT_FALSE(edit_.hasBackgroundWork());
    // The final line break is one character in the document and two bytes in the file, so the text
    // is shorter by 2.
    EXPECT_EQ(edit_.Text(), bytes.first(bytes.size() - 2));
    edit_.undo();
    EXPECT_EQ(edit_.Text(), bytes);

    // A selection that reaches the end of what is read so far takes the rest
    // in first: deleting to the end deletes to the end of the file.
    edit_.setLoadedText(text, TextFormat());
    ASSERT_TRUE(edit_.hasBackgroundWork());
    // Selects from the top, where the caret is after loading, to the end of what has been read so
    // far. Deleting must not leave behind the part of the file that was still to come.
    press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Delete);
    EXPECT_FALSE(edit_.hasBackgroundWork());
    EXPECT_EQ(edit_.Text(), QByteArray());
    edit_.undo();
    EXPECT_EQ(edit_.Text(), bytes);

    // The counters and find see the whole text.
    edit_.setLoadedText(text, TextFormat());
    ASSERT_TRUE(edit_.hasBackgroundWork());
    EXPECT_EQ(edit_.TextLength(), bytes.size());
    // TextLength() has brought the whole text in, so it is loaded once more to have FindText()
    // meet an unfinished one too.
    edit_.setLoadedText(text, TextFormat());
    ASSERT_TRUE(edit_.hasBackgroundWork());
    // The search goes backwards from the third byte from the end, which skips the final CR LF at
    // the last two bytes and finds the break before it. Adding 2 gives the start of the last line,
    // so last is that line with its own break.
    const QByteArray last = bytes.mid(bytes.lastIndexOf("\r\n", bytes.size() - 3) + 2);
    // Trimming takes off the break. No earlier line can match: its number would have to end in the
    // same digits and so be the larger one.
    const QString lastLine = sjis::decodeReport(last).text.trimmed();
    EXPECT_EQ(edit_.FindText(lastLine, 0, int(bytes.size()), stMatchCase), bytes.size() - last.size());

    // Loading another text drops nothing into it from the first.
    edit_.setLoadedText(text, TextFormat());
    // Replaces the text while most of the first is still waiting to go in; the pending part has to
    // be dropped.
    edit_.setPlainText(u"short"_s);
    EXPECT_EQ(edit_.Text(), QByteArray("short"));
}

TEST_F(KuvoEditTest, SelectionInBytes)
{
    // Bytes: a 0, b 1, CR LF 2-3, 日 4-5, 本 6-7, c 8; characters a0 b1 \n2 日3 本4 c5
    edit_.setPlainText(u"ab\n日本c"_s);
    // The length counts from the start as read back, not as given. For {5, 3} the start falls back
    // to 4, the end is 4 + 3 = 7, which lies inside 本 and falls back to 6, and 2 bytes remain. A
    // paragraph break is two bytes but a single U+2029 in selectedText(). Values past the end stop
    // at 9, the length of the text.
    const struct {
        int start;
        int length;
        int selStart;  // read back
        int selLength; // read back
        QString selected;
    } cases[] = {
        {0, 0, 0, 0, u""_s},
        {1, 4, 1, 3, u"b\u2029"_s}, // an end inside 日 falls back to its start
        {1, 5, 1, 5, u"b\u2029日"_s},
        {2, 2, 2, 2, u"\u2029"_s},
        {4, 4, 4, 4, u"日本"_s},
        {5, 3, 4, 2, u"日"_s},  // start inside 日 falls back to it; end inside 本 falls back too
        {4, 100, 4, 5, u"日本c"_s},
        {100, 5, 9, 0, u""_s},
    };
    for (const auto &c : cases) {
        // The start has to be set first, since setting it collapses the selection.
        edit_.SetSelStart(c.start);
        EXPECT_EQ(edit_.SelLength(), 0) << c.start;
        edit_.SetSelLength(c.length);
        EXPECT_EQ(edit_.SelStart(), c.selStart) << c.start << "+" << c.length;
        EXPECT_EQ(edit_.SelLength(), c.selLength) << c.start << "+" << c.length;
        EXPECT_EQ(edit_.textCursor().selectedText(), c.selected) << c.start << "+" << c.length;
    }
}

TEST_F(KuvoEditTest, SetSelStartCollapsesTheSelection)
{
    edit_.setPlainText(u"日本語"_s);
    // Three characters of two bytes each, hence 6. Below, byte 2 is the place between the first
    // and the second, which is position 1.
    place(3, 0);
    EXPECT_EQ(edit_.SelStart(), 0);
    EXPECT_EQ(edit_.SelLength(), 6);
    edit_.SetSelStart(2);
    EXPECT_FALSE(edit_.textCursor().hasSelection());
    EXPECT_EQ(edit_.textCursor().position(), 1);
    // A selection made backwards reads the same.
    place(0, 2);
    EXPECT_EQ(edit_.SelStart(), 0);
    EXPECT_EQ(edit_.SelLength(), 4);
}

TEST_F(KuvoEditTest, CaretPosCountsWrappedLines)
{
    edit_.SetFont(QFont(u"Noto Sans CJK JP"_s, 12));
    const int paragraph = 60;
    edit_.setPlainText(QString(paragraph, QChar(u'あ')) + u"\nxyz"_s);

    // The wraps depend on the font's metrics, so the line is measured here and the positions in
    // the next paragraph are checked relative to it.
    const int lastLine = walkCaretPos(paragraph);
    EXPECT_GE(lastLine, 2) << "the paragraph should wrap in a 400 pixel wide control";

    place(paragraph + 1); // start of "xyz"
    EXPECT_EQ(edit_.CaretPos(), QPoint(0, lastLine + 1));
    // The column is taken at the caret, behind z, and not at the anchor.
    place(paragraph + 4, paragraph + 2); // selection "z": its end counts
    EXPECT_EQ(edit_.CaretPos(), QPoint(3, lastLine + 1));

    // Enter opens a new line with the caret at its start.
    place(paragraph + 4);
    // The caret stands at the end of the text, so Return adds an empty last line: column 0, one
    // line below "xyz", and a CR LF at the end of the bytes.
    typeKey(edit_, Qt::Key_Return, u"\r"_s);
    EXPECT_EQ(edit_.CaretPos(), QPoint(0, lastLine + 2));
    EXPECT_TRUE(edit_.Text().endsWith("xyz\r\n"));
}

// The column is the bytes before the caret on its own display line: a line
// separator (Shift+Enter) starts a line, half-width kana take one byte, a
// character Shift-JIS lacks one ('?'); in a paragraph of tens of thousands
// of characters too, at its end.
TEST_F(KuvoEditTest, CaretPosColumnIsTheBytesBeforeTheCaretOnItsLine)
{
    edit_.SetFont(QFont(u"Noto Sans CJK JP"_s, 12));
    edit_.setPlainText(u"ab\u2028ｱ漢😀x"_s);
    // The separator is position 2 and the second line starts at 3. ｱ adds 1, 漢 adds 2, and 😀 adds
    // 1 as '?', although it is two UTF-16 units: position 5 reads column 3 and position 7 reads
    // column 4. Position 6 would lie inside the surrogate pair and is left out.
    const struct {
        int position;
        QPoint at;
    } cases[] = {{0, {0, 0}}, {1, {1, 0}}, {2, {2, 0}}, {3, {0, 1}}, {4, {1, 1}}, {5, {3, 1}}, {7, {4, 1}}, {8, {5, 1}}};
    for (const auto &c : cases) {
        place(c.position);
        EXPECT_EQ(edit_.CaretPos(), c.at) << c.position;
    }

    const int length = 40000;
    edit_.setPlainText(QString(length - 1, QChar(u'漢')) + u'ｱ');
    place(length);
    const QPoint end = edit_.CaretPos();
    const int lineStart = edit_.lineStartPosition(end.y());
    EXPECT_GT(end.y(), 100) << "the paragraph should wrap";
    // The last line holds double-byte characters up to the final ｱ, which adds one byte. If the
    // line started at 39980, there would be 19 of them and the column would be 2 × 19 + 1 = 39.
    EXPECT_EQ(end.x(), 2 * (length - 1 - lineStart) + 1);
}

TEST_F(KuvoEditTest, FindText)
{
    // Bytes: "Abc abc" 0-6, CR LF 7-8, 日本語の 9-16, abc 17-19
    edit_.setPlainText(u"Abc abc\n日本語のabc"_s);
    // The range is start plus length, and an occurrence has to end within it: the last abc is
    // bytes 17 to 19, so 5 + 15 = 20 takes it in and 5 + 14 = 19 does not. As a whole word it is
    // not found, since the の before it belongs to the word.
    const struct {
        QString what;
        int start;
        int length;
        unsigned options;
        int found;
    } cases[] = {
        {u"abc"_s, 0, 20, 0, 0},
        {u"abc"_s, 0, 20, stMatchCase, 4},
        {u"abc"_s, 1, 20, 0, 4},
        {u"abc"_s, 5, 15, 0, 17},
        {u"abc"_s, 5, 14, 0, -1}, // would end one byte past the range
        {u"abc"_s, 5, 15, stWholeWord, -1},
        {u"abc"_s, 1, 20, stWholeWord | stMatchCase, 4},
        {u"本語"_s, 0, 20, stMatchCase, 11},
        {u"ABC"_s, 0, 20, stMatchCase, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(edit_.FindText(c.what, c.start, c.length, c.options), c.found)
            << c.what.toStdString() << " " << c.start << "+" << c.length << " " << c.options;

    // The position and the byte length select exactly the occurrence.
    const int at = edit_.FindText(u"本語"_s, 0, edit_.TextLength(), stMatchCase);
    // The result can be handed to SetSelStart() as it is, with the length of the occurrence in
    // Shift-JIS bytes, 4 for two kanji, and not in characters.
    edit_.SetSelStart(at);
    edit_.SetSelLength(4);
    EXPECT_EQ(edit_.textCursor().selectedText(), u"本語"_s);
}

TEST_F(KuvoEditTest, FindTextRangesInBytes)
{
    // Bytes: "Abc abc" 0-6, CR LF 7-8, 日本語の 9-16, abc 17-19, CR LF 20-21, ＡＢＣ 22-27
    edit_.setPlainText(u"Abc abc\n日本語のabc\nＡＢＣ"_s);
    // 語の is bytes 13 to 16, so a range of 17 from 0 holds it and one of 16 does not. Start 10 is
    // the second byte of 日, so the search goes on from 本 at 11: 日本 is missed and 本語 found. A
    // negative start is taken as 0, and a range reaching past the end stops at the end.
    const struct {
        const char *name;
        QString what;
        int start;
        int length;
        bool matchCase;
        bool wholeWord;
        int found;
    } cases[] = {
        {"ignoring case finds the first", u"abc"_s, 0, 100, false, false, 0},
        {"matching case skips Abc", u"abc"_s, 0, 100, true, false, 4},
        {"no match with case", u"ABC"_s, 0, 21, true, false, -1},
        {"full-width letters fold", u"ａｂｃ"_s, 0, 100, false, false, 22},
        {"from the start on", u"abc"_s, 5, 100, false, false, 17},
        {"occurrence fills the range", u"abc"_s, 4, 3, true, false, 4},
        {"occurrence past the range end", u"abc"_s, 4, 2, true, false, -1},
        {"double-byte text", u"本語"_s, 0, 100, true, false, 11},
        {"double-byte ending at the range end", u"語の"_s, 0, 17, true, false, 13},
        {"double-byte past the range end", u"語の"_s, 0, 16, true, false, -1},
        {"start inside a character skips it", u"日本"_s, 10, 100, true, false, -1},
        {"start inside a character, next one", u"本語"_s, 10, 100, true, false, 11},
        {"start inside CR LF", u"日"_s, 8, 100, true, false, 9},
        {"line break as CR LF", u"abc\r\n日"_s, 0, 100, true, false, 4},
        {"line break as LF", u"abc\n日"_s, 0, 100, true, false, 4},
        {"whole word at the start", u"abc"_s, 0, 100, false, true, 0},
        {"whole word before a break", u"abc"_s, 0, 100, true, true, 4},
        {"not a word after a kana", u"abc"_s, 5, 100, true, true, -1},
        {"part of a word", u"bc"_s, 0, 100, false, true, -1},
        {"empty text is never found", u""_s, 0, 100, false, false, -1},
        {"empty range", u"abc"_s, 0, 0, false, false, -1},
        {"negative range", u"abc"_s, 4, -1, false, false, -1},
        {"negative start counts from 0", u"Abc"_s, -3, 100, true, false, 0},
        {"start past the end", u"abc"_s, 28, 100, false, false, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(edit_.FindText(c.what, c.start, c.length,
                                 (c.matchCase ? stMatchCase : 0u) | (c.wholeWord ? stWholeWord : 0u)),
                  c.found)
            << c.name;
}

TEST_F(KuvoEditTest, FindTextWholeWordSkipsPartialHits)
{
    const QString grin = QString::fromUcs4(U"\U0001F600");
    edit_.setPlainText(u"abcd abc_ abc"_s);
    // The hits at 0 and 5 are followed by d and by an underscore, which both continue a word, so
    // the search has to go on to 10 after rejecting them.
    EXPECT_EQ(edit_.FindText(u"abc"_s, 0, 100, stMatchCase | stWholeWord), 10);
    edit_.setPlainText(u"x"_s + grin + u"abc"_s);
    // An emoji does not belong to a word, so abc starts one after it. The offset is 2: one byte
    // for x and one for the '?' that stands for the emoji.
    EXPECT_EQ(edit_.FindText(u"abc"_s, 0, 100, stMatchCase | stWholeWord), 2);
}

// ---- formatting ---------------------------------------------------------------------

TEST_F(KuvoEditTest, FontReachesEveryCharacterOfFormattedText)
{
    openInEditor(edit_, fixture("rtf/japanese.rtf"));
    std::set<std::tuple<QString, qreal, bool>> before;
    forEachFragment(*edit_.document(), [&](const TextFragment &f) {
        const QFont font = f.charFormat().font();
        before.emplace(font.family(), font.pointSizeF(), font.bold());
    });
    // With one font throughout, the checks below would pass without showing much; the fixture has
    // to bring a real mixture.
    ASSERT_GT(before.size(), 2u) << "the fixture should have runs in several fonts";

    QFont font(u"DejaVu Serif"_s);
    font.setPointSize(20);
    edit_.SetFont(font);

    EXPECT_EQ(edit_.Font().family(), u"DejaVu Serif"_s);
    EXPECT_EQ(edit_.Font().pointSize(), 20);
    // The count shows that the loop below has looked at something, and redKept starts as false, so
    // the test also fails if the fragment 赤 is not met at all.
    int fragments = 0;
    bool redKept = false;
    forEachFragment(*edit_.document(), [&](const TextFragment &f) {
        ++fragments;
        const QTextCharFormat cf = f.charFormat();
        EXPECT_EQ(cf.font().family(), u"DejaVu Serif"_s) << f.text().toStdString();
        EXPECT_EQ(cf.font().pointSizeF(), 20) << f.text().toStdString();
        // SetFont() replaces weight and slant along with family and size: bold and italic from the
        // RTF go. Colour is no part of a font and stays.
        EXPECT_FALSE(cf.font().bold()) << f.text().toStdString();
        EXPECT_FALSE(cf.font().italic()) << f.text().toStdString();
        if (f.text() == u"赤"_s)
            redKept = cf.foreground().color() == QColor(255, 0, 0);
    });
    EXPECT_GT(fragments, 0);
    EXPECT_TRUE(redKept) << "the font must not change the colour";

    // A font change of a freshly loaded file is nothing to save or undo.
    EXPECT_FALSE(edit_.Modified());
    EXPECT_FALSE(edit_.document()->isUndoAvailable());

    // What is typed next, in the middle of a formatted run, takes the font too.
    const int at = int(edit_.toPlainText().indexOf(u"太字"_s)) + 1;
    place(at);
    typeKey(edit_, Qt::Key_Z, u"z"_s);
    TextCursor c(edit_.document());
    c.setPosition(at + 1);
    EXPECT_EQ(c.charFormat().font().family(), u"DejaVu Serif"_s);
    EXPECT_EQ(c.charFormat().font().pointSizeF(), 20);
}

TEST_F(KuvoEditTest, FontChangeWhileEditingIsOneUndoStepAndKeepsModified)
{
    edit_.SetFont(QFont(u"DejaVu Serif"_s, 11));
    edit_.setPlainText(u"abc\ndef"_s);
    typeKey(edit_, Qt::Key_X, u"x"_s);
    // Clears the flag that the typing set, so that the check after SetFont() shows what the font
    // change does to it.
    edit_.SetModified(false);
    edit_.SetFont(QFont(u"DejaVu Sans Mono"_s, 15));
    EXPECT_FALSE(edit_.Modified());
    auto familyAt = [&](int position) {
        TextCursor c(edit_.document());
        c.setPosition(position);
        return c.charFormat().font().family();
    };
    EXPECT_EQ(familyAt(6), u"DejaVu Sans Mono"_s);
    // The x typed before has to survive this undo: the font change must be a step of its own and
    // not be merged with the typing.
    edit_.document()->undo();
    EXPECT_EQ(edit_.toPlainText(), u"xabc\ndef"_s) << "one undo takes back the font only";
    EXPECT_EQ(familyAt(1), u"DejaVu Serif"_s);
    EXPECT_EQ(familyAt(6), u"DejaVu Serif"_s);
}

TEST_F(KuvoEditTest, FontReachesWhatIsTypedInEmptyParagraphsAndAtParagraphStarts)
{
    edit_.setPlainText(u"abc\n\ndef\n"_s);
    edit_.SetFont(QFont(u"DejaVu Serif"_s, 17));
    // Each call types a z and so shifts what follows. The empty paragraph is at 4; "def" starts at
    // 5 and, after that z, at 6; the last paragraph is at 9 and, after two, at 11. Changing the
    // order of the calls changes these positions.
    auto typedFamily = [&](int at) {
        place(at);
        typeKey(edit_, Qt::Key_Z, u"z"_s);
        TextCursor c(edit_.document());
        c.setPosition(at + 1);
        return std::make_pair(c.charFormat().font().family(), c.charFormat().font().pointSize());
    };
    const auto expected = std::make_pair(u"DejaVu Serif"_s, 17);
    EXPECT_EQ(typedFamily(4), expected);  // the empty paragraph
    EXPECT_EQ(typedFamily(6), expected);  // the start of "def"
    EXPECT_EQ(typedFamily(11), expected); // the empty last paragraph
    EXPECT_EQ(typedFamily(0), expected);  // the document's start
}

TEST_F(KuvoEditTest, FontOnABigPlainTextReachesAllOfItAtOnceAsOneUndoStep)
{
    const QString text = setBigTextInSerif();
    QCoreApplication::processEvents();
    typeKey(edit_, Qt::Key_X, u"x"_s);
    edit_.SetModified(false);
    TextDocument *doc = edit_.document();
    // The height of the caret's rectangle stands for the line height: it has to grow with the 30
    // point font and come back exactly when that is undone.
    const int lineHeightBefore = edit_.rectAt(-1).height();
    int changes = 0;
    QObject::connect(&edit_, &KuvoEdit::Change, [&] { ++changes; });

    edit_.SetFont(QFont(u"DejaVu Sans Mono"_s, 30));
    EXPECT_FALSE(edit_.hasBackgroundWork()) << "nothing left to merge";
    EXPECT_EQ(changes, 1);
    // Every character and empty paragraph is drawn in it, as is what is typed next.
    auto familiesAre = [&](const QString &family) {
        for (TextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            // A block of length 1 holds nothing but its own end, so the format comes from the
            // block. For the others the first fragment is enough here, as the text was set in one
            // font.
            const QTextCharFormat format = block.length() == 1 ? block.charFormat() : block.begin().fragment().charFormat();
            if (format.font().family() != family)
                return false;
        }
        return edit_.textCursor().charFormat().font().family() == family;
    };
    EXPECT_TRUE(familiesAre(u"DejaVu Sans Mono"_s));
    EXPECT_GT(edit_.rectAt(-1).height(), lineHeightBefore) << "the view lays the text out anew";
    EXPECT_FALSE(edit_.Modified());
    // A colour too, at once (its own undo step, taken back right away).
    edit_.SetFontColor(QColor(0, 0, 200));
    EXPECT_FALSE(edit_.hasBackgroundWork());
    EXPECT_EQ(edit_.textColor(), QColor(0, 0, 200));
    // Takes back the colour alone, so that the next undo meets the font change.
    doc->undo();
    EXPECT_EQ(edit_.FontColor(), edit_.palette().color(QPalette::Text));

    doc->undo();
    EXPECT_EQ(edit_.toPlainText(), u"x"_s + text) << "one undo takes back the font only";
    EXPECT_EQ(edit_.Font().family(), u"DejaVu Serif"_s);
    EXPECT_TRUE(familiesAre(u"DejaVu Serif"_s));
    EXPECT_EQ(edit_.rectAt(-1).height(), lineHeightBefore);
    doc->redo();
    EXPECT_EQ(edit_.Font().family(), u"DejaVu Sans Mono"_s);
    EXPECT_TRUE(familiesAre(u"DejaVu Sans Mono"_s));
    // The first undo takes back the redone font, the second the x typed before it.
    doc->undo();
    doc->undo();
    EXPECT_EQ(edit_.toPlainText(), text) << "the typing is the step before";
    EXPECT_EQ(edit_.Font().family(), u"DejaVu Serif"_s);
}

TEST_F(KuvoEditTest, FontOnABigTextReachesTheShownTextAtOnceAndTheRestBeforeAnythingReadsIt)
{
    const QString text = setBigTextInSerif();
    // Text with a font of its own (as RTF brings): the new font must be
    // merged into every character.
    TextCursor all(edit_.document());
    // The font is put on the characters themselves and, in the loop below, on the paragraphs' own
    // formats, which is where an empty paragraph keeps its font. Unlike in the test before,
    // changing the font now leaves work for the background.
    all.select(TextCursor::Document);
    QTextCharFormat serif;
    serif.setFontFamilies({u"DejaVu Serif"_s});
    all.mergeCharFormat(serif);
    for (TextBlock block = edit_.document()->begin(); block.isValid(); block = block.next())
        TextCursor(block).mergeBlockCharFormat(serif);
    QCoreApplication::processEvents(); // painted: the start is shown
    typeKey(edit_, Qt::Key_X, u"x"_s);
    edit_.SetModified(false);
    // The view in the middle of the text.
    const int middle = edit_.document()->findBlockByNumber(edit_.document()->blockCount() / 2 + 1).position();
    // Moves the view away from the start, so that the start, the end and the shown part can be
    // told apart by how far the new font has got.
    place(middle);
    int changes = 0;
    QObject::connect(&edit_, &KuvoEdit::Change, [&] { ++changes; });

    edit_.SetFont(QFont(u"DejaVu Sans Mono"_s, 15));
    ASSERT_TRUE(edit_.hasBackgroundWork());
    // Takes the document as a parameter because asking the editor for document() would finish the
    // work whose progress is looked at here.
    auto familyAt = [](TextDocument *doc, int position) {
        TextCursor c(doc);
        c.setPosition(position);
        return c.charFormat().font().family();
    };
    TextDocument *soFar = edit_.documentSoFar();
    EXPECT_EQ(familyAt(soFar, middle + 1), u"DejaVu Sans Mono"_s) << "the shown text at once";
    EXPECT_EQ(familyAt(soFar, 2), u"DejaVu Serif"_s) << "the start still to come";
    EXPECT_EQ(familyAt(soFar, soFar->characterCount() - 2), u"DejaVu Serif"_s) << "the end still to come";
    // Listeners hear nothing while the text is partly in the old font and partly in the new; the
    // one change comes when the work is done.
    EXPECT_EQ(changes, 0);
    // A slice later, the paragraphs right after the shown ones have it too
    // (the pass works outwards from the view), the end not yet.
    QCoreApplication::processEvents();
    // A position on the last line in sight. Two paragraphs further on is out of sight but near
    // enough to be in the first slice.
    const int belowShown = edit_.positionAt(QPoint(5, edit_.viewport()->height() - 2));
    EXPECT_EQ(familyAt(soFar, soFar->findBlock(belowShown).next().next().position() + 1), u"DejaVu Sans Mono"_s);
    EXPECT_EQ(familyAt(soFar, soFar->characterCount() - 2), u"DejaVu Serif"_s);
    ASSERT_TRUE(edit_.hasBackgroundWork());

    // Reading the document finishes it: every character, every empty
    // paragraph's own format, one undo step, Modified kept, one change.
    TextDocument *doc = edit_.document();
    EXPECT_FALSE(edit_.hasBackgroundWork());
    EXPECT_EQ(changes, 1);
    for (TextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString family = block.length() == 1 ? block.charFormat().font().family()
                                                   : familyAt(doc, block.position() + 1);
        // An ASSERT, so that a font that is missing throughout reports one paragraph and not
        // thousands.
        ASSERT_EQ(family, u"DejaVu Sans Mono"_s) << "paragraph " << block.blockNumber();
    }
    EXPECT_FALSE(edit_.Modified());
    doc->undo();
    EXPECT_EQ(familyAt(doc, doc->characterCount() - 2), u"DejaVu Serif"_s);
    EXPECT_EQ(familyAt(doc, 3), u"DejaVu Serif"_s);
    EXPECT_EQ(edit_.toPlainText(), u"x"_s + text) << "the typing stays: it is the step before";
}

TEST_F(KuvoEditTest, FontColourForTheWholeTextAndTheNextTyped)
{
    openInEditor(edit_, fixture("rtf/japanese.rtf"));
    const QColor blue(0, 0, 255);
    edit_.SetFontColor(blue);
    EXPECT_EQ(edit_.FontColor(), blue);
    forEachFragment(*edit_.document(), [&](const TextFragment &f) {
        EXPECT_EQ(f.charFormat().foreground().color(), blue) << f.text().toStdString();
    });
    // A new paragraph at the end has no text of its own to take a colour from, so the q shows
    // whether the colour carries over to what is typed there.
    edit_.moveCursor(TextCursor::End);
    typeKey(edit_, Qt::Key_Return, u"\r"_s);
    typeKey(edit_, Qt::Key_Q, u"q"_s);
    TextCursor c(edit_.document());
    c.movePosition(TextCursor::End);
    EXPECT_EQ(c.charFormat().foreground().color(), blue);
}

TEST_F(KuvoEditTest, FontAndColourOnAnEmptyControlReachTypedText)
{
    edit_.SetFont(QFont(u"DejaVu Sans Mono"_s, 17));
    edit_.SetFontColor(QColor(0, 128, 0));
    EXPECT_FALSE(edit_.Modified());
    // With no text there is nothing that an undo could give back, so neither call leaves a step.
    EXPECT_FALSE(edit_.document()->isUndoAvailable());
    typeKey(edit_, Qt::Key_K, u"k"_s);
    TextCursor c(edit_.document());
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().font().family(), u"DejaVu Sans Mono"_s);
    EXPECT_EQ(c.charFormat().font().pointSizeF(), 17);
    // Looks at the pixels around the caret, one pixel beyond its rectangle on each side, since a
    // format can be right while the view still draws the old colour.
    auto drawnIn = [&](const QColor &colour) {
        return test::inkIsAllIn(edit_.viewport(), colour, edit_.rectAt(-1).adjusted(-1, -1, 1, 1));
    };
    EXPECT_TRUE(drawnIn(QColor(0, 128, 0)));
    // Shows that the check can fail: the same pixels do not pass for another colour.
    EXPECT_FALSE(drawnIn(QColor(200, 0, 0)));
    // One undoable step, once there is something to undo; redone the same.
    edit_.SetFontColor(QColor(0, 0, 200));
    EXPECT_TRUE(drawnIn(QColor(0, 0, 200)));
    edit_.document()->undo();
    EXPECT_EQ(edit_.FontColor(), QColor(0, 128, 0));
    EXPECT_TRUE(drawnIn(QColor(0, 128, 0)));
    EXPECT_EQ(edit_.toPlainText(), u"k"_s);
    edit_.document()->redo();
    EXPECT_TRUE(drawnIn(QColor(0, 0, 200)));
}

TEST_F(KuvoEditTest, ParagraphAlignmentOfEveryParagraphTheSelectionTouches)
{
    edit_.setPlainText(u"one\ntwo\nthree"_s);
    // Both paragraphs are selected in part only, and "three" not at all. That is enough for the
    // first two to be centred whole, while the third keeps its alignment.
    place(5, 1); // from "one" into "two"
    edit_.SetParagraphAlignment(Qt::AlignHCenter);
    std::vector<Qt::Alignment> got;
    // The mask leaves the horizontal part, as an alignment may hold vertical flags as well.
    for (TextBlock b = edit_.document()->begin(); b.isValid(); b = b.next())
        got.push_back(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    EXPECT_EQ(got, (std::vector<Qt::Alignment>{Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft}));
    place(6);
    EXPECT_EQ(edit_.ParagraphAlignment(), Qt::AlignHCenter);
    place(10);
    EXPECT_EQ(edit_.ParagraphAlignment(), Qt::AlignLeft);
    // Without a selection the paragraph with the caret is the one that changes.
    edit_.SetParagraphAlignment(Qt::AlignRight);
    EXPECT_EQ(edit_.ParagraphAlignment(), Qt::AlignRight);
}

// ---- lines --------------------------------------------------------------------------

TEST_F(KuvoEditTest, AddAppendsALine)
{
    // If the text is empty or ends in a line break, the new line goes into the empty last
    // paragraph and gets a break behind it. If it does not, as with "abc", the break goes in front
    // and none follows. The caret stands after the added text and before such a break: 3 + 2 + 4 =
    // 9 for "abc\n".
    const struct {
        QString before;
        const char *after; // bytes
        int caret;         // byte position right after the added text
        int count;
    } cases[] = {
        {u""_s, "93 fa 96 7b 0d 0a", 4, 1},
        {u"abc\n"_s, "61 62 63 0d 0a 93 fa 96 7b 0d 0a", 9, 2},
        {u"abc"_s, "61 62 63 0d 0a 93 fa 96 7b", 9, 2},
        {u"a\n\n"_s, "61 0d 0a 0d 0a 93 fa 96 7b 0d 0a", 9, 3},
    };
    for (const auto &c : cases) {
        edit_.setPlainText(c.before);
        edit_.Lines()->Add(u"日本"_s);
        EXPECT_EQ(hex(edit_.Text()), c.after) << c.before.toStdString();
        EXPECT_EQ(edit_.SelStart(), c.caret) << c.before.toStdString();
        EXPECT_EQ(edit_.SelLength(), 0) << c.before.toStdString();
        EXPECT_EQ(edit_.Lines()->Count(), c.count) << c.before.toStdString();
    }
}

TEST_F(KuvoEditTest, CountIgnoresAFinalLineBreak)
{
    // One final break is ignored and no more: "a\nb\n\n" has three lines, the last of them empty,
    // and "\n" alone counts as one.
    const struct {
        QString text;
        int count;
    } cases[] = {{u""_s, 0}, {u"a"_s, 1}, {u"a\n"_s, 1}, {u"\n"_s, 1}, {u"a\nb"_s, 2}, {u"a\nb\n\n"_s, 3}};
    for (const auto &c : cases) {
        edit_.setPlainText(c.text);
        EXPECT_EQ(edit_.Lines()->Count(), c.count) << c.text.toStdString();
    }
}

// ---- a file's text (files/document_file_test.cpp tests the reading) ------------

TEST_F(KuvoEditTest, LoadedTextReplacesTheTextItsHistoryAndItsModifiedFlag)
{
    // The line end belongs to the file's format and not to the text: whichever it is, the document
    // has '\n' and Text() gives CR LF.
    for (const LineEnd lineEnd : {LineEnd::CrLf, LineEnd::Lf, LineEnd::Cr}) {
        const TextFormat format{TextEncoding::ShiftJis, lineEnd};
        SCOPED_TRACE(lineEndName(lineEnd).toStdString());
        typeKey(edit_, Qt::Key_X, u"x"_s); // something to undo and a modified flag
        edit_.setLoadedText(u"a\n日\nｱ"_s, format);
        EXPECT_EQ(hex(edit_.Text()), "61 0d 0a 93 fa 0d 0a b1");
        EXPECT_EQ(edit_.toPlainText(), u"a\n日\nｱ"_s);
        EXPECT_EQ(edit_.FileFormat(), format);
        EXPECT_FALSE(edit_.Modified());
        EXPECT_FALSE(edit_.document()->isUndoAvailable());
        EXPECT_EQ(edit_.Lines()->Count(), 3);
        EXPECT_EQ(edit_.SelStart(), 0);
    }
}

// A file's text is saved back as it was read, in its encoding with its line
// ends; the counters still measure Shift-JIS with CR LF.
TEST_F(KuvoEditTest, LoadedTextIsSavedInItsFileFormat)
{
    // The UTF-16 rows give their length because the bytes contain zeros, at which a plain literal
    // would end: 2 for the byte order mark and 6 units of 2 bytes make 14. The mark is a literal
    // of its own, since the a after it would otherwise be read as another digit of \xFE.
    const struct {
        const char *name;
        QByteArray bytes; // the file's
        TextFormat format;
    } cases[] = {
        {"utf8", "a\n\xE6\x97\xA5\n", {TextEncoding::Utf8, LineEnd::Lf}},
        {"euc", "a\r\xC6\xFC\r", {TextEncoding::EucJp, LineEnd::Cr}},
        {"utf16", QByteArray("\xFF\xFE" "a\0\r\0\n\0\xE5\x65\r\0\n\0", 14), {TextEncoding::Utf16Le, LineEnd::CrLf}},
        {"utf16le-nobom", QByteArray("a\0\n\0\xE5\x65\n\0", 8), {TextEncoding::Utf16LeNoBom, LineEnd::Lf}},
        {"utf16be-nobom", QByteArray("\0a\0\r\x65\xE5\0\r", 8), {TextEncoding::Utf16BeNoBom, LineEnd::Cr}},
        {"sjis-lf", "a\n\x93\xFA\n", {TextEncoding::ShiftJis, LineEnd::Lf}},
        {"sjis-cr", "a\r\x93\xFA\r", {TextEncoding::ShiftJis, LineEnd::Cr}},
        {"sjis-crlf", "a\r\n\x93\xFA\r\n", {TextEncoding::ShiftJis, LineEnd::CrLf}},
    };
    for (const auto &c : cases) {
        edit_.setLoadedText(u"a\n日\n"_s, c.format);
        EXPECT_EQ(edit_.FileFormat(), c.format) << c.name;
        EXPECT_EQ(hex(edit_.Text()), "61 0d 0a 93 fa 0d 0a") << c.name;
        // 1 + 2 + 2 + 2, the same for each format, though the UTF-16 file with its mark is 14
        // bytes long.
        EXPECT_EQ(edit_.TextLength(), 7) << c.name;
        EXPECT_EQ(hex(edit_.EncodeText().bytes), hex(c.bytes)) << c.name;
    }
    // RTF goes back to Shift-JIS with CR LF.
    openInEditor(edit_, fixture("rtf/japanese.rtf"));
    EXPECT_EQ(edit_.FileFormat(), TextFormat());
}

TEST_F(KuvoEditTest, OpensRtfWithItsFormattingUnlessPlainText)
{
    const QString path = fixture("rtf/japanese.rtf");
    // Text and history from before, so that the checks after opening show that both have been
    // replaced.
    typeKey(edit_, Qt::Key_X, u"x"_s);
    EXPECT_TRUE(openInEditor(edit_, path).rtf);
    EXPECT_EQ(edit_.toPlainText(), u"日本語の太字と斜体と下線。\n"
                                   "取消し線大きいと赤と緑 Arial café\n"
                                   "中央\n"
                                   "右寄せ\n"
                                   "表示アｶﾀｶﾅ €"_s);
    EXPECT_EQ(edit_.document()->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    bool bold = false;
    forEachFragment(*edit_.document(), [&](const TextFragment &f) {
        if (f.text() == u"太字"_s)
            bold = f.charFormat().font().bold();
    });
    EXPECT_TRUE(bold);
    EXPECT_FALSE(edit_.Modified());
    EXPECT_FALSE(edit_.document()->isUndoAvailable());
    EXPECT_EQ(edit_.SelStart(), 0);
    // é and the euro sign have no Shift-JIS code: reported, by document
    // position, before saving.
    const sjis::EncodeResult encoded = edit_.EncodeText();
    ASSERT_EQ(encoded.unencodable.size(), 2);
    EXPECT_EQ(encoded.unencodable[0].codePoint, U'é');
    EXPECT_EQ(encoded.unencodable[1].codePoint, U'€');
    // The index counts in the document's text, where a line break is one character, and not in the
    // encoded bytes, so it can be used to show the user the place.
    for (const sjis::Unencodable &u : encoded.unencodable)
        EXPECT_EQ(edit_.toPlainText().at(u.index), QChar(char16_t(u.codePoint)));

    edit_.SetPlainTextMode(true);
    EXPECT_FALSE(openInEditor(edit_, path).rtf);
    EXPECT_TRUE(edit_.toPlainText().startsWith(u"{\\rtf1\\ansi"_s));
    // The file is taken as text, with its RTF source in view. CR LF is first reduced to '\n' so
    // that the second replacement does not double the CR of breaks that had one.
    EXPECT_EQ(edit_.Text(), readBytes(path).replace("\r\n", "\n").replace('\n', "\r\n"));
}

// A file that cannot be opened leaves the text as it was: the editor gets
// nothing until the file is read.
TEST_F(KuvoEditTest, OpeningWhatCannotBeOpenedLeavesTheText)
{
    // Sparse: as long as a file the editor cannot hold, without the disk.
    const QString huge = pathIn(u"huge.txt"_s);
    {
        QFile file(huge);
        // Resizing sets the length without writing any content. INT_MAX + 2 is more than an int
        // can count, so the addition is done in 64 bits.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(INT_MAX) + 2));
    }
    edit_.setPlainText(u"kept"_s);
    // A path that does not exist, a directory, and a file that is too long: each fails with the
    // same exception, and the text from before is checked after each.
    for (const QString &path : {pathIn(u"missing.txt"_s), dir_.path(), huge}) {
        EXPECT_THROW(openInEditor(edit_, path), EFOpenError) << path.toStdString();
        EXPECT_EQ(edit_.toPlainText(), u"kept"_s) << path.toStdString();
    }
}

TEST_F(KuvoEditTest, EncodesShiftJisBytesForSaving)
{
    edit_.setPlainText(u"KUVO ｶﾅ\n①Ⅰ纊～\n\\~\n"_s);
    // ①, Ⅰ and 纊 have two-byte codes here, 87 40, 87 54 and fa 5c, so nothing is replaced and ok()
    // holds. Backslash and tilde stay the single bytes 5c and 7e, apart from the full-width ～ as
    // 81 60.
    EXPECT_EQ(hex(edit_.EncodeText().bytes), "4b 55 56 4f 20 b6 c5 0d 0a 87 40 87 54 fa 5c 81 60 0d 0a 5c 7e 0d 0a");
    EXPECT_TRUE(edit_.EncodeText().ok());
}

TEST_F(KuvoEditTest, EncodesUnencodableAsQuestionMarks)
{
    const QString grin = QString::fromUcs4(U"\U0001F600");
    edit_.setPlainText(u"a\n"_s + grin + u"b"_s);
    const sjis::EncodeResult encoded = edit_.EncodeText();
    ASSERT_EQ(encoded.unencodable.size(), 1);
    // One entry for the whole character and not one for each half of its surrogate pair. Index 2
    // comes after a and the line break, which is one character in the document. In the bytes it is
    // a single '?'.
    EXPECT_EQ(encoded.unencodable[0], (sjis::Unencodable{2, U'\U0001F600'}));
    EXPECT_EQ(hex(encoded.bytes), "61 0d 0a 3f 62");
}

TEST_F(KuvoEditTest, OpenThenEncodeKeepsTheBytes)
{
    const QString sample = fixture("codec/sample_sjis.txt");
    EXPECT_TRUE(openInEditor(edit_, sample).valid);
    EXPECT_EQ(edit_.UnicodeText(), QString::fromUtf8(readBytes(fixture("codec/sample_utf8.txt"))));
    // The length is worked out from the text and has to match the size of the file on disk.
    EXPECT_EQ(edit_.TextLength(), readBytes(sample).size());
    EXPECT_EQ(edit_.EncodeText().bytes, readBytes(sample));
}

// ---- UIntValue ----------------------------------------------------------------------

TEST_F(KuvoEditTest, IntValueReadsADecimalText)
{
    // A sign and ASCII digits make a number, with leading zeros allowed. Anything else reads as 0
    // with no error: a space, a line break, a hexadecimal prefix, full-width digits, or a value
    // beyond int such as 2147483648. The smallest int is written as a difference because its
    // digits alone do not fit an int.
    const struct {
        QString text;
        int value;
    } cases[] = {
        {u""_s, 0},          {u"abc"_s, 0},        {u"42"_s, 42},
        {u"-5"_s, -5},       {u"+7"_s, 7},         {u"007"_s, 7},
        {u"2147483647"_s, 2147483647},             {u"-2147483648"_s, -2147483647 - 1},
        {u"2147483648"_s, 0}, {u" 5"_s, 0},        {u"5\n"_s, 0},
        {u"$1F"_s, 0},       {u"0x1F"_s, 0},       {u"-$1"_s, 0},
        {u"１２"_s, 0},       {u"-"_s, 0},
    };
    for (const auto &c : cases) {
        edit_.setPlainText(c.text);
        EXPECT_EQ(edit_.GetIntValue(), c.value) << c.text.toStdString();
    }
}

TEST_F(KuvoEditTest, SetIntValue)
{
    const QString rangeMessage = u"UIntValueプロパティに範囲外の値が代入された"_s;
    // The value is first compared with what the text reads as, and if they are equal nothing
    // happens: -5 over "-5" does not throw, and 0 over "abc" leaves "abc". Otherwise 0 to 999999
    // is accepted, replaces the text and makes the font bold. Outside that range the call throws
    // and changes neither.
    const struct {
        QString before;
        int value;
        bool throws;
        QString after;
        bool bold;
    } cases[] = {
        {u""_s, 0, false, u""_s, false},           // equal to the empty text's 0: nothing happens
        {u""_s, 999999, false, u"999999"_s, true},
        {u""_s, 1000000, true, u""_s, false},
        {u""_s, -1, true, u""_s, false},
        {u"12"_s, 7, false, u"7"_s, true},
        {u"12"_s, 12, false, u"12"_s, false},
        {u"-5"_s, -5, false, u"-5"_s, false},      // equal, even out of range
        {u"abc"_s, 0, false, u"abc"_s, false},     // reads 0
        {u"abc"_s, 1, false, u"1"_s, true},
        {u"1"_s, 0, false, u"0"_s, true},
    };
    for (const auto &c : cases) {
        QFont plain(u"DejaVu Sans"_s, 11);
        // Takes away the bold that an earlier row may have left, which would hide whether this row
        // sets it.
        edit_.SetFont(plain);
        edit_.setPlainText(c.before);
        try {
            edit_.SetIntValue(c.value);
            // Reached when nothing was thrown. Together with the check in the handler it covers
            // both mistakes: an exception that should not come and one that is missing.
            EXPECT_FALSE(c.throws) << c.before.toStdString() << " " << c.value;
        } catch (const ERangeError &e) {
            EXPECT_TRUE(c.throws) << c.before.toStdString() << " " << c.value;
            EXPECT_EQ(e.message(), rangeMessage);
        }
        EXPECT_EQ(edit_.toPlainText(), c.after) << c.before.toStdString() << " " << c.value;
        EXPECT_EQ(edit_.Font().bold(), c.bold) << c.before.toStdString() << " " << c.value;
        EXPECT_EQ(edit_.Font().family(), u"DejaVu Sans"_s);
        if (c.bold) {
            TextCursor first(edit_.document());
            first.setPosition(1);
            EXPECT_TRUE(first.charFormat().font().bold()) << "the new text is drawn bold";
        }
    }
}

// ---- keys ---------------------------------------------------------------------------

TEST_F(KuvoEditTest, KeyEventsComeBeforeTheKeyIsHandled)
{
    std::vector<std::string> log;
    // The text is logged with the key: if the signal came after the edit, the first press would
    // read "a" and not nothing.
    QObject::connect(&edit_, &KuvoEdit::KeyDown, [&](QKeyEvent *e) {
        log.push_back("down " + QString::number(e->key(), 16).toStdString() + " text=" +
                      edit_.toPlainText().toStdString());
    });
    QObject::connect(&edit_, &KuvoEdit::KeyUp, [&](QKeyEvent *e) {
        log.push_back("up " + QString::number(e->key(), 16).toStdString() + " text=" +
                      edit_.toPlainText().toStdString());
    });
    sendKey(edit_, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
    // Does not appear in the log: a held key sends releases between its repeated presses, and
    // these are not reported. The repeated presses are, so the log has two "down 41" and one "up
    // 41".
    sendKey(edit_, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, u"a"_s, true); // auto-repeat
    sendKey(edit_, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s, true);
    sendKey(edit_, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, u"a"_s);
    sendKey(edit_, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    sendKey(edit_, QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(log, (std::vector<std::string>{"down 41 text=", "down 41 text=a", "up 41 text=aa",
                                             "down 1000020 text=aa", "up 1000020 text=aa"}));
}

TEST_F(KuvoEditTest, InsertTogglesOverwrite)
{
    QGuiApplication::clipboard()->clear(); // Shift+Insert below pastes nothing
    edit_.setPlainText(u"abc"_s);
    place(0);
    // The mode starts as inserting and carries over from row to row, so each row's result depends
    // on those before it. The keypad's Insert toggles like the other one, which is why it ends
    // overwriting here.
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool overwriteAfter;
    } presses[] = {
        {Qt::NoModifier, false, true},
        {Qt::NoModifier, true, true}, // auto-repeat does not flip
        {Qt::ShiftModifier, false, true},   // Shift+Insert pastes
        {Qt::ControlModifier, false, true}, // Ctrl+Insert copies
        {Qt::KeypadModifier, false, false},
        {Qt::NoModifier, false, true},
    };
    int downs = 0;
    QObject::connect(&edit_, &KuvoEdit::KeyDown, [&] { ++downs; });
    for (const auto &p : presses) {
        sendKey(edit_, QEvent::KeyPress, Qt::Key_Insert, p.modifiers, {}, p.autoRepeat);
        EXPECT_EQ(edit_.overwriteMode(), p.overwriteAfter);
    }
    // KeyDown is sent for each of the six presses, also for the repeated one and for those that do
    // not toggle.
    EXPECT_EQ(downs, 6);
    typeKey(edit_, Qt::Key_X, u"x"_s);
    EXPECT_EQ(edit_.toPlainText(), u"xbc"_s);
}

// ---- input-method composition -------------------------------------------------------

using Attributes = QList<QInputMethodEvent::Attribute>;

// Start and length count within the composition, not within the paragraph.
QInputMethodEvent::Attribute textFormat(int start, int length, const QTextCharFormat &format)
{
    return {QInputMethodEvent::TextFormat, start, length, QVariant(format)};
}

// What an input method puts on composition text that is not the clause being converted.
QTextCharFormat underlined()
{
    QTextCharFormat f;
    f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    return f;
}

// Reversed colours, as an input method marks the clause being converted.
QTextCharFormat highlighted()
{
    QTextCharFormat f;
    f.setBackground(QColor(Qt::darkBlue));
    f.setForeground(QColor(Qt::white));
    return f;
}

// Text colour and background of each composition character, from the formats
// the control laid the block out with.
std::vector<std::pair<QColor, QColor>> compositionColours(const KuvoEdit &edit, int from, int length)
{
    const TextBlock block = edit.document()->findBlock(from);
    // The layout's ranges count within the paragraph with the composition inserted, so document
    // positions are turned into offsets from the block's start. If several ranges cover a
    // character, the last one counts. Where there is no layout or no range, the colours stay
    // invalid and match no expected pair.
    const QTextLayout *layout = edit.paragraphLayout(block.blockNumber());
    const QList<QTextLayout::FormatRange> formats = layout ? layout->formats() : QList<QTextLayout::FormatRange>();
    std::vector<std::pair<QColor, QColor>> colours;
    for (int i = from - block.position(); i < from - block.position() + length; ++i) {
        std::pair<QColor, QColor> c;
        for (const QTextLayout::FormatRange &r : formats)
            if (i >= r.start && i < r.start + r.length)
                c = {r.format.foreground().color(), r.format.background().color()};
        colours.push_back(c);
    }
    return colours;
}

TEST_F(KuvoEditTest, ImeColoursStartAsThePlatformsAndCanBeSet)
{
    const ImeColors defaults = edit_.GetImeColor();
    for (const COMPCOLOR &c : defaults) {
        EXPECT_TRUE(c.crText.isValid());
        EXPECT_TRUE(c.crBackground.isValid());
        EXPECT_NE(c.crText, c.crBackground);
    }
    ImeColors colours = defaults;
    // Changes one field of one entry; the effects of that entry, checked below, must come through
    // unchanged.
    colours[3].crText = QColor(1, 2, 3);
    edit_.SetImeColor(colours);
    EXPECT_EQ(edit_.GetImeColor()[3].crText, QColor(1, 2, 3));
    EXPECT_EQ(edit_.GetImeColor()[3].dwEffects, defaults[3].dwEffects);
}

TEST_F(KuvoEditTest, ImeColoursPaintTheComposition)
{
    ImeColors colours = edit_.GetImeColor();
    const QColor input(0, 0, 255), inputBack(255, 255, 255);
    const QColor target(0, 0, 0), targetBack(0, 255, 255);
    // Differs from the input colours by 1, which the eye cannot see but the comparison can: taking
    // one entry for the other would fail.
    const QColor converted(0, 0, 254), convertedBack(254, 255, 255);
    colours[0] = {input, inputBack, CFE_UNDERLINE};
    colours[1] = {target, targetBack, 0};
    colours[2] = {converted, convertedBack, CFE_BOLD};
    colours[3] = {QColor(255, 255, 255), QColor(0, 0, 255), 0};
    edit_.SetImeColor(colours);
    edit_.setPlainText(u"ab"_s);
    place(2);
    using Colours = std::vector<std::pair<QColor, QColor>>;

    // Typing: the whole composition underlined, nothing converted yet.
    {
        // The Cursor attribute says where the caret stands in the composition and brings no
        // format, so it must not affect the colours.
        QInputMethodEvent e(u"にほんご"_s, Attributes{textFormat(0, 4, underlined()),
                                                      {QInputMethodEvent::Cursor, 4, 1, QVariant()}});
        QCoreApplication::sendEvent(&edit_, &e);
    }
    EXPECT_EQ(compositionColours(edit_, 2, 4), Colours(4, {input, inputBack}));
    EXPECT_EQ(edit_.Text(), "ab") << "the composition is no part of the text yet";
    EXPECT_EQ(edit_.TextLength(), 2);

    // Converting: the target clause reversed over the underline, the rest converted.
    {
        // The two ranges overlap on the first two characters. The reversed one makes these the
        // target, entry 1, and 語, which has the underline alone, becomes converted, entry 2. The
        // same underline over the whole composition meant entry 0 above, when no clause was
        // reversed.
        QInputMethodEvent e(u"日本語"_s, Attributes{textFormat(0, 3, underlined()), textFormat(0, 2, highlighted())});
        QCoreApplication::sendEvent(&edit_, &e);
    }
    EXPECT_EQ(compositionColours(edit_, 2, 3),
              (Colours{{target, targetBack}, {target, targetBack}, {converted, convertedBack}}));
    // The effects word applies too, and the input method's underline stays.
    const TextBlock block = edit_.document()->findBlock(2);
    bool sawBold = false;
    ASSERT_NE(edit_.paragraphLayout(block.blockNumber()), nullptr);
    for (const QTextLayout::FormatRange &r : edit_.paragraphLayout(block.blockNumber())->formats()) {
        // The composition starts at 2 behind "ab", so its third character, the converted one, is
        // at 4. It should be bold by the effects of entry 2 and keep the underline that the input
        // method gave it.
        if (r.start == 4) {
            sawBold = r.format.fontWeight() == QFont::Bold;
            EXPECT_EQ(r.format.underlineStyle(), QTextCharFormat::SingleUnderline);
        }
    }
    EXPECT_TRUE(sawBold);

    // Text with no format from the input method is coloured all the same.
    {
        QInputMethodEvent e(u"かな"_s, Attributes{});
        QCoreApplication::sendEvent(&edit_, &e);
    }
    EXPECT_EQ(compositionColours(edit_, 2, 2), Colours(2, {input, inputBack}));

    // Committing ends the composition.
    {
        // Without a composition string of its own the event clears the composition, and the commit
        // string goes into the text.
        QInputMethodEvent e;
        e.setCommitString(u"日本語"_s);
        QCoreApplication::sendEvent(&edit_, &e);
    }
    EXPECT_EQ(edit_.toPlainText(), u"ab日本語"_s);
    // 2 bytes for "ab" and 6 for the three kanji, which count now that they are part of the text.
    EXPECT_EQ(edit_.TextLength(), 8);
    ASSERT_NE(edit_.paragraphLayout(0), nullptr);
    EXPECT_TRUE(edit_.paragraphLayout(0)->preeditAreaText().isEmpty());
    // The colours of the composition must go with it, or the committed text would stay painted in
    // them.
    EXPECT_TRUE(edit_.paragraphLayout(0)->formats().isEmpty());
}

TEST_F(KuvoEditTest, VerticalWritingCountsColumnsAndKeepsTheDocument)
{
    edit_.SetFont(QFont(u"Noto Sans CJK JP"_s, 12));
    const int paragraph = 60;
    edit_.setPlainText(QString(paragraph, QChar(u'あ')) + u"\nxyz"_s);
    // Selects the second and third characters, which become bold. The probe at position 2 below
    // looks for this after the direction has changed.
    place(3, 1);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    edit_.mergeCurrentCharFormat(bold);
    edit_.SetModified(false);
    place(paragraph + 2, paragraph + 1);
    // Replaces the selected x, which gives one undo step and sets the modified flag, both of which
    // have to outlast the change of direction.
    edit_.insertPlainText(u"X"_s);
    ASSERT_TRUE(edit_.Modified());
    place(paragraph + 3, paragraph + 2);

    EXPECT_FALSE(edit_.Vertical());
    edit_.SetVertical(true);
    EXPECT_TRUE(edit_.Vertical());
    // The document is as it was: text, selection, formats, modified flag, undo.
    EXPECT_EQ(edit_.toPlainText(), QString(paragraph, QChar(u'あ')) + u"\nXyz"_s);
    EXPECT_EQ(edit_.textCursor().anchor(), paragraph + 2);
    EXPECT_EQ(edit_.textCursor().position(), paragraph + 3);
    TextCursor probe(edit_.document());
    probe.setPosition(2);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(edit_.Modified());

    // CaretPos counts columns as lines.
    const int lastColumn = walkCaretPos(paragraph);
    EXPECT_GE(lastColumn, 2) << "60 characters should fill several columns of a 300 pixel high control";
    place(paragraph + 3);
    // Two single-byte characters into "Xyz", in the column after the last one of the first
    // paragraph.
    EXPECT_EQ(edit_.CaretPos(), QPoint(2, lastColumn + 1));

    // One step takes back the X and returns the x, so changing the direction has added no step of
    // its own to the history.
    edit_.document()->undo();
    EXPECT_EQ(edit_.toPlainText(), QString(paragraph, QChar(u'あ')) + u"\nxyz"_s);
    edit_.SetVertical(false);
    EXPECT_FALSE(edit_.Vertical());
}

} // namespace
} // namespace kuvo
