// The text store is checked against QTextDocument, edited through
// QTextCursor the way the editor edits: after every edit, undo and redo both
// must hold the same characters, paragraphs, formats and history.

#include "text/text_cursor.h"
#include "text/text_store.h"
#include "store_oracle.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <array>
#include <cstdint>
#include <functional>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

using namespace oracle;

// The same document twice, edited alike.
class Twins {
public:
    // Undo is switched on outright, since the comparisons after an undo mean nothing unless both
    // copies record their edits; the store is given no such call.
    Twins() { doc_.setUndoRedoEnabled(true); }

    // Turns a small number into one of the oracle's formats, so that both copies get equal formats
    // and a test can draw one by number.
    QTextCharFormat formatFor(int kind) const { return formatOf(kind); }

    // With inBlock the document's insertion is wrapped in an edit block, which sets it apart from
    // typing. The store gets the same plain call in either case, so how it joins insertions has to
    // come out right without that hint.
    void insert(int position, const QString &text, int kind, bool inBlock)
    {
        // The cursor lives for this one edit, so no selection or pending format carries over from
        // an earlier one.
        QTextCursor cursor(&doc_);
        cursor.setPosition(position);
        if (inBlock)
            cursor.beginEditBlock();
        cursor.insertText(text, formatFor(kind));
        if (inBlock)
            cursor.endEditBlock();
        // The store's insert takes a format by index, so the format is first looked up there; the
        // indexes belong to the store and are not compared with the document's.
        store_.insert(position, text, store_.charFormatIndex(formatFor(kind)));
    }

    // Characters typed one after the other from position on.
    void type(int position, const QString &text, int kind)
    {
        // One call per character, each just behind the last: type(2, "xyz") inserts at 2, 3 and 4.
        // Whether they become one undo step is left to both sides, and a break in the text is
        // typed like the other characters.
        for (int i = 0; i < text.size(); ++i)
            insert(position + i, text.mid(i, 1), kind, false);
    }

    // A selection taken out: a step of its own.
    void remove(int from, int to)
    {
        // QTextCursor makes a removed selection an undo step of its own; the begin and end calls
        // around the store's removal do the same, or it could join a delete just before it. With
        // from equal to to, neither side may gain a step.
        selection(from, to).removeSelectedText();
        store_.beginEditBlock();
        store_.remove(from, to);
        store_.endEditBlock();
    }

    // Takes the character behind the caret at position, with no edit block on either side, so that
    // deletes in a row may join into one step.
    void deleteAt(int position)
    {
        QTextCursor cursor(&doc_);
        cursor.setPosition(position);
        cursor.deleteChar();
        store_.remove(position, position + 1);
    }

    // Here position is the caret, and the character before it goes: backspace(5) removes character
    // 4. It must be above 0, or the store would be asked to remove from -1; the random test checks
    // this before calling.
    void backspace(int position)
    {
        QTextCursor cursor(&doc_);
        cursor.setPosition(position);
        cursor.deletePreviousChar();
        store_.remove(position - 1, position);
    }

    // Changes the properties the format holds and leaves the others. On an empty range a
    // QTextCursor merely alters the format it would insert with, and this one is then discarded,
    // so the store must change nothing either.
    void mergeCharFormat(int from, int to, int kind)
    {
        selection(from, to).mergeCharFormat(formatFor(kind));
        store_.mergeCharFormat(from, to, formatFor(kind));
    }

    // Merges into the format the paragraph itself carries, apart from those of its characters;
    // expectSame compares the two separately. Paragraphs count from 0.
    void mergeBlockCharFormat(int paragraph, int kind)
    {
        QTextCursor(doc_.findBlockByNumber(paragraph)).mergeBlockCharFormat(formatFor(kind));
        store_.mergeBlockCharFormat(paragraph, formatFor(kind));
    }

    // Replaces the block format of the paragraphs that from and to lie in, and of those between
    // them.
    void setAlignment(int from, int to, Qt::Alignment alignment)
    {
        QTextBlockFormat format;
        format.setAlignment(alignment);
        selection(from, to).setBlockFormat(format);
        // The store wants paragraph numbers, both ends included, so from equal to to still means
        // one paragraph, as it does for a QTextCursor without a selection.
        store_.setBlockFormat(store_.paragraphAt(from), store_.paragraphAt(to), format);
    }

    // May be called with nothing left to undo; both copies must then stay as they are. The same
    // goes for redo.
    void undo()
    {
        doc_.undo();
        store_.undo();
    }
    void redo()
    {
        doc_.redo();
        store_.redo();
    }
    // Marks both copies unmodified, as a save would. This bears on the history as well: typing
    // before and after a save is one of the cases compared further down.
    void save()
    {
        doc_.setModified(false);
        store_.setModified(false);
    }

