// The highlight of a searched text's matches in the shown paragraphs, read
// back from the painted pixels: the tint lies where the matches are and
// nowhere else, in horizontal and vertical writing, on a light and a dark
// palette; it follows the text as it changes and goes when taken away.

#include "text/text_document.h"
#include "view/text_view.h"
#include "view/view_fixture.h"

#include <QFont>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

struct Look {
    const char *name;
    bool vertical;
    QColor base, text;
};

class HighlightTest : public ViewFixture, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override
    {
        QPalette palette = view_.palette();
        palette.setColor(QPalette::Base, GetParam().base);
        palette.setColor(QPalette::Text, GetParam().text);
        palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        view_.setPalette(palette);
        QFont font(u"Noto Sans CJK JP"_s);
        font.setPixelSize(20);
        showWith(font, QSize(400, 300));
        view_.setVertical(GetParam().vertical);
        QApplication::processEvents();
    }

    QImage shown() { return view_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Where the characters from..to are painted: between the caret
    // rectangles of their two ends (within one line or column).
    QRect boxOf(int from, int to) const { return view_.rectAt(from).united(view_.rectAt(to)); }

    static bool isTint(QRgb pixel, const QColor &tint)
    {
        const QColor c(pixel);
        return std::abs(c.red() - tint.red()) <= 8 && std::abs(c.green() - tint.green()) <= 8
               && std::abs(c.blue() - tint.blue()) <= 8;
    }

    // The tinted pixels inside the boxes (each counted on its own) and
    // outside all of them (two pixels around each box left out: the edges
    // of a character cell round either way).
    struct Count {
        std::vector<int> inside;
        int outside = 0;
    };
    Count tinted(const std::vector<QRect> &boxes)
    {
        const QImage image = shown();
        const QColor tint = view_.highlightColor();
        Count count{std::vector<int>(boxes.size(), 0), 0};
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!isTint(image.pixel(x, y), tint))
                    continue;
                bool near = false;
                for (std::size_t i = 0; i < boxes.size(); ++i) {
                    if (boxes[i].contains(x, y))
                        ++count.inside[i];
                    near = near || boxes[i].adjusted(-2, -2, 2, 2).contains(x, y);
                }
                count.outside += near ? 0 : 1;
            }
        }
        return count;
    }
};

TEST_P(HighlightTest, TintLiesOnEveryShownMatchAndNowhereElse)
{
    // "犬" at 2, 4 and 6 (two paragraphs), and not in the rest.
    setText(u"猫と犬\n犬猫犬\n鳥と魚"_s);
    setPosition(10);
    view_.setHighlightedText(u"犬"_s);
    ASSERT_TRUE(view_.hasHighlight());
    const std::vector<QRect> matches{boxOf(2, 3), boxOf(4, 5), boxOf(6, 7)};
    const Count count = tinted(matches);
    for (std::size_t i = 0; i < matches.size(); ++i)
        EXPECT_GT(count.inside[i], 20) << "match " << i << " at " << matches[i].x() << ',' << matches[i].y();
    EXPECT_EQ(count.outside, 0);
    // The tint reads against the background and is not the selection's.
    EXPECT_NE(view_.highlightColor(), GetParam().base);
    EXPECT_NE(view_.highlightColor(), view_.palette().color(QPalette::Highlight));
}

TEST_P(HighlightTest, SelectedMatchShowsTheSelectionOverTheTint)
{
    setText(u"猫と犬\n犬猫犬"_s);
    setPosition(5, 4); // the second "犬" selected, as find leaves it
    view_.setHighlightedText(u"犬"_s);
    const Count count = tinted({boxOf(2, 3), boxOf(4, 5), boxOf(6, 7)});
    EXPECT_GT(count.inside[0], 20);
    EXPECT_EQ(count.inside[1], 0);
    EXPECT_GT(count.inside[2], 20);
}

TEST_P(HighlightTest, TintFollowsTheTextAndGoesWhenTakenAway)
{
    setText(u"猫と犬\n鳥"_s);
    setPosition(5);
    view_.setHighlightedText(u"犬"_s);
    ASSERT_GT(tinted({boxOf(2, 3)}).inside[0], 20);
    // Typing the word again in the second paragraph tints it there too.
    press(Qt::Key_unknown, Qt::NoModifier, u"犬"_s);
    QApplication::processEvents();
    const Count typed = tinted({boxOf(2, 3), boxOf(5, 6)});
    EXPECT_GT(typed.inside[1], 20);
    EXPECT_EQ(typed.outside, 0);
    // The word edited away: no tint anywhere.
    setText(u"猫と猫\n鳥"_s);
    EXPECT_EQ(tinted({}).outside, 0);
    // Taken away: none either, with the word back.
    setText(u"猫と犬\n鳥"_s);
    view_.setHighlightedText({});
    EXPECT_FALSE(view_.hasHighlight());
    EXPECT_EQ(tinted({}).outside, 0);
}

TEST_P(HighlightTest, MatchScrolledIntoViewIsTinted)
{
    // The only match lies far below the first screen.
    QString text;
    for (int i = 0; i < 200; ++i)
        text += u"猫猫猫\n"_s;
    text += u"犬\n"_s;
    setText(text);
    setPosition(0);
    view_.setHighlightedText(u"犬"_s);
    EXPECT_EQ(tinted({}).outside, 0);
    setPosition(200 * 4); // the caret to the match's paragraph, shown
    QApplication::processEvents();
    const Count count = tinted({boxOf(200 * 4, 200 * 4 + 1)});
    EXPECT_GT(count.inside[0], 20);
    EXPECT_EQ(count.outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Looks, HighlightTest,
                         ::testing::Values(Look{"Light", false, Qt::white, Qt::black},
                                           Look{"Dark", false, QColor(30, 30, 30), QColor(230, 230, 230)},
                                           Look{"VerticalLight", true, Qt::white, Qt::black},
                                           Look{"VerticalDark", true, QColor(30, 30, 30), QColor(230, 230, 230)}),
                         [](const ::testing::TestParamInfo<Look> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kuvo
