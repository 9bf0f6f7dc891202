#include "text/text_search.h"

#include "text/sjis_offsets.h"

#include <QChar>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>

namespace kuvo {

namespace {

// ---- the forms a character takes ---------------------------------------------

// Half-width katakana and punctuation (U+FF61..U+FF9F) as their full-width forms.
constexpr std::array<char16_t, 0x3F> kFullOfHalf = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',
    u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ',
    u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
    u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜'};
constexpr char16_t kHalfFirst = 0xFF61, kHalfVoiced = 0xFF9E, kHalfSemiVoiced = 0xFF9F;

bool isHalfWidthKana(char32_t c) { return c >= kHalfFirst && c < kHalfFirst + kFullOfHalf.size(); }

// The half-width form of a full-width katakana or punctuation mark, 0 if none.
char16_t halfOf(char32_t c)
{
    for (std::size_t i = 0; i < kFullOfHalf.size(); ++i)
        if (kFullOfHalf[i] == c)
            return char16_t(kHalfFirst + i);
    return 0;
}

// カ..チ, ツ..ト, ハ..ホ and ウ take the voiced mark, as the next code
// point; ハ..ホ the semi-voiced one, two further.
bool takesSemiVoicedMark(char32_t c) { return c >= u'ハ' && c <= u'ホ' && (c - u'ハ') % 3 == 0; }
bool takesVoicedMark(char32_t c)
{
    return (c >= u'カ' && c <= u'チ' && (c - u'カ') % 2 == 0) || (c >= u'ツ' && c <= u'ト' && (c - u'ツ') % 2 == 0)
           || c == u'ウ' || takesSemiVoicedMark(c);
}
char32_t voiced(char32_t c) { return c == u'ウ' ? u'ヴ' : c + 1; }

bool isHiragana(char32_t c) { return (c >= u'ぁ' && c <= u'ゖ') || c == u'ゝ' || c == u'ゞ'; }
bool isKatakana(char32_t c) { return (c >= u'ァ' && c <= u'ヶ') || c == u'ヽ' || c == u'ヾ'; }

// A character as the search compares it: full-width Latin as ASCII,
// half-width katakana (with a following voiced mark) as full-width, and
// hiragana as katakana, as far as the options ask. *used is how many
// UTF-16 code units of text it took.
char32_t canonical(QStringView text, qsizetype i, const SearchOptions &options, qsizetype *used)
{
    char32_t c = codePointAt(text, i);
    *used = QChar::requiresSurrogates(c) ? 2 : 1;
    if (options.ignoreWidth) {
        if (c >= 0xFF01 && c <= 0xFF5E)
            c -= 0xFEE0;
        else if (c == 0x3000)
            c = u' ';
        else if (isHalfWidthKana(c)) {
            c = kFullOfHalf[c - kHalfFirst];
            const char16_t mark = i + 1 < text.size() ? text[i + 1].unicode() : 0;
            if (mark == kHalfVoiced && takesVoicedMark(c)) {
                c = voiced(c);
                ++*used;
            } else if (mark == kHalfSemiVoiced && takesSemiVoicedMark(c)) {
                c += 2;
                ++*used;
            }
        }
    }
    if (options.ignoreKana && isHiragana(c))
        c += u'ァ' - u'ぁ';
    return c;
}

QString textOf(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Every form that matches the canonical character c, as a pattern.
QString formsOf(char32_t c, const SearchOptions &options)
{
    QStringList forms{QRegularExpression::escape(textOf(c))};
    if (options.ignoreKana && isKatakana(c))
        forms << textOf(c - (u'ァ' - u'ぁ'));
    if (options.ignoreWidth) {
        if (c >= 0x21 && c <= 0x7E)
            forms << textOf(c + 0xFEE0);
        else if (c == u' ')
            forms << textOf(0x3000);
        else if (const char16_t half = halfOf(c)) {
            // ｶ alone is カ, not the first half of ｶﾞ.
            forms << (takesVoicedMark(c) ? textOf(half) + QStringLiteral("(?![ﾞﾟ])") : textOf(half));
        } else if (c == u'ヴ') {
            forms << QStringLiteral("ｳﾞ");
        } else if (halfOf(c - 1) && takesVoicedMark(c - 1)) {
            forms << textOf(halfOf(c - 1)) + textOf(kHalfVoiced);
        } else if (halfOf(c - 2) && takesSemiVoicedMark(c - 2)) {
            forms << textOf(halfOf(c - 2)) + textOf(kHalfSemiVoiced);
        }
    }
    return forms.size() == 1 ? forms.first() : QStringLiteral("(?:") + forms.join(u'|') + u')';
}

// A plain text as a pattern.
QString literalPattern(QStringView what, const SearchOptions &options)
{
    QString pattern;
    for (qsizetype i = 0, used = 0; i < what.size(); i += used)
        pattern += formsOf(canonical(what, i, options, &used), options);
    return pattern;
}

// An expression with its literal characters widened to their other forms;
// escapes, classes, quantifier braces and group headers stay as written.
QString foldedExpression(QStringView what, const SearchOptions &options)
{
    QString out;
    const auto copyThrough = [&](qsizetype &i, auto stop) {
        while (i < what.size()) {
            const QChar c = what[i++];
            out += c;
            if (stop(c))
                break;
        }
    };
    for (qsizetype i = 0; i < what.size();) {
        const QChar c = what[i];
        if (c == u'\\' && i + 1 < what.size()) {
            // An escape, with what belongs to it: \p{..}, \x41, \12, \cX.
            const QChar kind = what[i + 1];
            out += what.sliced(i, 2);
            i += 2;
            if (i < what.size() && what[i] == u'{' && QStringView(u"pPxNogk").contains(kind))
                copyThrough(i, [](QChar d) { return d == u'}'; });
            else if (kind == u'x')
                for (int n = 0; n < 2 && i < what.size() && what[i].unicode() < 0x80 && isxdigit(what[i].unicode()); ++n)
                    out += what[i++];
            else if (kind.isDigit())
                while (i < what.size() && what[i].isDigit())
                    out += what[i++];
            else if (kind == u'c' && i < what.size())
                out += what[i++];
        } else if (c == u'[') {
            // A class: its first ']' (after a leading '^') is a member.
            out += c;
            ++i;
            if (i < what.size() && what[i] == u'^')
                out += what[i++];
            if (i < what.size() && what[i] == u']')
                out += what[i++];
            while (i < what.size() && what[i] != u']') {
                if (what[i] == u'\\' && i + 1 < what.size())
                    out += what[i++];
                out += what[i++];
            }
            if (i < what.size())
                out += what[i++];
        } else if (c == u'{') {
            copyThrough(i, [](QChar d) { return d == u'}'; });
        } else if (c == u'(' && i + 1 < what.size() && what[i + 1] == u'?') {
            out += QStringLiteral("(?");
            i += 2;
            if (i < what.size() && (what[i] == u'\'' || what[i] == u'P')) {
                out += what[i++];
                copyThrough(i, [](QChar d) { return d == u'\'' || d == u'>' || d == u')'; });
            } else {
                copyThrough(i, [](QChar d) { return d == u':' || d == u')' || d == u'>' || d == u'=' || d == u'!'; });
            }
        } else if (c.isLetterOrNumber() || c.isSurrogate() || c.unicode() >= 0x80) {
            qsizetype used = 0;
            out += formsOf(canonical(what, i, options, &used), options);
            i += used;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---- whole words ---------------------------------------------------------------

// Japanese text has no spaces between words: a word ends where the kind
// of writing changes, from kanji to kana or from kana to Latin.
enum class WordKind { None, Kanji, Hiragana, Katakana, Other };

WordKind wordKindOf(char32_t c)
{
    if (c == u'_')
        return WordKind::Other;
    if (isHiragana(c) || (c >= 0x3041 && c <= 0x309F))
        return WordKind::Hiragana;
    if ((c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F))
        return WordKind::Katakana;
    if (c == 0x3005 || c == 0x3006 || c == 0x3007 || QChar::script(c) == QChar::Script_Han)
        return WordKind::Kanji;
    return QChar::isLetterOrNumber(c) ? WordKind::Other : WordKind::None;
}

bool boundaryBetween(char32_t a, char32_t b)
{
    const WordKind x = wordKindOf(a), y = wordKindOf(b);
    return x == WordKind::None || y == WordKind::None || x != y;
}

char32_t codePointBefore(QStringView text, qsizetype i)
{
    if (i >= 2 && text[i - 1].isLowSurrogate() && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], text[i - 1]);
    return text[i - 1].unicode();
}

qsizetype nextCodePoint(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? i + 2 : i + 1;
}

// A surrogate without its other half: text PCRE2 must check before it reads.
// Its own check goes a code unit at a time; most text has no surrogate at
// all, which blocks of code units tested together tell several times as fast.
bool hasLoneSurrogate(QStringView text)
{
    constexpr qsizetype kBlock = 64;
    const char16_t *const data = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const qsizetype end = std::min(size, i + kBlock);
        bool any = false;
        for (qsizetype j = i; j < end; ++j)
            any |= (data[j] & 0xF800) == 0xD800;
        if (!any) {
            i = end;
            continue;
        }
        for (; i < end; ++i) {
            if ((data[i] & 0xF800) != 0xD800)
                continue;
            // A pair may reach over into the next block.
            if (data[i] >= 0xDC00 || i + 1 == size || (data[i + 1] & 0xFC00) != 0xDC00)
                return true;
            ++i;
        }
    }
    return false;
}

} // namespace

TextSearch::TextSearch(const QString &what, const SearchOptions &options) : options_(options)
{
    if (what.isEmpty())
        return;
    const QString text = options.regularExpression ? what : normalizeLineBreaks(what);
    const bool folds = options.ignoreWidth || options.ignoreKana;
    QString pattern = options.regularExpression ? (folds ? foldedExpression(text, options) : text)
                                                : literalPattern(text, options);
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.matchCase)
        flags |= QRegularExpression::CaseInsensitiveOption;
    if (options.regularExpression)
        flags |= QRegularExpression::MultilineOption;
    regex_.setPattern(pattern);
    regex_.setPatternOptions(flags);
    valid_ = regex_.isValid();
    if (!valid_) {
        error_ = regex_.errorString();
        // Where the user's own text went wrong: only an expression that was
        // not widened maps one to one.
        errorOffset_ = folds ? -1 : regex_.patternErrorOffset();
        if (folds) {
            // The same expression unwidened says where the fault is.
            const QRegularExpression plain(text, flags);
            if (!plain.isValid())
                errorOffset_ = plain.patternErrorOffset();
        }
        return;
    }
    regex_.optimize();
    if (!options.regularExpression && options.matchCase && !options.wholeWord && !folds && !hasLoneSurrogate(text))
        literal_ = text;
}

QString TextSearch::problem() const
{
    if (valid_)
        return QString();
    if (error_.isEmpty())
        return QStringLiteral("検索する文字列を入力してください");
    if (errorOffset_ < 0)
        return QStringLiteral("正規表現が正しくありません: %1").arg(error_);
    return QStringLiteral("正規表現が正しくありません（%1 文字目）: %2").arg(errorOffset_ + 1).arg(error_);
}

bool TextSearch::isWholeWord(QStringView text, const TextMatch &match) const
{
    if (match.length == 0)
        return false;
    if (match.start > 0 && !boundaryBetween(codePointBefore(text, match.start), codePointAt(text, match.start)))
        return false;
    return match.end() >= text.size()
           || boundaryBetween(codePointBefore(text, match.end()), codePointAt(text, match.end()));
}

TextMatch TextSearch::next(QStringView text, qsizetype from, qsizetype to) const
{
    if (!valid_)
        return {};
    return find(text, from, to, hasLoneSurrogate(text.first(std::clamp<qsizetype>(to, 0, text.size()))));
}

TextMatch TextSearch::find(QStringView text, qsizetype from, qsizetype to, bool checkText) const
{
    if (!valid_)
        return {};
    to = std::clamp<qsizetype>(to, 0, text.size());
    if (from > to)
        return {};
    if (!literal_.isEmpty() && !checkText) {
        const qsizetype hit = indexOfExactly(text.first(to), literal_, std::max<qsizetype>(from, 0));
        return hit < 0 ? TextMatch{} : TextMatch{hit, literal_.size()};
    }
    const QStringView subject = text.first(to);
    for (qsizetype at = std::max<qsizetype>(from, 0); at <= to;) {
        // PCRE2 checks the text from `at` to its end before each match
        // unless told not to, which only a text known to be whole UTF-16 may.
        const QRegularExpressionMatch m =
            regex_.match(subject, at, QRegularExpression::NormalMatch,
                         checkText ? QRegularExpression::NoMatchOption
                                   : QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            return {};
        // An empty match may stand at to itself: $ at the end of the text.
        const TextMatch found{m.capturedStart(), m.capturedLength()};
        if (!options_.wholeWord || isWholeWord(text, found))
            return found;
        at = nextCodePoint(text, found.start);
    }
    return {};
}

TextMatch TextSearch::previous(QStringView text, qsizetype from, qsizetype to) const
{
    if (!valid_)
        return {};
    to = std::clamp<qsizetype>(to, 0, text.size());
    from = std::clamp<qsizetype>(from, 0, to);
    const bool check = hasLoneSurrogate(text.first(to));
    // The text is cut at to so that a match ends by it, but $, \b and
    // look-aheads take the cut for the text's end: a match reaching the cut
    // counts only where the whole text has one starting there too.
    // The rest of the line after the cut is context enough.
    const qsizetype lineEnd = text.indexOf(u'\n', to);
    const QStringView context = lineEnd < 0 ? text : text.first(lineEnd + 1);
    const auto holds = [&](const TextMatch &m) {
        return m.end() < to || to == text.size()
               || regex_.match(context, m.start, QRegularExpression::NormalMatch,
                               QRegularExpression::AnchorAtOffsetMatchOption)
                      .hasMatch();
    };
    // An expression runs forwards only: look through a growing stretch
    // before to, the last match in it being the one wanted.
    qsizetype startsBefore = to + 1;
    for (qsizetype window = 4096;; window *= 4) {
        qsizetype low = std::max(from, startsBefore - 1 - window);
        if (low > from && text[low].isLowSurrogate())
            --low;
        TextMatch last;
        for (TextMatch m = find(text, low, to, check); m.found() && m.start < startsBefore;
             m = find(text, m.length > 0 ? m.end() : nextCodePoint(text, m.start), to, check)) {
            if (holds(m))
                last = m;
            if (m.start >= to)
                break;
        }
        if (last.found() || low == from)
            return last;
        startsBefore = low;
    }
}

std::vector<TextMatch> TextSearch::all(QStringView text, qsizetype from, qsizetype to) const
{
    std::vector<TextMatch> found;
    if (!valid_)
        return found;
    to = std::clamp<qsizetype>(to, 0, text.size());
    const bool check = hasLoneSurrogate(text.first(to));
    for (qsizetype at = std::max<qsizetype>(from, 0); at <= to;) {
        const TextMatch m = find(text, at, to, check);
        if (!m.found())
            break;
        found.push_back(m);
        at = m.length > 0 ? m.end() : nextCodePoint(text, m.start);
    }
    return found;
}

QString TextSearch::replacement(QStringView text, const TextMatch &match, const QString &with) const
{
    if (!options_.regularExpression)
        return with;
    // The match again, anchored where it was and ending where it ended.
    const QRegularExpressionMatch m = regex_.match(text.first(match.end()), match.start, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
    QString out;
    out.reserve(with.size());
    for (qsizetype i = 0; i < with.size(); ++i) {
        const QChar c = with[i];
        if (c != u'\\' || i + 1 == with.size()) {
            out += c;
            continue;
        }
        const QChar next = with[++i];
        if (next.isDigit() && next.unicode() < 0x80)
            out += m.captured(next.unicode() - u'0');
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else
            out += next;
    }
    return out;
}

} // namespace kuvo
