#include "layout/line_breaker.h"

#include "text/sjis_offsets.h"
#include "layout/vertical_text.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kuvo {

// ---- advances ------------------------------------------------------------------

FontAdvances::FontAdvances(const QFont &font) : font_(font), metrics_(font)
{
    digits_.fill(-1);
}

FontAdvances &FontAdvances::of(const QFont &font)
{
    // Kept for the program's life: fonts are few, and measuring costs.
    static auto &caches = *new QHash<QString, FontAdvances *>;
    // Paragraph after paragraph asks for the same font: comparing costs less
    // than building its key.
    static FontAdvances *last = nullptr;
    if (last && last->font_ == font && last->font_.resolveMask() == font.resolveMask())
        return *last;
    FontAdvances *&cache = caches[font.key()];
    if (!cache)
        cache = new FontAdvances(font);
    last = cache;
    return *cache;
}

bool FontAdvances::hasGlyph(char32_t c)
{
    const auto known = glyphs_.constFind(c);
    if (known != glyphs_.cend())
        return *known;
    const bool has = metrics_.inFontUcs4(c);
    glyphs_.insert(c, has);
    return has;
}

qreal FontAdvances::measure(char32_t c)
{
    // Shaped alone: a character the font lacks is measured in the fallback
    // font that draws it.
    const qreal advance = metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
    if (c >= 0x10000) {
        astral_.insert(c, advance);
        return advance;
    }
    auto &page = pages_[c >> 8];
    if (!page) {
        page = std::make_unique<std::array<float, 256>>();
        page->fill(-1);
    }
    // Advances are in 1/64 pixels, which a float holds exactly.
    (*page)[c & 0xFF] = float(advance);
    return advance;
}

FontAdvances::Glyph FontAdvances::glyph(char32_t c)
{
    const auto known = glyphIndexes_.constFind(c);
    if (known != glyphIndexes_.cend())
        return *known;
    // Laid out alone, as drawing it alone would: the run names the font
    // Qt picks for it (the fallback where this font lacks it).
    QTextLayout layout(QString::fromUcs4(&c, 1), font_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    Glyph glyph;
    if (runs.size() == 1 && runs.first().glyphIndexes().size() == 1) {
        const QRawFont raw = runs.first().rawFont();
        auto found = std::find(fonts_.begin(), fonts_.end(), raw);
        if (found == fonts_.end())
            found = fonts_.insert(fonts_.end(), raw);
        glyph = {runs.first().glyphIndexes().first(), int(found - fonts_.begin())};
    }
    glyphIndexes_.insert(c, glyph);
    return glyph;
}

qreal FontAdvances::digitsAdvance(QStringView digits)
{
    Q_ASSERT(digits.size() == 1 || digits.size() == 2);
    const int value = digits.size() == 1 ? digits[0].unicode() - u'0'
                                         : 10 + 10 * (digits[0].unicode() - u'0') + (digits[1].unicode() - u'0');
    if (value < 0 || value >= int(digits_.size()))
        return metrics_.horizontalAdvance(digits.toString());
    float &known = digits_[std::size_t(value)];
    if (known < 0)
        known = float(metrics_.horizontalAdvance(digits.toString()));
    return known;
}

// ---- characters -------------------------------------------------------------------

bool isSimpleCharacter(char32_t c)
{
    if (c == u'\t')
        return true;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD)
        return false; // controls and the soft hyphen are drawn by rules of their own
    if (c < 0x0590)
        return true; // Latin, Greek, Cyrillic, Armenian
    if (c < 0x1E00)
        return false; // Hebrew, Arabic, the scripts of India and South-East Asia, jamo
    if (c < 0x2000)
        return true;
    if (c < 0x2C00) // punctuation and symbols, but not the invisible joiners and direction marks
        return !(c >= 0x200B && c <= 0x200F) && !(c >= 0x202A && c <= 0x202E) && !(c >= 0x2060 && c <= 0x206F);
    if (c < 0x2E80)
        return false;
    if (c < 0xA000)
        return true; // CJK, kana, their punctuation and symbols
    if (c >= 0xAC00 && c <= 0xD7A3)
        return true; // Hangul syllables
    if (c >= 0xE000 && c <= 0xFAFF)
        return true; // private use, CJK compatibility
    if (c >= 0xFE00 && c <= 0xFE4F)
        return true; // variation selectors, vertical and CJK compatibility forms
    if (c >= 0xFF00 && c <= 0xFFEF)
        return true; // full- and half-width forms
    if (c == 0xFFFD)
        return true;
    if (c >= 0x1F000 && c <= 0x1FAFF)
        // Emoji, but not the skin tones and flags that join their neighbours.
        return !(c >= 0x1F3FB && c <= 0x1F3FF) && !(c >= 0x1F1E6 && c <= 0x1F1FF);
    if (c >= 0x20000 && c <= 0x3FFFF)
        return true; // CJK extensions
    return c >= 0xE0100 && c <= 0xE01EF; // variation selectors
}