    // Counts the closing paragraph separator too, so an empty document has 1 and the last place a
    // caret can stand is this less 1.
    int characterCount() const { return doc_.characterCount(); }

    // Everything the store answers, against the document.
    void expectSame(const std::string &after) const
    {
        // A failed ASSERT leaves this function but not its caller, so callers that go on editing
        // must look at HasFatalFailure themselves.
        SCOPED_TRACE(after);
        // The document marks breaks with U+2029 and the store's whole text with a newline, so one
        // is turned into the other. Text and counts are compared first, because the checks below
        // walk positions taken from the document.
        ASSERT_EQ(shown(store_.wholeText()), shown(doc_.toRawText().replace(QChar::ParagraphSeparator, u'\n')));
        ASSERT_EQ(store_.characterCount(), doc_.characterCount());
        ASSERT_EQ(store_.paragraphCount(), doc_.blockCount());
        // Reaches the closing separator at the last position. No translation is made here: at a
        // break the store must answer the document's own character, although its whole text shows
        // a newline.
        for (int p = 0; p < doc_.characterCount(); ++p)
            ASSERT_EQ(store_.characterAt(p), doc_.characterAt(p)) << "at " << p;
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            const int n = block.blockNumber();
            // For "abcdef\nghij" paragraph 0 starts at 0 with length 6, and paragraph 1 at 7 with
            // length 4.
            ASSERT_EQ(store_.paragraphStart(n), block.position()) << "paragraph " << n;
            // A QTextBlock's length includes its separator and the store's does not, hence the 1
            // taken off.
            ASSERT_EQ(store_.paragraphLength(n), block.length() - 1) << "paragraph " << n;
            // The position of the separator itself belongs to the paragraph it ends: in
            // "abcdef\nghij" position 6 is still paragraph 0.
            ASSERT_EQ(store_.paragraphAt(block.position() + block.length() - 1), n);
            ASSERT_EQ(store_.paragraphText(n), block.text());
            // Formats are compared by what they hold, not by index, as each side numbers its own.
            ASSERT_EQ(store_.blockFormat(store_.blockFormatIndexOf(n)).alignment(), block.blockFormat().alignment())
                << "paragraph " << n;
            ASSERT_EQ(lookOf(store_.charFormat(store_.blockCharFormatIndex(n))), lookOf(block.charFormat()))
                << "own format of paragraph " << n;
            // The runs give each character its format, and two runs next to
            // each other never have the same one.
            const std::vector<TextStore::FormatRun> runs = store_.paragraphRuns(n);
            for (std::size_t r = 1; r < runs.size(); ++r)
                ASSERT_NE(runs[r].format, runs[r - 1].format);
            // An empty paragraph has no fragments and passes straight through. Going character by
            // character keeps the check free of where the document happens to split its fragments.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                for (int p = fragment.position(); p < fragment.position() + fragment.length(); ++p) {
                    const Look look = lookOf(fragment.charFormat());
                    // The format is asked for in two ways, by position here and through the
                    // paragraph's runs below, and both answers must match the document.
                    ASSERT_EQ(lookOf(store_.charFormat(store_.charFormatIndexAt(p))), look)
                        << "at " << p << ", the document's " << describe(look);
                    // Run starts count from the paragraph's start and must ascend for this search.
                    // It finds the first run starting beyond the character, so the one before it
                    // covers the character: with runs at 0 and 4, offset 5 yields the end, and the
                    // run before that is the one at 4.
                    auto run = std::upper_bound(runs.begin(), runs.end(), p - block.position(),
                                                [](int q, const TextStore::FormatRun &r) { return q < r.start; });
                    // Some run has to start at or before the character; stepping back from the
                    // first run would be undefined.
                    ASSERT_NE(run, runs.begin());
                    ASSERT_EQ(lookOf(store_.charFormat(std::prev(run)->format)), look) << "run at " << p;
                }
            }
        }
        // The history is compared by whether a step is there to take. Where one step ends and the
        // next begins shows when the tests undo and redo and compare the texts in between.
        ASSERT_EQ(store_.isUndoAvailable(), doc_.isUndoAvailable());
        ASSERT_EQ(store_.isRedoAvailable(), doc_.isRedoAvailable());
        ASSERT_EQ(store_.isModified(), doc_.isModified());
    }

    const TextStore &store() const { return store_; }
    // The carets further down need a store they can change. An edit made straight through this or
    // document() reaches one copy, so the caller must make the same edit in the other.
    TextStore &store() { return store_; }
    QTextDocument &document() { return doc_; }

