// A paragraph too long to be shaped whole is shaped a window of lines at a
// time: what the view draws, where it puts the caret and what a click finds
// must be what one layout of the whole paragraph at the same breaks gives,
// across window boundaries, for every alignment, after an edit and with a
// composition in it.

#include "layout/line_breaker.h"
#include "layout/long_paragraph.h"
#include "text/text_document.h"
#include "view/view_fixture.h"

#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>

namespace kuvo {
namespace {

// Kinsoku marks, small kana, Latin words, tabs, runs of spaces and half-width
// kana, over many windows of lines.
QString longParagraph()
{
    const QString mix = QStringLiteral(
        "吾輩は猫である。名前はまだ無い。「どこで生れたか」とんと見当がつかぬ。ちょっとまってください、"
        "コーヒーショップ。The quick brown fox jumps over the lazy dog while internationalization waits. "
        "名前\t値\tcolumn\tend ab cd  ef   gh    ij ｶﾀｶﾅﾃﾞｶｲﾀﾌﾞﾝｼｮｳﾃﾞｽ｡ KUVOは2026年（予定）、100本。");
    QString text;
    while (text.size() <= LongParagraph::kLongerThan * 2)
        text += mix;
    return text;
}

class LongParagraphTest : public ViewFixture {
protected:
    void SetUp() override
    {
        showWith(QFont(QStringLiteral("Noto Sans CJK JP"), 12), QSize(300, 400));
        setText(QStringLiteral("前の段落\n") + longParagraph() + QStringLiteral("\n後の段落"));
        view_.clearFocus(); // no caret in the pictures
    }

    TextBlock paragraph() const { return view_.document()->findBlockByNumber(1); }

    // The whole paragraph laid out in one QTextLayout at the line breaker's
    // breaks, as the view lays out a paragraph of ordinary length; its
    // composition (if any) at composingAt.
    struct Reference {
        std::unique_ptr<QTextLayout> layout;
        std::vector<int> starts;
    };
    Reference reference(const QString &preedit = {}, int composingAt = 0) const
    {
        QString text = paragraph().text();
        text.insert(composingAt, preedit);
        const QFont font = view_.document()->defaultFont();
        const qreal width = view_.viewport()->width() - 2 * margin();
        Reference ref;
        bool simple = false;
        breakLines(text, FontAdvances::of(font), width, view_.document()->defaultTextOption().tabStopDistance(),
                   &ref.starts, &simple);
        EXPECT_TRUE(simple);
        ref.layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option = view_.document()->defaultTextOption();
        option.setAlignment(paragraph().blockFormat().alignment());
        EXPECT_TRUE(layOutAtBreaks(ref.layout.get(), option, width, ref.starts, int(text.size())));
        return ref;
    }

    void align(Qt::Alignment alignment)
    {
        TextCursor all(view_.document());
        all.select(TextCursor::Document);
        QTextBlockFormat format;
        format.setAlignment(alignment);
        all.mergeBlockFormat(format);
        QApplication::processEvents();
    }

    // Shows the paragraph's line `line` at the top of the viewport.
    void scrollTo(int line)
    {
        view_.verticalScrollBar()->setValue(int(view_.blockIndex().prefix(1).lines) + line);
        QApplication::processEvents();
    }

    // What the viewport shows, and the reference drawn the same way with the
    // paragraph's line `line` at the top and the selection from..to.
    void expectSamePicture(const Reference &ref, int line, int from, int to)
    {
        const int start = paragraph().position();
        setPosition(start + to, start + from);
        view_.clearFocus();
        scrollTo(line);
        const QImage shown = view_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

        QImage expected(shown.size(), QImage::Format_RGB32);
        expected.setDevicePixelRatio(shown.devicePixelRatio());
        const QPalette palette = view_.palette();
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), palette.brush(QPalette::Base));
        painter.setPen(palette.color(QPalette::Text));
        // Selected to the paragraph's break: the last line's rest is selected too.
        const int size = int(ref.layout->text().size());
        QTextLayout::FormatRange selection;
        selection.start = from;
        selection.length = std::min(to, size) - from;
        selection.format.setBackground(palette.brush(QPalette::Active, QPalette::Highlight));
        selection.format.setForeground(palette.brush(QPalette::Active, QPalette::HighlightedText));
        if (to > size)
            selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        // (The last lines cannot be scrolled to the top.)
        const int shownLine = view_.firstVisibleLine() - int(view_.blockIndex().prefix(1).lines);
        const qreal top = -ref.layout->lineAt(shownLine).y();
        ref.layout->draw(&painter, QPointF(margin(), top), {selection}, QRectF(expected.rect()));
        painter.end();

        // Down to the paragraph's last line (the next paragraph follows).
        const QTextLine last = ref.layout->lineAt(ref.layout->lineCount() - 1);
        const int bottom = std::min(shown.height(), int(top + last.y() + last.height()));
        int differing = 0;
        for (int y = 0; y < bottom; ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0) << "from line " << line << ", selected " << from << ".." << to;
        if (differing && qEnvironmentVariableIsSet("KUVO_TEST_PICTURES")) {
            shown.save(QStringLiteral("/tmp/long-shown-%1.png").arg(line));
            expected.save(QStringLiteral("/tmp/long-expected-%1.png").arg(line));
        }
    }