namespace {

enum class Kind { Word, Ideographic, Space, Separator, Mark };

// Characters that stay with the one before them: combining marks, and the
// half-width voiced sound marks, which have a width of their own.
bool isMark(char32_t c)
{
    if (c == 0xFF9E || c == 0xFF9F)
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

bool hasWidth(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing;
}

Kind kindOf(char32_t c)
{
    if (c == u' ' || c == u'\t')
        return Kind::Space;
    if (c < 0x80)
        return Kind::Word;
    if (c == QChar::LineSeparator)
        return Kind::Separator;
    if (isMark(c))
        return Kind::Mark;
    // From the CJK radicals on, every character may break on either side
    // (the kinsoku rules aside); below, letters make words.
    return c >= 0x2E80 ? Kind::Ideographic : Kind::Word;
}

// What the breaker needs of a character, looked up once per plane
// character into a table: every character of every paragraph is asked.
struct Class {
    Kind kind;
    bool simple;
    bool zeroWidth; // a mark drawn over the character before it
};

Class classify(char32_t c)
{
    const Kind kind = kindOf(c);
    return {kind, isSimpleCharacter(c), kind == Kind::Mark && !hasWidth(c)};
}

Class classOf(char32_t c)
{
    static const auto table = [] {
        auto classes = std::make_unique<std::array<Class, 0x10000>>();
        for (char32_t i = 0; i < 0x10000; ++i)
            (*classes)[i] = classify(i);
        return classes;
    }();
    return c < 0x10000 ? (*table)[c] : classify(c);
}

// The start of the character (with its marks) before position i.
qsizetype previousUnit(QStringView text, qsizetype i)
{
    while (i > 0) {
        --i;
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
            --i;
        if (!isMark(codePointAt(text, i)))
            break;
    }
    return i;
}

bool isWordAt(QStringView text, qsizetype i)
{
    return i >= 0 && i < text.size() && classOf(codePointAt(text, i)).kind == Kind::Word;
}

// Where the line from lineStart breaks when the character at limit does not
// fit: the rules may move the break back, never before the line's second
// character. Sets *simple to false when a word had to be split.
qsizetype breakPoint(QStringView text, qsizetype lineStart, qsizetype limit, bool *simple)
{
    qsizetype at = limit;
    for (int round = 0; round < 8; ++round) {
        const qsizetype before = at;
        // A word of Latin letters moves over whole.
        if (isWordAt(text, at) && isWordAt(text, previousUnit(text, at))) {
            qsizetype start = previousUnit(text, at);
            while (start > lineStart && isWordAt(text, previousUnit(text, start)))
                start = previousUnit(text, start);
            if (start <= lineStart)
                break; // a word longer than the line
            at = start;
        }
        // No closing mark, small kana and the like at the start of a line:
        // the character before goes over with it.
        while (at > lineStart && vertical::mayNotStartLine(codePointAt(text, at)))
            at = previousUnit(text, at);
        // No opening bracket at the end of a line.
        while (at > lineStart && vertical::mayNotEndLine(codePointAt(text, previousUnit(text, at))))
            at = previousUnit(text, at);
        if (at <= lineStart) {
            at = limit; // the rules cannot be kept on this line
            break;
        }
        if (at == before)
            break;
    }
    if (isWordAt(text, at) && isWordAt(text, previousUnit(text, at)) && at > lineStart)
        *simple = false; // a split word: where its glyphs join only shaping tells
    return at;
}

} // namespace

int breakLines(QStringView text, FontAdvances &font, qreal width, qreal tabStop, std::vector<int> *starts,
               bool *simple)
{
    *simple = true;
    if (starts) {
        starts->clear();
        starts->push_back(0);
    }
    int lines = 1;
    const qsizetype n = text.size();
    const qreal tab = tabStop > 0 ? tabStop : 1;
    qsizetype lineStart = 0;
    qreal x = 0;
    auto newLine = [&](qsizetype at) {
        ++lines;
        if (starts)
            starts->push_back(int(at));
        lineStart = at;
        x = 0;
    };
    for (qsizetype i = 0; i < n;) {
        const char32_t c = codePointAt(text, i);
        const qsizetype length = c > 0xFFFF ? 2 : 1;
        const Class is = classOf(c);
        if (!is.simple) {
            *simple = false;
            return lines;
        }
        const Kind kind = is.kind;
        if (kind == Kind::Separator) {
            // A line separator ends its line; after the last one an empty line follows.
            i += length;
            newLine(i);
            continue;
        }
        if (kind == Kind::Mark) {
            // Never parted from the character before it, even past the end.
            if (!is.zeroWidth)
                x += font.advance(c);
            i += length;
            continue;
        }
        const qreal advance = c == u'\t' ? (std::floor(x / tab) + 1) * tab - x : font.advance(c);
        if (kind != Kind::Space && i > lineStart && x + advance > width) {
            // Spaces hang past the end; anything else starts the next line
            // where the rules allow.
            const qsizetype at = breakPoint(text, lineStart, i, simple);
            newLine(at);
            i = at;
            continue;
        }
        x += advance;
        i += length;
    }
    return lines;
}

LineBreaks breakLines(QStringView text, FontAdvances &font, qreal width, qreal tabStop)
{
    LineBreaks breaks;
    breakLines(text, font, width, tabStop, &breaks.starts, &breaks.simple);
    return breaks;
}

} // namespace kuvo