private:
    // The anchor stays at from and the caret ends at to; equal values give a cursor without a
    // selection.
    QTextCursor selection(int from, int to)
    {
        QTextCursor cursor(&doc_);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        return cursor;
    }

    QTextDocument doc_;
    TextStore store_;
};

// Makes 400 random edits for each of four fixed seeds and compares the copies after each one. The
// trace names seed, step and edit, so a failure can be run again.
TEST(TextStoreTest, EditsUndoAndRedoAgreeWithQTextDocument)
{
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        // All draws of a run come from this one source, so an added or moved draw changes the
        // steps that follow it.
        Choices choose(seed);
        Twins twins;
        for (int step = 0; step < 400; ++step) {
            // The caret's last place. In an empty document it is 0, and the draw below can then
            // give nothing but 0.
            const int end = twins.characterCount() - 1;
            const int at = choose.below(end + 1);
            // Reaches at most 13 characters on and stops before the closing separator, which no
            // edit may take. It may equal at, so empty ranges are tried too.
            const int to = std::min(end, at + choose.below(14));
            std::string what;
            // Eleven equal chances: insertion and undo have two each, and the last is shared by
            // redo and save, with a save one time in three.
            switch (choose.below(11)) {
            case 0:
            case 1:
                what = "insert";
                twins.insert(at, someText(choose, 8), choose.below(3), true);
                break;
            case 2:
                what = "remove";
                twins.remove(at, to);
                break;
            case 3: {
                what = "typing";
                // Drawn once for the whole run, since a change of format would break the typing
                // into several steps.
                const int kind = choose.below(3);
                QString typed;
                for (int n = choose.below(4) + 1; n > 0; --n)
                    typed += QChar(u"pqr字"[choose.below(4)]);
                twins.type(at, typed, kind);
                break;
            }
            case 4:
                // One: QTextDocument joins backspaces only over characters
                // that went in together (see the table below).
                what = "backspace";
                // At 0 there is no character before the caret to take.
                if (at > 0)
                    twins.backspace(at);
                break;
            case 5:
                what = "character format";
                twins.mergeCharFormat(at, to, choose.below(3));
                break;
            case 6:
                // (Not the first paragraph's: QTextDocument leaves that out
                // of its history, see below.)
                what = "own format";
                // With three paragraphs the draw is 0 or 1, which makes paragraph 1 or 2. With a
                // single one there is nothing to choose from.
                if (twins.store().paragraphCount() > 1)
                    twins.mergeBlockCharFormat(1 + choose.below(twins.store().paragraphCount() - 1), choose.below(3));
                break;
            case 7:
                what = "alignment";
                twins.setAlignment(at, to, std::array{Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}[choose.below(3)]);
                break;
            case 8:
            case 9:
                what = "undo";
                // One to three undos in a row leave steps to redo, which a later edit then has to
                // discard alike on both sides. There may be fewer steps left than undos asked for.
                for (int n = choose.below(3) + 1; n > 0; --n)
                    twins.undo();
                break;
            default:
                // The name drawn here also decides the branch below, so the trace cannot disagree
                // with what was done.
                what = choose.below(3) == 0 ? "save" : "redo";
                if (what == "save")
                    twins.save();
                else
                    twins.redo();
            }
            twins.expectSame("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + what);
            // Without this the test would go on editing two copies that already differ, and report
            // the consequences instead of the cause.
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// The table gives no expected number of steps: QTextDocument's own grouping is the measure, found
// by undoing and redoing one step at a time.
TEST(TextStoreTest, TypingIsOneStepUntilSomethingElseComesBetween)
{
    struct Case {
        const char *name;
        std::function<void(Twins &)> edits;
    };
    // The edits start from "abcdef\nghij", whose break is at 6. In the case over a break,
    // backspaces at 8, 7 and 6 take "g", the break and "f". In the last case "xy" goes in at 2 and
    // 3, and backspaces at 4 and 3 take it out again.
    const Case cases[] = {
        {"typed characters", [](Twins &t) { t.type(2, u"xyz"_s, 0); }},
        {"typing after a save", [](Twins &t) { t.type(2, u"x"_s, 0); t.save(); t.type(3, u"y"_s, 0); }},
        {"typing elsewhere", [](Twins &t) { t.type(2, u"x"_s, 0); t.type(6, u"y"_s, 0); }},
        {"typing in another format", [](Twins &t) { t.type(2, u"x"_s, 0); t.type(3, u"y"_s, 1); }},
        {"a break typed", [](Twins &t) { t.type(2, u"x\ny"_s, 0); }},
        {"backspaces", [](Twins &t) { t.backspace(5); t.backspace(4); t.backspace(3); }},
        {"backspace over a break", [](Twins &t) { t.backspace(8); t.backspace(7); t.backspace(6); }},
        {"deletes", [](Twins &t) { t.deleteAt(2); t.deleteAt(2); }},
        {"a selection taken out", [](Twins &t) { t.deleteAt(2); t.remove(2, 3); }},
        {"typed then taken back", [](Twins &t) { t.type(2, u"xy"_s, 0); t.backspace(4); t.backspace(3); }},
    };
    for (const Case &c : cases) {
        Twins twins;
        // Put in through an edit block, so the starting text is the oldest step, and undoing far
        // enough takes it out as well.
        twins.insert(0, u"abcdef\nghij"_s, 0, true);
        c.edits(twins);
        // Compares before it undoes: the first pass sees the edits untouched, the last the state
        // after three undos. The fourth undo is not compared itself; the redos start from it.
        for (int undo = 0; undo < 4; ++undo) {
            twins.expectSame(std::string(c.name) + ", undone " + std::to_string(undo) + " times");
            twins.undo();
        }
        // Steps forward again and compares after each redo, which may find nothing more to redo.
        for (int redo = 0; redo < 4; ++redo) {
            twins.redo();
            twins.expectSame(std::string(c.name) + ", redone " + std::to_string(redo + 1) + " times");
        }
    }
}

// Where the store keeps more than QTextDocument does: the first paragraph's
// own format goes into the history too, and backspaces run on as one step
// over characters that went in at different times.
TEST(TextStoreTest, TakesBackWhatQTextDocumentWouldNot)
{
    TextStore store;
    store.insert(0, u"ab"_s, 0);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    // This step also stands between the two insertions, so "cd" cannot join "ab" in the history.
    store.mergeBlockCharFormat(0, italic);
    store.insert(2, u"cd"_s, 0);
    EXPECT_TRUE(store.charFormat(store.blockCharFormatIndex(0)).fontItalic());
    // Backspaces at 4, 3 and 2 take "d", "c" and "b". The last of these went in with the first
    // insertion, the other two with the second.
    for (int at = 4; at > 1; --at)
        store.remove(at - 1, at);
    ASSERT_EQ(store.wholeText(), u"a"_s);
    store.undo();
    EXPECT_EQ(store.wholeText(), u"abcd"_s) << "the three backspaces are one step";
    // The first of these takes out "cd" and the second the italic of paragraph 0. The insertion of
    // "ab" is still in the history and stays.
    store.undo();
    store.undo();
    EXPECT_EQ(store.wholeText(), u"ab"_s);
    EXPECT_FALSE(store.charFormat(store.blockCharFormatIndex(0)).fontItalic());
}

// A replacement is one change, told once with what it took out, and undone
// and redone at once: text, character formats and block formats.
TEST(TextStoreTest, AReplacementIsOneChangeThatTellsWhatItTook)
{
    TextStore store;
    store.insert(0, u"head\nold one\nold two\ntail"_s, 0);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Centres paragraph 2, "old two", before the listener is set, so this is not told.
    store.setBlockFormat(2, 2, centred);
    // Index 0 is taken to be the block format of paragraphs nobody has changed; the blocks told
    // below confirm it for paragraph 1.
    const int plain = 0, centre = store.blockFormatIndexOf(2);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const int boldIndex = store.charFormatIndex(bold);
    // Holds copies of the text and the blocks, because what taken() points to is gone once the
    // listener has returned.
    struct Told {
        int position, removed, added;
        QString taken;
        std::vector<int> blocks;
    };
    std::vector<Told> told;
    // The insertion and the centring came earlier, so what is told from here on belongs to the
    // replacement. The listener's last argument plays no part in this test.
    store.setChangeListener([&](int position, int removed, int added, bool) {
        const TextStore::Piece *taken = store.taken();
        told.push_back({position, removed, added, taken ? taken->text : u"(none)"_s,
                        taken ? taken->blocks : std::vector<int>{}});
    });

    // From "one" to "two": "new\nmore\nlines", its second paragraph bold.
    const int from = 9, to = 20;
    ASSERT_EQ(store.text(from, to), u"one\nold two"_s);
    // The runs count from the start of the new text: "more" begins at 4 in bold, and the break
    // behind it, at 8, is plain again. The block formats go to "new", "more" and "lines" in turn,
    // the first landing on the paragraph that begins with "old ".
    store.replaceFormatted(from, to, u"new\nmore\nlines"_s, {{0, 0}, {4, boldIndex}, {8, 0}}, {plain, centre, plain});
    const QString replaced = u"head\nold new\nmore\nlines\ntail"_s;
    EXPECT_EQ(store.wholeText(), replaced);
    // Asserted rather than expected, since told[0] is read next.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].position, from);
    EXPECT_EQ(told[0].removed, to - from);
    // "new", "more" and "lines" are 3, 4 and 5 characters, and two breaks make it 14.
    EXPECT_EQ(told[0].added, 14);
    EXPECT_EQ(told[0].taken, u"one\nold two"_s);
    // One format for each paragraph the old stretch touched, even though it began in the middle of
    // paragraph 1.
    EXPECT_EQ(told[0].blocks, (std::vector<int>{plain, centre}));
    EXPECT_EQ(store.taken(), nullptr) << "only while it is told";
    // Position 13 is the "m" of "more". After the undo below, the same position holds the "o" of
    // "old two" and must be plain again.
    EXPECT_EQ(store.charFormatIndexAt(from + 4), boldIndex);
    EXPECT_EQ(store.blockFormatIndexOf(2), centre);
    EXPECT_EQ(store.blockFormatIndexOf(3), plain);

    told.clear();
    store.undo();
    EXPECT_EQ(store.wholeText(), u"head\nold one\nold two\ntail"_s);
    ASSERT_EQ(told.size(), 1u);
    // For the undo the roles are exchanged: what goes out now is the new text.
    EXPECT_EQ(told[0].taken, u"new\nmore\nlines"_s);
    EXPECT_EQ(store.charFormatIndexAt(from + 4), 0);
    EXPECT_EQ(store.blockFormatIndexOf(1), plain);
    EXPECT_EQ(store.blockFormatIndexOf(2), centre);
    EXPECT_EQ(store.paragraphCount(), 4);

    told.clear();
    store.redo();
    EXPECT_EQ(store.wholeText(), replaced);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].taken, u"one\nold two"_s);
    EXPECT_EQ(store.charFormatIndexAt(from + 4), boldIndex);
    // Three paragraphs stand where two were, so four become five, and the undo above went back to
    // four.
    EXPECT_EQ(store.paragraphCount(), 5);
}

// A replacement of nearly all of a big text trades the store's characters
// for the new ones rather than copying them: what stays around the stretch,
// what was taken, undo and redo and the edits after them come out as with a
// copy, whether the text grows or shrinks, and the caller's copy of the new
// text is left alone.
TEST(TextStoreTest, AReplacementOfNearlyAllOfABigTextKeepsWhatAroundIt)
{
    struct Case {
        const char *name;
        int head, tail; // characters kept before and after the stretch
        int oldLines, newLines;
    };
    // The sizes around the stretch are what matters: 20,000 lines of "old" come to 168,890
    // characters, beside which 7 and 12 are next to nothing, while 60,000 on either side leave the
    // stretch little more than half of the text.
    const Case cases[] = {
        {"all", 0, 0, 20'000, 20'000},
        {"few around, grows", 7, 12, 20'000, 30'000},
        {"few around, shrinks", 30, 3, 30'000, 20'000},
        {"much around (copied)", 60'000, 60'000, 20'000, 20'000},
    };
    // Each line ends in a break, so count lines make count + 1 paragraphs, the last one empty
    // until something follows.
    const auto lines = [](const QString &word, int count) {
        QString out;
        for (int i = 0; i < count; ++i)
            out += word + QString::number(i) + u'\n';
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Neither has a break in it: the head joins the first line and the tail becomes the last
        // paragraph, so the paragraph counts depend on the lines alone.
        const QString head = QString(c.head, u'h'), tail = QString(c.tail, u't');
        const QString before = lines(u"old"_s, c.oldLines), after = lines(u"new"_s, c.newLines);
        const QString original = head + before + tail;
        TextStore store;
        store.insert(0, original, 0);
        QString taken;
        // Keeps what the latest change took out, and leaves the former value where a change has
        // nothing to show.
        store.setChangeListener([&](int, int, int, bool) {
            if (store.taken())
                taken = store.taken()->text;
        });
        const QString replacement = after; // shared with `after`
        // One block format per paragraph of the new text, which has one more paragraph than it has
        // breaks.
        const std::vector<int> blocks(c.newLines + 1, 0);
        // The argument is a further share of the same characters. If the store wrote into them
        // without first taking its own copy, replacement and after would change with it.
        store.replaceFormatted(c.head, c.head + int(before.size()), QString(replacement), {{0, 0}}, blocks);
        const QString replaced = head + after + tail;
        EXPECT_EQ(store.wholeText(), replaced);
        EXPECT_EQ(taken, before);
        EXPECT_EQ(replacement, after);
        EXPECT_EQ(store.paragraphCount(), c.newLines + 1);
        EXPECT_EQ(store.paragraphText(c.newLines), tail);

        store.undo();
        // The undo puts the old stretch back between head and tail, so the trade has to work in
        // this direction too, growing where the replacement shrank.
        EXPECT_EQ(store.wholeText(), original);
        EXPECT_EQ(taken, after);
        EXPECT_EQ(store.paragraphCount(), c.oldLines + 1);
        store.redo();
        EXPECT_EQ(store.wholeText(), replaced);
        EXPECT_EQ(taken, before);

        // Typing in the middle and at the end moves the gap in the traded
        // characters and grows them.
        const int middle = c.head + int(after.size()) / 2;
        store.insert(middle, u"typed"_s, 0);
        // The position is asked for after "typed" went in, so it is the new end. The 5000 lines
        // are 43,890 characters more.
        store.insert(store.characterCount() - 1, lines(u"more"_s, 5000), 0);
        EXPECT_EQ(store.wholeText(), (replaced.left(middle) + u"typed"_s + replaced.mid(middle) + lines(u"more"_s, 5000)));
        // Three steps go back: the lines at the end, "typed", and the replacement itself. The
        // original text was a single insertion before them and remains.
        store.undo();
        store.undo();
        store.undo();
        EXPECT_EQ(store.wholeText(), original);
    }
}

// Appended text must survive an undo of what was typed before it, and must not become a step of
// its own.
TEST(TextStoreTest, AppendedTextStaysOutOfTheHistory)
{
    TextStore store;
    store.insert(0, u"typed"_s, 0);
    // Each of the three kinds of break becomes one newline, the pair \r\n included, so four
    // paragraphs result and not five.
    store.appendUnrecorded(u"\r\nfirst\rsecond\u2029third"_s, store.charFormatIndex(QTextCharFormat()));
    EXPECT_EQ(store.wholeText(), u"typed\nfirst\nsecond\nthird"_s);
    EXPECT_EQ(store.paragraphCount(), 4);
    store.undo();
    // The undo takes "typed" from in front of the appended text, which moves up by five
    // characters.
    EXPECT_EQ(store.wholeText(), u"\nfirst\nsecond\nthird"_s);
    EXPECT_FALSE(store.isUndoAvailable());
    store.redo();
    EXPECT_EQ(store.paragraphText(0), u"typed"_s);
    // "typed", "first" and "second" with their breaks are 6, 6 and 7 characters, so the fourth
    // paragraph starts at 19.
    EXPECT_EQ(store.paragraphStart(3), 19);
}

// Edits far apart move the gap across most of the text, and growing the
// buffer moves the text after the gap: both must keep every character.
TEST(TextStoreTest, EditsAnywhereInALargeTextKeepEveryCharacter)
{
    // The expected text is a plain QString given the same edits; no QTextDocument takes part here.
    TextStore store;
    QString expected;
    QString line = u"日本語のテキスト abc ｶﾅ\n"_s;
    // The line has 16 characters, so the text grows to 320,000. None of it is recorded, which
    // makes it the state the undos at the end come back to.
    for (int i = 0; i < 20000; ++i) {
        store.appendUnrecorded(line, 0);
        expected += line;
    }
    Choices choose(7);
    for (int i = 0; i < 200; ++i) {
        // The end of the text counts as a place too, so insertions can land behind the last
        // character.
        const int at = choose.below(int(expected.size()) + 1);
        if (choose.below(2) == 0) {
            // The number tells the insertions apart, and every fifth i adds a break, so the
            // paragraphs shift as well.
            const QString text = QString::number(i) + (i % 5 == 0 ? u"\n"_s : QString());
            store.insert(at, text, 0);
            expected.insert(at, text);
        } else {
            // Up to 39 characters, cut off at the end of the text; an empty range is possible.
            const int to = std::min<int>(int(expected.size()), at + choose.below(40));
            store.remove(at, to);
            expected.remove(at, to - at);
        }
        // The store counts its closing break and the QString has none, hence the 1. The characters
        // themselves are compared once, after the loop.
        ASSERT_EQ(store.characterCount(), expected.size() + 1);
    }
    EXPECT_EQ(store.wholeText(), expected);
    EXPECT_EQ(store.paragraphCount(), expected.count(u'\n') + 1);
    // Asks the store when to stop, as the number of steps depends on which edits have joined.
    while (store.isUndoAvailable())
        store.undo();
    EXPECT_EQ(store.wholeText(), line.repeated(20000));
}

// ---- TextCursor ------------------------------------------------------------------

// Two carets in each document, edited through alike: the store's
// TextCursor must do what QTextCursor does, and both must follow the
// other's edits the same way.
class CursorTwins {
public:
    CursorTwins()
    {
        // These carets stay for the whole run, unlike the passing cursors inside Twins, so they
        // show how a caret follows edits made elsewhere.
        for (int i = 0; i < 2; ++i) {
            ours_[i] = TextCursor(&twins_.store());
            theirs_[i] = QTextCursor(&twins_.document());
        }
    }

    // Undo and redo go through here, as they belong to the document and not to a caret.
    Twins &twins() { return twins_; }
    TextCursor &ours(int i) { return ours_[i]; }
    QTextCursor &theirs(int i) { return theirs_[i]; }

    // Compares the copies first and then both carets, including the one that did nothing in this
    // step, which must have moved with the other's edit.
    void expectSame(const std::string &after)
    {
        twins_.expectSame(after);
        // The call above returns here even after a failure; carets in differing texts would add
        // nothing.
        if (testing::Test::HasFatalFailure())
            return;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(after + ", caret " + std::to_string(i));
            const TextCursor &o = ours_[i];
            const QTextCursor &t = theirs_[i];
            ASSERT_EQ(o.position(), t.position());
            ASSERT_EQ(o.anchor(), t.anchor());
            // Compared without translation, so the breaks inside a selection must be U+2029, as
            // QTextCursor gives them.
            ASSERT_EQ(o.selectedText(), t.selectedText());
            ASSERT_EQ(o.blockNumber(), t.blockNumber());
            ASSERT_EQ(o.atBlockStart(), t.atBlockStart());
            ASSERT_EQ(o.atBlockEnd(), t.atBlockEnd());
            ASSERT_EQ(o.atEnd(), t.atEnd());
            // Also shows a format set without a selection, which waits in the caret for the next
            // insertion and appears nowhere in the text.
            ASSERT_EQ(lookOf(o.charFormat()), lookOf(t.charFormat()));
            ASSERT_EQ(lookOf(o.blockCharFormat()), lookOf(t.blockCharFormat()));
            ASSERT_EQ(o.blockFormat().alignment(), t.blockFormat().alignment());
        }
    }

private:
    // Declared before the carets and so destroyed after them: they point into its store and
    // document.
    Twins twins_;
    TextCursor ours_[2];
    QTextCursor theirs_[2];
};