    // Caret places, lines and clicks at sample positions around window
    // boundaries and at the end, against the reference.
    void expectSamePlaces(const Reference &ref)
    {
        const int start = paragraph().position();
        const int firstLine = int(view_.blockIndex().prefix(1).lines);
        std::vector<int> samples = {0, int(paragraph().length() - 1)};
        for (std::size_t line = LongParagraph::kWindowLines; line < ref.starts.size();
             line += 3 * LongParagraph::kWindowLines / 2) {
            samples.push_back(ref.starts[line] - 1);
            samples.push_back(ref.starts[line]);
            samples.push_back(ref.starts[line] + 3);
        }
        for (const int relative : samples) {
            SCOPED_TRACE(relative);
            const QTextLine line = ref.layout->lineForTextPosition(relative);
            ASSERT_TRUE(line.isValid());
            EXPECT_EQ(view_.displayLineOf(start + relative), firstLine + line.lineNumber());
            scrollTo(line.lineNumber());
            const QRect caret = view_.rectAt(start + relative);
            EXPECT_EQ(caret.x(), int(std::floor(margin() + line.cursorToX(relative))));
            EXPECT_EQ(caret.y(), qRound((firstLine + line.lineNumber() - view_.firstVisibleLine()) * line.height()));
            EXPECT_EQ(caret.height(), qRound(line.height()));
            // A click there finds what it finds in the whole layout.
            // (Spaces hang past the edge, where no click reaches.)
            if (caret.x() < view_.viewport()->width() - 1) {
                EXPECT_EQ(view_.positionAt(caret.center()), start + line.xToCursor(caret.center().x() - margin()));
            }
        }
    }
};

TEST_F(LongParagraphTest, IsShapedInWindowsYetDrawnAndPlacedAsOneLayout)
{
    for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
        SCOPED_TRACE(int(alignment));
        align(alignment);
        const Reference ref = reference();
        ASSERT_GT(ref.starts.size(), std::size_t(3 * LongParagraph::kWindowLines));
        EXPECT_EQ(view_.blockIndex().at(1).lines, std::int64_t(ref.starts.size()));

        // Across the first window boundary, a selection running over it; in
        // the middle; the last lines, the paragraph's break selected too.
        const int boundary = LongParagraph::kWindowLines;
        expectSamePicture(ref, boundary - 5, ref.starts[boundary - 2] + 4, ref.starts[boundary + 1] + 2);
        expectSamePicture(ref, 2 * boundary + 7, ref.starts[2 * boundary + 8], ref.starts[2 * boundary + 9]);
        const int last = int(ref.starts.size()) - 1;
        expectSamePicture(ref, last - 3, ref.starts[last - 1] + 1, int(paragraph().length()));
        expectSamePlaces(ref);
        // Never shaped whole.
        EXPECT_EQ(view_.paragraphLayout(1), nullptr);
    }
}

TEST_F(LongParagraphTest, TypingAndAWiderViewKeepItExact)
{
    const int start = paragraph().position();
    setPosition(start + 20000);
    view_.setFocus();
    for (const QString &typed : {QStringLiteral("あ"), QStringLiteral("\t"), QStringLiteral("」")})
        press(0, Qt::NoModifier, typed);
    press(Qt::Key_Backspace);
    view_.resize(413, 400);
    QApplication::processEvents();
    EXPECT_EQ(paragraph().text().mid(20000, 2), QStringLiteral("あ\t"));

    const Reference ref = reference();
    view_.completeLayout();
    EXPECT_EQ(view_.blockIndex().at(1).lines, std::int64_t(ref.starts.size()));
    expectSamePicture(ref, LongParagraph::kWindowLines - 3, ref.starts[10], ref.starts[LongParagraph::kWindowLines + 2]);
    expectSamePlaces(ref);
    EXPECT_EQ(view_.paragraphLayout(1), nullptr);
}

TEST_F(LongParagraphTest, ACompositionStandsInItsLineWithoutShapingItWhole)
{
    const int start = paragraph().position();
    const int at = 30000;
    setPosition(start + at);
    view_.setFocus();
    const QString preedit = QStringLiteral("にほんごにゅうりょく");
    QInputMethodEvent composing(preedit, {{QInputMethodEvent::Cursor, int(preedit.size()), 1, {}}});
    QApplication::sendEvent(&view_, &composing);
    QApplication::processEvents();

    const Reference ref = reference(preedit, at);
    EXPECT_EQ(view_.blockIndex().at(1).lines, std::int64_t(ref.starts.size()));
    // The caret after the composition, where the whole layout has it.
    const int caretAt = at + int(preedit.size());
    const QTextLine line = ref.layout->lineForTextPosition(caretAt);
    scrollTo(line.lineNumber());
    EXPECT_EQ(view_.rectAt(-1).x(), int(std::floor(margin() + line.cursorToX(caretAt))));
    EXPECT_EQ(view_.rectAt(-1).y(), 0);
    EXPECT_EQ(view_.paragraphLayout(1), nullptr);

    QInputMethodEvent commit;
    commit.setCommitString(preedit);
    QApplication::sendEvent(&view_, &commit);
    EXPECT_EQ(paragraph().text().mid(at, preedit.size()), preedit);
}

} // namespace
} // namespace kuvo
