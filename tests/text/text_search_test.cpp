#include "text/text_search.h"

#include <gtest/gtest.h>

#include <QList>
#include <QRegularExpression>

#include <utility>
#include <vector>

namespace kuvo::test {
namespace {

using namespace Qt::StringLiterals;

SearchOptions withCase() { return {.matchCase = true}; }
SearchOptions words() { return {.wholeWord = true}; }
SearchOptions expression() { return {.matchCase = true, .regularExpression = true}; }
SearchOptions width() { return {.ignoreWidth = true}; }
SearchOptions kana() { return {.ignoreKana = true}; }
SearchOptions widthAndKana() { return {.ignoreWidth = true, .ignoreKana = true}; }

struct Case {
    const char *name;
    QString text;
    QString what;
    SearchOptions options;
    QList<QString> found; // every match, in order
};

// Every match from the start, as next() walks them.
QList<QString> allMatches(const TextSearch &search, const QString &text)
{
    QList<QString> found;
    for (TextMatch m = search.next(text, 0, text.size()); m.found();
         m = search.next(text, m.length > 0 ? m.end() : m.start + 1, text.size())) {
        found << text.sliced(m.start, m.length);
        if (found.size() > 100)
            break;
    }
    return found;
}

TEST(TextSearchTest, MatchesAsTheOptionsSay)
{
    const Case cases[] = {
        {"case ignored", u"Kuvo kuvo KUVO"_s, u"kuvo"_s, {}, {u"Kuvo"_s, u"kuvo"_s, u"KUVO"_s}},
        {"case kept", u"Kuvo kuvo KUVO"_s, u"kuvo"_s, withCase(), {u"kuvo"_s}},
        {"full-width case ignored", u"ＡＢＣ ａｂｃ"_s, u"ａｂｃ"_s, {}, {u"ＡＢＣ"_s, u"ａｂｃ"_s}},
        {"a plain text is not an expression", u"a.c abc (x)"_s, u"a.c"_s, {}, {u"a.c"_s}},
        {"brackets taken as they are", u"f(x) fx"_s, u"(x)"_s, {}, {u"(x)"_s}},
        {"across a line break", u"一行\n二行"_s, u"行\r\n二"_s, {}, {u"行\n二"_s}},
        {"whole word in ASCII", u"cat concat cat_x cat."_s, u"cat"_s, words(), {u"cat"_s, u"cat"_s}},
        {"whole word ends where kanji meets kana", u"東京タワーと京都"_s, u"タワー"_s, words(), {u"タワー"_s}},
        {"whole word not inside kanji", u"東京都と京"_s, u"京"_s, words(), {u"京"_s}},
        {"whole word kanji before okurigana", u"走る走った"_s, u"走"_s, words(), {u"走"_s, u"走"_s}},
        {"whole word not inside katakana", u"カタカナ"_s, u"カナ"_s, words(), {}},
        {"whole word next to Latin", u"Qtのテスト"_s, u"Qt"_s, words(), {u"Qt"_s}},
        {"full-width finds ASCII", u"ABC abc ＡＢＣ"_s, u"ＡＢＣ"_s, width(), {u"ABC"_s, u"abc"_s, u"ＡＢＣ"_s}},
        {"ASCII finds full-width", u"ＡＢＣ１２３"_s, u"abc123"_s, width(), {u"ＡＢＣ１２３"_s}},
        {"width kept without the option", u"ABC ＡＢＣ"_s, u"ABC"_s, {}, {u"ABC"_s}},
        {"half-width katakana finds full-width", u"カタカナ"_s, u"ｶﾀｶﾅ"_s, width(), {u"カタカナ"_s}},
        {"full-width finds half-width", u"ｶﾀｶﾅ"_s, u"カタカナ"_s, width(), {u"ｶﾀｶﾅ"_s}},
        {"voiced half-width is one character", u"ｶﾞｲﾄﾞ ガイド"_s, u"ガイド"_s, width(), {u"ｶﾞｲﾄﾞ"_s, u"ガイド"_s}},
        {"voiced pattern in half-width", u"ガイド"_s, u"ｶﾞｲﾄﾞ"_s, width(), {u"ガイド"_s}},
        {"カ does not find the start of ｶﾞ", u"ｶﾞ ｶ"_s, u"カ"_s, width(), {u"ｶ"_s}},
        {"semi-voiced", u"ﾊﾟﾝ パン バン"_s, u"パン"_s, width(), {u"ﾊﾟﾝ"_s, u"パン"_s}},
        {"ヴ from ｳﾞ", u"ｳﾞｧｲｵﾘﾝ"_s, u"ヴァイオリン"_s, width(), {u"ｳﾞｧｲｵﾘﾝ"_s}},
        {"hiragana finds katakana", u"カタカナ かたかな"_s, u"かたかな"_s, kana(), {u"カタカナ"_s, u"かたかな"_s}},
        {"katakana finds hiragana", u"ひらがな"_s, u"ヒラガナ"_s, kana(), {u"ひらがな"_s}},
        {"kana kept without the option", u"カタカナ かたかな"_s, u"かたかな"_s, {}, {u"かたかな"_s}},
        {"hiragana finds half-width katakana", u"ｶﾀｶﾅ"_s, u"かたかな"_s, widthAndKana(), {u"ｶﾀｶﾅ"_s}},
        {"a surrogate pair is one character", u"𠮷野家 吉野家"_s, u"𠮷"_s, {}, {u"𠮷"_s}},
        {"a surrogate pair as a whole word", u"𠮷と𠮷野"_s, u"𠮷"_s, words(), {u"𠮷"_s}},
        {"expression with groups", u"2026-12-18 と 1999-01-02"_s, uR"((\d{4})-(\d\d)-(\d\d))"_s, expression(),
         {u"2026-12-18"_s, u"1999-01-02"_s}},
        {"expression at line starts", u"一\n二"_s, u"^"_s, expression(), {u""_s, u""_s}},
        {"expression at line ends", u"一\n二"_s, u"$"_s, expression(), {u""_s, u""_s}},
        {"expression across a line break", u"です。\nである"_s, uR"(。\n)"_s, expression(), {u"。\n"_s}},
        {"expression with width and kana", u"ｶﾀｶﾅ123 カタカナ１２３"_s, uR"(かたかな\d+)"_s,
         {.regularExpression = true, .ignoreWidth = true, .ignoreKana = true}, {u"ｶﾀｶﾅ123"_s, u"カタカナ１２３"_s}},
        {"widened expression keeps its quantifiers and classes", u"aa ａａａ b"_s, uR"(a{2,3}|[b])"_s,
         {.regularExpression = true, .ignoreWidth = true}, {u"aa"_s, u"ａａａ"_s, u"b"_s}},
        {"widened expression keeps its groups", u"ab ＡＢ"_s, uR"((?<x>a)(?:b))"_s,
         {.regularExpression = true, .ignoreWidth = true}, {u"ab"_s, u"ＡＢ"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextSearch search(c.what, c.options);
        ASSERT_TRUE(search.isValid()) << search.error().toStdString() << " in " << search.pattern().toStdString();
        EXPECT_EQ(allMatches(search, c.text), c.found) << search.pattern().toStdString();
    }
}

TEST(TextSearchTest, FindsWithinARangeBothWays)
{
    const QString text = u"あいう あいう あいう"_s;
    const TextSearch search(u"あいう"_s, {});
    EXPECT_EQ(search.next(text, 1, text.size()).start, 4);
    // A match must end by the range's end.
    EXPECT_FALSE(search.next(text, 9, 10).found());
    EXPECT_EQ(search.previous(text, 0, text.size()).start, 8);
    EXPECT_EQ(search.previous(text, 0, 10).start, 4);
    EXPECT_FALSE(search.previous(text, 5, 10).found());

    // Backwards over a text longer than the stretch looked at first.
    QString longText = u"目印"_s + QString(100000, u'x');
    EXPECT_EQ(TextSearch(u"目印"_s, {}).previous(longText, 0, longText.size()).start, 0);
    longText += u"目印"_s;
    EXPECT_EQ(TextSearch(u"目印"_s, {}).previous(longText, 0, longText.size()).start, 100002);
    // Whole words backwards skip what is not one.
    EXPECT_EQ(TextSearch(u"cat"_s, words()).previous(u"cat concat"_s, 0, 10).start, 0);
}

TEST(TextSearchTest, BackwardsTheRangesEndIsNotTakenForALinesEnd)
{
    // Where the range ends inside a line, $, \b and look-aheads see what
    // follows: no match at the cut.
    const QString text = u"ab\ncd ef"_s;
    struct Case {
        const char *what;
        qsizetype to, found;
    };
    const Case cases[] = {
        {"$", 4, 2}, {"$", 3, 2}, {"$", 2, 2}, {"$", 8, 8}, {"c\\b", 4, -1}, {"d(?! )", 5, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.to);
        EXPECT_EQ(TextSearch(QString::fromUtf8(c.what), expression()).previous(text, 0, c.to).start, c.found);
    }
}

TEST(TextSearchTest, FindsWhatTheExpressionFindsCheckingTheTextItself)
{
    // The search tells by blocks of code units whether a text is whole
    // UTF-16 and only then spares PCRE2 its own check: a surrogate at a
    // block's edge, a pair across one, must be told as PCRE2 tells them.
    const QChar high(0xD842), low(0xDFB7);
    const auto x = [](qsizetype n) { return QString(n, u'x'); };
    const QString texts[] = {
        x(70) + u"ab"_s,
        x(63) + high + low + u"ab"_s,         // a pair across the first block's end
        x(62) + high + low + u"ab"_s,         // a pair ending a block
        x(63) + high + u"ab"_s,               // a lone high surrogate ending a block
        x(64) + low + u"ab"_s,                // a lone low surrogate starting one
        u"ab"_s + x(61) + high + x(64) + u"y"_s, // lone, after the match
        u"ab"_s + x(125) + low,               // lone, at the very end
        u"ab"_s + x(124) + high + low,        // a pair at the very end
        u"ab"_s + x(20) + low + high + u"ab"_s, // the halves the wrong way round
        QString(high) + u"ab"_s,              // lone at the start
    };
    const TextSearch search(u"ab"_s, withCase());
    const QRegularExpression oracle(search.pattern(), QRegularExpression::UseUnicodePropertiesOption);
    for (const QString &text : texts) {
        for (qsizetype from : {qsizetype(0), qsizetype(3), qsizetype(66), text.size() - 2}) {
            SCOPED_TRACE(text.size());
            SCOPED_TRACE(from);
            const QRegularExpressionMatch expected = oracle.match(text, from);
            const TextMatch found = search.next(text, from, text.size());
            EXPECT_EQ(found.start, expected.hasMatch() ? expected.capturedStart() : -1);
        }
    }
}

// Every match of the search's own expression in text[from, to), none
// overlapping, as PCRE2 finds them: what the plain scan must give.
std::vector<std::pair<qsizetype, qsizetype>> expressionMatches(const TextSearch &search, const QString &text,
                                                               qsizetype from, qsizetype to)
{
    const QRegularExpression oracle(search.pattern(), QRegularExpression::UseUnicodePropertiesOption);
    std::vector<std::pair<qsizetype, qsizetype>> found;
    const QString subject = text.first(to);
    for (qsizetype at = from;;) {
        const QRegularExpressionMatch m = oracle.match(subject, at);
        if (!m.hasMatch())
            break;
        found.emplace_back(m.capturedStart(), m.capturedLength());
        at = m.capturedEnd();
    }
    return found;
}

TEST(TextSearchTest, APlainWordWithItsCaseIsFoundWhereTheExpressionFindsIt)
{
    // A word with its case kept and no other option is found by a scan,
    // not by the expression: at every range the matches are the same.
    struct Case {
        const char *name;
        QString text;
        QString what;
    };
    const Case cases[] = {
        {"overlapping candidates", u"aaa aaaa"_s, u"aa"_s},
        {"at both ends of the text", u"目印の単語と目印の単語"_s, u"目印の単語"_s},
        {"the rare character without the rest", u"単語 語単 の単語単語"_s, u"の単語"_s},
        {"case counts", u"Kuvo kuvo KUVO kUVO"_s, u"kuvo"_s},
        {"across a line break, written CR LF", u"一行\n二行\n一行\n二"_s, u"行\r\n二"_s},
        {"a surrogate pair", u"𠮷野家 𠮷 吉𠮷"_s, u"𠮷"_s},
        {"one character", u"xあxあx"_s, u"x"_s},
        {"not there", u"abcabc"_s, u"abd"_s},
        // Not whole UTF-16: the expression's way, which checks the text.
        {"a lone surrogate", u"ab"_s + QChar(0xD842) + u"ab ab"_s, u"ab"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextSearch search(c.what, withCase());
        ASSERT_TRUE(search.isValid());
        const qsizetype size = c.text.size();
        for (const auto &[from, to] : std::vector<std::pair<qsizetype, qsizetype>>{
                 {0, size}, {1, size}, {0, size - 1}, {2, size - 2}, {size - 1, size}, {0, 0}}) {
            // The oracle checks the text from its start, which a start
            // inside a pair fails: no range of the editor starts there.
            if (from < size && c.text[from].isLowSurrogate())
                continue;
            SCOPED_TRACE(from);
            SCOPED_TRACE(to);
            const auto expected = expressionMatches(search, c.text, from, to);
            std::vector<std::pair<qsizetype, qsizetype>> found;
            for (const TextMatch &m : search.all(c.text, from, to))
                found.emplace_back(m.start, m.length);
            EXPECT_EQ(found, expected);
            const TextMatch first = search.next(c.text, from, to);
            EXPECT_EQ(first.start, expected.empty() ? -1 : expected.front().first);
        }
    }
    // The scan's own edge: found at the very start and ending at the very end.
    const QString text = u"aaa"_s;
    const std::vector<TextMatch> all = TextSearch(u"aa"_s, withCase()).all(text, 0, text.size());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].start, 0);
    // Backwards too the matches are those found walking forwards.
    EXPECT_EQ(TextSearch(u"aa"_s, withCase()).previous(text, 0, text.size()).start, 0);
    EXPECT_EQ(TextSearch(u"aa"_s, withCase()).next(text, 1, text.size()).start, 1);
}

TEST(TextSearchTest, APlainWordWithOtherOptionsIsStillFoundByItsExpression)
{
    // Case ignored, whole words, width and kana are the expression's: all() gives what next() walks.
    const Case cases[] = {
        {"case ignored", u"aa AA aA"_s, u"aa"_s, {}, {u"aa"_s, u"AA"_s, u"aA"_s}},
        {"whole words", u"aa aaa aa"_s, u"aa"_s, {.matchCase = true, .wholeWord = true}, {u"aa"_s, u"aa"_s}},
        {"width", u"ab ａｂ"_s, u"ab"_s, {.matchCase = true, .ignoreWidth = true}, {u"ab"_s, u"ａｂ"_s}},
        {"kana", u"かな カナ"_s, u"かな"_s, {.matchCase = true, .ignoreKana = true}, {u"かな"_s, u"カナ"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextSearch search(c.what, c.options);
        QList<QString> found;
        for (const TextMatch &m : search.all(c.text, 0, c.text.size()))
            found << c.text.sliced(m.start, m.length);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(allMatches(search, c.text), c.found);
    }
}

TEST(TextSearchTest, AnInvalidExpressionSaysWhyAndWhere)
{
    for (const SearchOptions &options : {expression(), SearchOptions{.regularExpression = true, .ignoreWidth = true}}) {
        const TextSearch search(u"かな(ab"_s, options);
        EXPECT_FALSE(search.isValid());
        EXPECT_FALSE(search.error().isEmpty());
        EXPECT_EQ(search.errorOffset(), 5);
        EXPECT_FALSE(search.next(u"かな(ab"_s, 0, 5).found());
    }
    const TextSearch empty(QString(), {});
    EXPECT_FALSE(empty.isValid());
    EXPECT_TRUE(empty.error().isEmpty());
}

TEST(TextSearchTest, ReplacementsTakeGroupsInExpressionsOnly)
{
    const QString text = u"日付 2026-12-18 です"_s;
    const TextSearch dates(uR"((\d{4})-(\d\d)-(\d\d))"_s, expression());
    const TextMatch m = dates.next(text, 0, text.size());
    ASSERT_TRUE(m.found());
    EXPECT_EQ(dates.replacement(text, m, uR"(\3/\2/\1 (\0)\n\t\\)"_s), u"18/12/2026 (2026-12-18)\n\t\\"_s);

    const TextSearch plain(u"です"_s, {});
    const TextMatch p = plain.next(text, 0, text.size());
    EXPECT_EQ(plain.replacement(text, p, uR"(\1である)"_s), uR"(\1である)"_s);

    // A greedy group is taken as it matched, not as it would in more text.
    const QString longer = u"aaa"_s;
    const TextSearch greedy(u"(a+)"_s, expression());
    const TextMatch g = greedy.next(longer, 0, 2);
    EXPECT_EQ(greedy.replacement(longer, g, uR"([\1])"_s), u"[aa]"_s);
}

} // namespace
} // namespace kuvo::test