TEST(TextCursorTest, DoesWhatQTextCursorDoes)
{
    for (std::uint64_t seed : {11u, 12u, 13u, 14u}) {
        Choices choose(seed);
        CursorTwins carets;
        Twins &twins = carets.twins();
        for (int step = 0; step < 400; ++step) {
            // Draws which of the two carets acts in this step; the other merely follows.
            const int i = choose.below(2);
            TextCursor &ours = carets.ours(i);
            QTextCursor &theirs = carets.theirs(i);
            const int end = twins.characterCount() - 1;
            std::string what;
            // Of fifteen values 0 to 12 have cases of their own, and 13 and 14 fall through to
            // undo or redo.
            switch (choose.below(15)) {
            case 0:
            case 1: {
                what = "set position";
                const int to = choose.below(end + 1);
                // Keeping the anchor half the time leaves selections behind for the edits of later
                // steps.
                const bool keep = choose.below(2) == 0;
                ours.setPosition(to, keep ? TextCursor::KeepAnchor : TextCursor::MoveAnchor);
                theirs.setPosition(to, keep ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
                break;
            }
            case 2: {
                what = "move";
                // Pairs the same move for both classes, so that one draw picks it for both. A
                // failure message gives the move by its index here.
                static constexpr std::pair<TextCursor::MoveOperation, QTextCursor::MoveOperation> moves[] = {
                    {TextCursor::Start, QTextCursor::Start},
                    {TextCursor::End, QTextCursor::End},
                    {TextCursor::StartOfBlock, QTextCursor::StartOfBlock},
                    {TextCursor::EndOfBlock, QTextCursor::EndOfBlock},
                    {TextCursor::NextBlock, QTextCursor::NextBlock},
                    {TextCursor::PreviousBlock, QTextCursor::PreviousBlock},
                    {TextCursor::NextCharacter, QTextCursor::NextCharacter},
                    {TextCursor::PreviousCharacter, QTextCursor::PreviousCharacter},
                };
                const int which = choose.below(8);
                const auto [o, t] = moves[which];
                const bool keep = choose.below(2) == 0;
                const int n = choose.below(3) + 1;
                const int from = ours.position();
                // The return value must agree as well, notably where the text ends before n moves
                // are made. The message is spelled out because this fails before expectSame sets
                // its trace.
                ASSERT_EQ(ours.movePosition(o, keep ? TextCursor::KeepAnchor : TextCursor::MoveAnchor, n),
                          theirs.movePosition(t, keep ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor, n))
                    << "seed " << seed << ", step " << step << ": move " << which << " x" << n << " from " << from
                    << " in " << shown(twins.store().wholeText());
                break;
            }
            case 3:
            case 4: {
                what = "insert text";
                QString text = someText(choose, 6);
                // (QTextCursor kept on insert puts each paragraph of the
                // text before the last.)
                if (theirs.keepPositionOnInsert())
                    text.remove(QRegularExpression(u"[\n\r\u2029]"_s));
                // Without a format the text takes the one the caret holds, so both ways of
                // inserting are tried.
                if (choose.below(2) == 0) {
                    ours.insertText(text);
                    theirs.insertText(text);
                } else {
                    const QTextCharFormat format = twins.formatFor(choose.below(3));
                    ours.insertText(text, format);
                    theirs.insertText(text, format);
                }
                break;
            }
            case 5:
                what = "remove selected text";
                // Without a selection nothing may happen, and no step may appear in the history.
                ours.removeSelectedText();
                theirs.removeSelectedText();
                break;
            case 6:
                what = choose.below(2) == 0 ? "delete" : "backspace";
                if (what == "delete") {
                    ours.deleteChar();
                    theirs.deleteChar();
                } else {
                    ours.deletePreviousChar();
                    theirs.deletePreviousChar();
                }
                break;
            case 7: {
                what = "character format";
                const QTextCharFormat format = twins.formatFor(choose.below(3));
                // Merging leaves the properties the format does not name, while setting replaces
                // the lot. Without a selection either one affects just what the caret inserts
                // next.
                if (choose.below(2) == 0) {
                    ours.mergeCharFormat(format);
                    theirs.mergeCharFormat(format);
                } else {
                    ours.setCharFormat(format);
                    theirs.setCharFormat(format);
                }
                break;
            }
            case 8: {
                what = "block format";
                QTextBlockFormat format;
                format.setAlignment(std::array{Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}[choose.below(3)]);
                if (choose.below(2) == 0) {
                    ours.setBlockFormat(format);
                    theirs.setBlockFormat(format);
                } else {
                    ours.mergeBlockFormat(format);
                    theirs.mergeBlockFormat(format);
                }
                break;
            }
            case 9:
                // (QTextDocument leaves the first paragraph's own format out
                // of its history.)
                what = "own format";
                // The start of the selection is enough to ask about: if it lies beyond paragraph
                // 0, so does the rest.
                if (ours.store()->paragraphAt(ours.selectionStart()) > 0) {
                    const QTextCharFormat format = twins.formatFor(choose.below(3));
                    ours.mergeBlockCharFormat(format);
                    theirs.mergeBlockCharFormat(format);
                }
                break;
            case 10:
                what = "keep position on insert";
                // A caret in this state stays in front of text inserted at its place instead of
                // moving behind it. The setting lasts until a later step turns it back.
                ours.setKeepPositionOnInsert(!ours.keepPositionOnInsert());
                theirs.setKeepPositionOnInsert(!theirs.keepPositionOnInsert());
                break;
            case 12: {
                // The other caret's selection, copied and pasted here.
                what = "paste";
                // Both copies are made before either caret inserts, since the paste may change the
                // very text that was copied.
                const QTextDocumentFragment ourCopy = carets.ours(1 - i).selection();
                const QTextDocumentFragment theirCopy = carets.theirs(1 - i).selection();
                ASSERT_EQ(shown(ourCopy.toRawText()), shown(theirCopy.toRawText()));
                ours.insertFragment(ourCopy);
                theirs.insertFragment(theirCopy);
                break;
            }
            case 11:
                what = "select";
                // Selecting a block in Qt also takes the break before it where there is one, which
                // the store's cursor has to copy.
                if (choose.below(2) == 0) {
                    ours.select(TextCursor::Document);
                    theirs.select(QTextCursor::Document);
                } else {
                    ours.select(TextCursor::BlockUnderCursor);
                    theirs.select(QTextCursor::BlockUnderCursor);
                }
                break;
            default:
                // Called on the documents and not through a caret, so both carets have to follow
                // it like somebody else's edit.
                what = choose.below(2) == 0 ? "undo" : "redo";
                if (what == "undo")
                    twins.undo();
                else
                    twins.redo();
            }
            carets.expectSame("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + what
                              + " by caret " + std::to_string(i));
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(TextCursorTest, IsNullOnceItsStoreIsGone)
{
    // Declared outside the block so that it outlives the store it is given inside.
    TextCursor cursor;
    {
        TextStore store;
        cursor = TextCursor(&store);
        cursor.insertText(u"abc"_s);
        EXPECT_EQ(cursor.position(), 3);
        // The copy ends before the store does, and its going must not cut the original off.
        const TextCursor copy = cursor;
        EXPECT_EQ(copy.position(), 3);
    }
    // The end of the store has to reach the cursor, or the two calls below would use a store that
    // no longer exists.
    EXPECT_TRUE(cursor.isNull());
    cursor.insertText(u"x"_s); // nothing to do, nothing to crash
    EXPECT_EQ(cursor.selectedText(), QString());
}

} // namespace
} // namespace kuvo
