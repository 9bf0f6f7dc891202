/*
 * Turns RTF bytes into the text and formatting of a QTextDocument in one forward pass. A dispatch
 * loop hands braces, backslash sequences and plain bytes to their handlers, and the state on top
 * of a stack of groups decides whether input is text, a table entry or dropped. Text bytes are
 * gathered first, decoded by the code page of the font in force, joined into runs of equal
 * formatting and only then inserted. Each stage must therefore be flushed before the state it
 * depends on changes. Damaged or truncated input gives what could be read, not an error.
 */
#include "files/rtf_reader.h"

#include "platform/sjis.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace kuvo {

namespace {

// Each open group holds a full copy of its state on the parser's stack, so this bounds that stack.
// Deeper groups are only counted until they close, and their content is dropped.
constexpr std::size_t kMaxDepth = 256;
constexpr std::size_t kMaxWordLength = 32;     // longer control words are unknown ones
constexpr std::size_t kMaxTableEntries = 4096; // fonts and colours; more are ignored
constexpr int kMaxUnicodeSkip = 255;
constexpr int kDefaultFontSize = 24; // half-points
constexpr int kMinFontSize = 2;      // 1 point
constexpr int kMaxFontSize = 3276;   // 1638 points, the largest a rich-edit control takes
constexpr char16_t kReplacement = 0xFFFD;

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool isLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
// Gives -1 for a byte that is no hex digit, which is how controlSymbol notices a broken escape
// without consuming the byte.
int hexValue(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes that can be collected as text without looking at them one by one.
constexpr std::array<bool, 256> kPlainByte = [] {
    // Control bytes stay false, so a tab or a stray control ends the fast scan in plainText and
    // gets textByte's closer look. Bytes from 0x80 up are true: they may be halves of double-byte
    // characters and are judged only when decoded.
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 256; ++c)
        t[c] = c != '{' && c != '}' && c != '\\' && c != 0x7F;
    return t;
}();

// ---- code pages ------------------------------------------------------------

constexpr int kCp932 = 932;
constexpr int kCp1252 = 1252;

// Code page 1252 at 0x80-0x9F; the rest of it is Latin-1. Unassigned bytes are
// errors, as in code page 932.
constexpr char16_t kCp1252High[32] = {
    0x20AC, kReplacement, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kReplacement, 0x017D, kReplacement,
    kReplacement, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kReplacement, 0x017E, 0x0178,
};

// Any page but 1252 is read as Shift-JIS. For 1252 each byte gives exactly one character, so the
// string is sized up front and every position must be written. Example: 0x93 lies in the special
// range, takes entry 0x13 of the table and becomes U+201C, while 0xE9 passes through as U+00E9.
QString decodeBytes(QByteArrayView bytes, int codePage)
{
    if (codePage != kCp1252)
        return sjis::decode(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (char ch : bytes) {
        const auto b = std::uint8_t(ch);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

// Only two pages can be decoded, so any other number, including the 0 of a word without parameter,
// falls back to 932.
int knownCodePage(int codePage) { return codePage == kCp1252 ? kCp1252 : kCp932; }

// 0: the font has no code page of its own and uses the document's.
int codePageOfCharset(int charset)
{
    // The -1 of a font entry that names no charset reaches the default as well, and so leaves the
    // choice to the document.
    switch (charset) {
    case 0:   // ANSI
    case 2:   // symbol fonts: their bytes are best shown as Latin-1
        return kCp1252;
    case 128: // Shift-JIS
        return kCp932;
    default:
        return 0;
    }
}

// ---- control words -----------------------------------------------------------

enum class Word : std::uint8_t {
    // Applies to the rest of the group the word stands in and, because groups copy their parent's
    // state, to all groups inside it.
    SkipDestination,
    FontTable,
    ColorTable,
    AnsiCodePage,
    DefaultFont,
    Font,
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    FontSize,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Hidden,
    Color,
    Highlight,
    Plain,
    ParagraphDefault,
    AlignLeft,
    AlignCenter,
    AlignRight,
    UnicodeSkip,
    Unicode,
    Binary,
    Paragraph,
    Tab,
    Char,
};

struct WordEntry {
    std::string_view name;
    Word word;
    char16_t ch = 0; // for Word::Char
};

// Sorts at compile time, so that the table below can be grouped by meaning while findWord still
// gets the order its binary search needs.
template <std::size_t N>
constexpr std::array<WordEntry, N> sortedByName(std::array<WordEntry, N> entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const WordEntry &a, const WordEntry &b) { return a.name < b.name; });
    return entries;
}

// Words not listed are ignored while the text around them is kept: a field's instructions are
// dropped through fldinst, but its visible result comes through. Table cells end in a tab and rows
// in a paragraph, so a row of two cells, a and b, becomes one paragraph with a tab after each.
// Soft line breaks and page breaks become paragraphs too.
constexpr auto kWords = sortedByName(std::array{
    // Destinations whose content is not part of the text.
    WordEntry{"aftncn", Word::SkipDestination},
    WordEntry{"aftnsep", Word::SkipDestination},
    WordEntry{"aftnsepc", Word::SkipDestination},
    WordEntry{"annotation", Word::SkipDestination},
    WordEntry{"atnauthor", Word::SkipDestination},
    WordEntry{"atndate", Word::SkipDestination},
    WordEntry{"atnicn", Word::SkipDestination},
    WordEntry{"atnid", Word::SkipDestination},
    WordEntry{"atnparent", Word::SkipDestination},
    WordEntry{"atnref", Word::SkipDestination},
    WordEntry{"atntime", Word::SkipDestination},
    WordEntry{"atrfend", Word::SkipDestination},
    WordEntry{"atrfstart", Word::SkipDestination},
    WordEntry{"author", Word::SkipDestination},
    WordEntry{"bkmkend", Word::SkipDestination},
    WordEntry{"bkmkstart", Word::SkipDestination},
    WordEntry{"buptim", Word::SkipDestination},
    WordEntry{"category", Word::SkipDestination},
    WordEntry{"colorschememapping", Word::SkipDestination},
    WordEntry{"comment", Word::SkipDestination},
    WordEntry{"company", Word::SkipDestination},
    WordEntry{"creatim", Word::SkipDestination},
    WordEntry{"datafield", Word::SkipDestination},
    WordEntry{"datastore", Word::SkipDestination},
    WordEntry{"doccomm", Word::SkipDestination},
    WordEntry{"docvar", Word::SkipDestination},
    WordEntry{"filetbl", Word::SkipDestination},
    WordEntry{"fldinst", Word::SkipDestination},
    WordEntry{"footer", Word::SkipDestination},
    WordEntry{"footerf", Word::SkipDestination},
    WordEntry{"footerl", Word::SkipDestination},
    WordEntry{"footerr", Word::SkipDestination},
    WordEntry{"footnote", Word::SkipDestination},
    WordEntry{"ftncn", Word::SkipDestination},
    WordEntry{"ftnsep", Word::SkipDestination},
    WordEntry{"ftnsepc", Word::SkipDestination},
    WordEntry{"generator", Word::SkipDestination},
    WordEntry{"header", Word::SkipDestination},
    WordEntry{"headerf", Word::SkipDestination},
    WordEntry{"headerl", Word::SkipDestination},
    WordEntry{"headerr", Word::SkipDestination},
    WordEntry{"hlinkbase", Word::SkipDestination},
    WordEntry{"info", Word::SkipDestination},
    WordEntry{"keywords", Word::SkipDestination},
    WordEntry{"latentstyles", Word::SkipDestination},
    WordEntry{"listoverridetable", Word::SkipDestination},
    WordEntry{"listtable", Word::SkipDestination},
    WordEntry{"manager", Word::SkipDestination},
    WordEntry{"nonshppict", Word::SkipDestination},
    WordEntry{"object", Word::SkipDestination},
    WordEntry{"operator", Word::SkipDestination},
    WordEntry{"pgdsctbl", Word::SkipDestination},
    WordEntry{"pict", Word::SkipDestination},
    WordEntry{"pn", Word::SkipDestination},
    WordEntry{"printim", Word::SkipDestination},
    WordEntry{"private", Word::SkipDestination},
    WordEntry{"revtbl", Word::SkipDestination},
    WordEntry{"revtim", Word::SkipDestination},
    WordEntry{"rsidtbl", Word::SkipDestination},
    WordEntry{"rxe", Word::SkipDestination},
    WordEntry{"stylesheet", Word::SkipDestination},
    WordEntry{"subject", Word::SkipDestination},
    WordEntry{"tc", Word::SkipDestination},
    WordEntry{"template", Word::SkipDestination},
    WordEntry{"themedata", Word::SkipDestination},
    WordEntry{"title", Word::SkipDestination},
    WordEntry{"txe", Word::SkipDestination},
    WordEntry{"userprops", Word::SkipDestination},
    WordEntry{"xe", Word::SkipDestination},
    WordEntry{"xmlnstbl", Word::SkipDestination},
    // Tables.
    WordEntry{"fonttbl", Word::FontTable},
    WordEntry{"colortbl", Word::ColorTable},
    WordEntry{"f", Word::Font},
    WordEntry{"fcharset", Word::FontCharset},
    WordEntry{"cpg", Word::FontCodePage},
    WordEntry{"red", Word::Red},
    WordEntry{"green", Word::Green},
    WordEntry{"blue", Word::Blue},
    // Document.
    WordEntry{"ansicpg", Word::AnsiCodePage},
    WordEntry{"deff", Word::DefaultFont},
    // Character formatting.
    WordEntry{"fs", Word::FontSize},
    WordEntry{"b", Word::Bold},
    WordEntry{"i", Word::Italic},
    WordEntry{"ul", Word::Underline},
    WordEntry{"uld", Word::Underline},
    WordEntry{"uldash", Word::Underline},
    WordEntry{"uldashd", Word::Underline},
    WordEntry{"uldashdd", Word::Underline},
    WordEntry{"uldb", Word::Underline},
    WordEntry{"ulhwave", Word::Underline},
    WordEntry{"ulldash", Word::Underline},
    WordEntry{"ulth", Word::Underline},
    WordEntry{"ulthd", Word::Underline},
    WordEntry{"ulthdash", Word::Underline},
    WordEntry{"ulthdashd", Word::Underline},
    WordEntry{"ulthdashdd", Word::Underline},
    WordEntry{"ulthldash", Word::Underline},
    WordEntry{"ululdbwave", Word::Underline},
    WordEntry{"ulw", Word::Underline},
    WordEntry{"ulwave", Word::Underline},
    WordEntry{"ulnone", Word::UnderlineNone},
    WordEntry{"strike", Word::Strike},
    WordEntry{"striked", Word::Strike},
    WordEntry{"v", Word::Hidden},
    WordEntry{"cf", Word::Color},
    WordEntry{"highlight", Word::Highlight},
    WordEntry{"plain", Word::Plain},
    // Paragraph formatting.
    WordEntry{"pard", Word::ParagraphDefault},
    WordEntry{"ql", Word::AlignLeft},
    WordEntry{"qj", Word::AlignLeft},
    WordEntry{"qd", Word::AlignLeft},
    WordEntry{"qc", Word::AlignCenter},
    WordEntry{"qr", Word::AlignRight},
    // Unicode and binary data.
    WordEntry{"uc", Word::UnicodeSkip},
    WordEntry{"u", Word::Unicode},
    WordEntry{"bin", Word::Binary},
    // Breaks and special characters.
    WordEntry{"par", Word::Paragraph},
    WordEntry{"line", Word::Paragraph},
    WordEntry{"page", Word::Paragraph},
    WordEntry{"sect", Word::Paragraph},
    WordEntry{"row", Word::Paragraph},
    WordEntry{"tab", Word::Tab},
    WordEntry{"cell", Word::Tab},
    WordEntry{"emdash", Word::Char, 0x2014},
    WordEntry{"endash", Word::Char, 0x2013},
    WordEntry{"emspace", Word::Char, 0x2003},
    WordEntry{"enspace", Word::Char, 0x2002},
    WordEntry{"qmspace", Word::Char, 0x2005},
    WordEntry{"bullet", Word::Char, 0x2022},
    WordEntry{"lquote", Word::Char, 0x2018},
    WordEntry{"rquote", Word::Char, 0x2019},
    WordEntry{"ldblquote", Word::Char, 0x201C},
    WordEntry{"rdblquote", Word::Char, 0x201D},
});

// Comparing neighbours finds every duplicate because the table is sorted. A repeated name would
// otherwise leave one of its entries unreachable.
static_assert(std::adjacent_find(kWords.begin(), kWords.end(),
                                 [](const WordEntry &a, const WordEntry &b) {
                                     return a.name == b.name;
                                 }) == kWords.end(),
              "each control word once");

// The match is exact and case-sensitive, and null means an unknown word. The pointer goes into the
// constant table, so it stays valid.
const WordEntry *findWord(std::string_view name)
{
    const auto it = std::lower_bound(kWords.begin(), kWords.end(), name,
                                     [](const WordEntry &e, std::string_view n) { return e.name < n; });
    return it != kWords.end() && it->name == name ? &*it : nullptr;
}

// ---- parser state --------------------------------------------------------------

enum class Destination : std::uint8_t { Text, FontTable, ColorTable, Skip };

// Equality decides both where one run of text ends and whether the cached format can be reused. A
// field added here takes part in both through the defaulted comparison, but shows in the document
// only once charFormat translates it.
struct CharProps {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int fontSize = kDefaultFontSize; // half-points
    // A key into the font table, not a position in it. It may name a font that was never defined;
    // the text then gets no family and the document's code page.
    int font = -1;                   // font table number, -1 for none
    int color = -1;                  // colour table index, -1 for automatic
    int highlight = -1;              // colour table index, -1 for none
    friend bool operator==(const CharProps &, const CharProps &) = default;
};

// Everything a closing brace restores. A new group starts as a copy of its parent, and the
// defaults here are those of the outermost group. State that must outlive a group, such as the
// tables and the document's code page, belongs in Parser instead.
struct GroupState {
    CharProps chars;
    Qt::Alignment align = Qt::AlignLeft;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
};

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's
};

class Parser {
public:
    // The document must already be empty. Setting the first block's format here makes it agree
    // with blockFormat_ from the start, which setAlignment relies on when it skips a change that
    // seems to be none.
    Parser(QByteArrayView input, QTextDocument &doc) : input_(input), cursor_(&doc)
    {
        blockFormat_.setAlignment(Qt::AlignLeft);
        cursor_.setBlockFormat(blockFormat_);
    }

    void run(qsizetype start);

private:
    std::uint8_t at(qsizetype i) const { return std::uint8_t(input_[i]); }
    // Needs an open group. That holds during the whole parse, because ReadRtf starts it at a brace
    // and closing the last group ends it without emptying the stack.
    GroupState &state() { return stack_.back(); }

    void openGroup();
    void closeGroup();
    void controlSequence();
    void controlWord(std::string_view name, bool hasParam, int param);
    void controlSymbol(std::uint8_t c);
    void plainText();
    void textByte(std::uint8_t c, bool escaped);
    bool consumeSkip();
    void skipBinary(int count);

    void textWord(const WordEntry &entry, bool hasParam, int param);
    void fontTableWord(Word word, bool hasParam, int param);
    void colorTableWord(Word word, int param);

    void flushBytes();
    int textCodePage() const;
    int fontEntryCodePage() const;
    void commitFont();
    void commitColor();

    void appendText(QStringView text);
    void appendUnit(char16_t unit);
    void appendUnicode(int param);
    void appendToRun(QStringView text);
    void resolveHighSurrogate();
    void materializeBreak();
    void endParagraph();
    void flushRun();
    void setAlignment(Qt::Alignment align);
    void finish();
    const QTextCharFormat &charFormat(const CharProps &props);

    QByteArrayView input_;
    qsizetype pos_ = 0;
    // Set when the outermost group closes, so that trailing bytes are not read and finish is not
    // run twice.
    bool done_ = false;

    std::vector<GroupState> stack_;
    qsizetype overflow_ = 0; // open groups beyond kMaxDepth, skipped whole
    int skip_ = 0;           // fallback characters still to skip after \u

    int documentCodePage_ = kCp932;
    // Stays -1 until \deff is seen, so that \plain before it leaves the text without a font.
    int defaultFont_ = -1;
    QHash<int, FontEntry> fonts_;
    std::vector<QColor> colors_;

    // The font table entry being read.
    bool fontOpen_ = false;
    int fontNumber_ = 0;
    int fontCharset_ = -1;
    int fontCodePage_ = 0;
    QString fontName_;

    // The colour table entry being read.
    bool colorSet_ = false;
    int red_ = 0, green_ = 0, blue_ = 0;

    // Text bytes not yet decoded: a double-byte character may be split over \'hh
    // escapes and plain bytes, so a run is decoded as a whole.
    QByteArray bytes_;

    // Text decoded but not yet in the document, all in runChars_.
    QString runText_;
    CharProps runChars_;
    char16_t highSurrogate_ = 0;
    bool pendingBreak_ = false; // a paragraph ended; the next one is opened by more text
    QTextBlockFormat blockFormat_; // of the last block; a new block gets it too

    // The format last built, for the next run or paragraph in the same format.
    CharProps formatProps_;
    QTextCharFormat format_;
    // Has to be cleared whenever the font or colour table changes, since equal properties may then
    // stand for another font or colour.
    bool formatValid_ = false;

    QTextCursor cursor_;
};

// Every handler moves pos_ forward by at least one byte, which is what ends the loop. The byte at
// start must be the opening brace of the document.
void Parser::run(qsizetype start)
{
    pos_ = start;
    const qsizetype n = input_.size();
    while (pos_ < n && !done_) {
        switch (at(pos_)) {
        case '{':
            ++pos_;
            openGroup();
            break;
        case '}':
            ++pos_;
            closeGroup();
            break;
        case '\\':
            controlSequence();
            break;
        case '\r':
        case '\n':
            ++pos_; // line ends in RTF are for the writer's convenience only
            break;
        default:
            plainText();
            break;
        }
    }
    if (!done_)
        finish(); // truncated: keep what was read
}

// Text before the brace is decoded while its own group is still on top. A brace also ends the
// skipping of fallback characters, so a skip count that is too large cannot reach into the next
// group.
void Parser::openGroup()
{
    flushBytes();
    skip_ = 0;
    if (overflow_ > 0 || stack_.size() >= kMaxDepth) {
        ++overflow_;
        return;
    }
    if (stack_.empty())
        stack_.emplace_back();
    else
        stack_.push_back(stack_.back());
}

// Flushing comes first because the bytes belong to the closing group's font and destination, which
// are gone once it is popped. Closing braces of groups beyond the depth limit only lower the
// count, so the parser resumes at the right level.
void Parser::closeGroup()
{
    flushBytes();
    skip_ = 0;
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    if (state().destination == Destination::FontTable)
        commitFont(); // an entry may end with its group instead of ';'
    if (stack_.size() == 1) {
        // The last state stays on the stack, because finish still reads its alignment and
        // character format.
        finish(); // the document's own group: whatever follows is not part of it
        done_ = true;
        return;
    }
    stack_.pop_back();
}

// Splits a control word into letters, an optional signed number and one optional space. For
// example, \fs24 followed by a space and x yields the name fs and 24, and leaves x as text; a
// second space would be text as well.
void Parser::controlSequence()
{
    const qsizetype n = input_.size();
    ++pos_; // the backslash
    if (pos_ >= n)
        return;
    const std::uint8_t first = at(pos_);
    if (!isLetter(first)) {
        ++pos_;
        controlSymbol(first);
        return;
    }
    const qsizetype nameStart = pos_;
    while (pos_ < n && isLetter(at(pos_)))
        ++pos_;
    const auto nameLength = std::size_t(pos_ - nameStart);

    bool negative = false;
    // A minus sign counts only when a digit follows; otherwise it is left in place as text.
    if (pos_ + 1 < n && at(pos_) == '-' && isDigit(at(pos_ + 1))) {
        negative = true;
        ++pos_;
    }
    bool hasParam = false;
    std::int64_t value = 0;
    // One above the largest int, so that negating it gives exactly the smallest int. Stopping
    // there keeps the multiplication from overflowing however many digits follow. Without digits
    // the parameter is 0 and hasParam tells the difference.
    constexpr std::int64_t kSaturated = std::int64_t(std::numeric_limits<int>::max()) + 1;
    while (pos_ < n && isDigit(at(pos_))) {
        hasParam = true;
        value = std::min(value * 10 + (at(pos_) - '0'), kSaturated);
        ++pos_;
    }
    const int param = negative ? int(-value) : int(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
    if (pos_ < n && at(pos_) == ' ')
        ++pos_; // the delimiter belongs to the control word

    // An overlong name becomes an empty one, which is handled as an unknown word. It is still
    // passed on, since even an unknown word can count as a fallback character.
    const std::string_view name = nameLength <= kMaxWordLength
        ? std::string_view(input_.data() + nameStart, nameLength)
        : std::string_view();
    controlWord(name, hasParam, param);
}

void Parser::controlSymbol(std::uint8_t c)
{
    switch (c) {
    case '\'': {
        // Exactly two hex digits; a broken escape still stands for one (dropped) character.
        int value = 0;
        // A digit is consumed only once it is known to be one. In \'4g the 4 is used up, the value
        // stays 0 and g remains as text; textByte then drops the 0 unless it counts as a skipped
        // fallback.
        if (pos_ < input_.size() && hexValue(at(pos_)) >= 0) {
            const int high = hexValue(at(pos_++));
            if (pos_ < input_.size() && hexValue(at(pos_)) >= 0)
                value = high * 16 + hexValue(at(pos_++));
        }
        textByte(std::uint8_t(value), true);
        return;
    }
    case '\\':
    case '{':
    case '}':
        // Bytes, not characters: 0x5C, 0x7B and 0x7D are trail bytes in Shift-JIS.
        textByte(c, true);
        return;
    default:
        break;
    }

    if (overflow_ > 0)
        return;
    flushBytes();
    if (consumeSkip())
        return;
    const Destination dest = state().destination;
    // Takes effect whatever destination follows, known or not. The flush above has already saved
    // the text that stood before it in the group.
    if (c == '*') {
        // An optional destination: none of them carries text the editor shows.
        state().destination = Destination::Skip;
        return;
    }
    if (dest != Destination::Text)
        return;
    switch (c) {
    case '~':
        appendText(u"\u00A0");
        break;
    case '_':
        appendText(u"-");
        break;
    // A backslash before a line end is a paragraph mark. With CR LF only the CR belongs to it; the
    // LF is passed over by the main loop, so the pair makes one paragraph.
    case '\r':
    case '\n':
        endParagraph();
        break;
    default: // \- optional hyphen, \: index subentry and unknown symbols
        break;
    }
}

// The order of the checks matters. \bin data is jumped over even in skipped groups, because its
// bytes may look like braces and upset the group count. Pending bytes are decoded before the word
// can change font or destination. A fallback character is used up before the word is looked at, so
// unknown words count too.
void Parser::controlWord(std::string_view name, bool hasParam, int param)
{
    const WordEntry *entry = name.empty() ? nullptr : findWord(name);
    if (overflow_ > 0) {
        if (entry && entry->word == Word::Binary)
            skipBinary(param);
        return;
    }
    flushBytes();
    if (consumeSkip()) {
        if (entry && entry->word == Word::Binary)
            skipBinary(param);
        return;
    }
    if (!entry)
        return;

    switch (entry->word) {
    case Word::Binary:
        skipBinary(param);
        return;
    case Word::SkipDestination:
        state().destination = Destination::Skip;
        return;
    case Word::FontTable:
        // A table inside a skipped group stays skipped; switching over would let discarded content
        // alter the fonts or colours.
        if (state().destination != Destination::Skip)
            state().destination = Destination::FontTable;
        return;
    case Word::ColorTable:
        if (state().destination != Destination::Skip)
            state().destination = Destination::ColorTable;
        return;
    default:
        break;
    }

    switch (state().destination) {
    case Destination::Text:
        textWord(*entry, hasParam, param);
        break;
    case Destination::FontTable:
        fontTableWord(entry->word, hasParam, param);
        break;
    case Destination::ColorTable:
        colorTableWord(entry->word, param);
        break;
    case Destination::Skip:
        break;
    }
}

void Parser::textWord(const WordEntry &entry, bool hasParam, int param)
{
    GroupState &s = state();
    // Switches such as \b are on without a number or with one other than 0; \b0 turns them off.
    const bool on = !hasParam || param != 0;
    switch (entry.word) {
    case Word::AnsiCodePage:
        documentCodePage_ = knownCodePage(param);
        break;
    case Word::DefaultFont:
        // Sets the font of the current group too, so that text with no \f of its own already uses
        // the default font and its code page.
        defaultFont_ = std::max(param, 0);
        s.chars.font = defaultFont_;
        break;
    case Word::Font:
        s.chars.font = std::max(param, 0);
        break;
    case Word::FontSize:
        s.chars.fontSize = hasParam && param > 0 ? std::clamp(param, kMinFontSize, kMaxFontSize) : kDefaultFontSize;
        break;
    case Word::Bold:
        s.chars.bold = on;
        break;
    case Word::Italic:
        s.chars.italic = on;
        break;
    case Word::Underline:
        s.chars.underline = on;
        break;
    case Word::UnderlineNone:
        s.chars.underline = false;
        break;
    case Word::Strike:
        s.chars.strike = on;
        break;
    case Word::Hidden:
        s.chars.hidden = on;
        break;
    case Word::Color:
        // Entry 0 is allowed here: it is normally the empty first entry of the colour table, which
        // gives no colour. Highlight treats 0 as none outright.
        s.chars.color = hasParam ? std::max(param, 0) : -1;
        break;
    case Word::Highlight:
        s.chars.highlight = hasParam && param > 0 ? param : -1;
        break;
    case Word::Plain:
        // Hidden is among what this resets, so text after \plain is visible again. Alignment is
        // not a character property and stays.
        s.chars = CharProps{};
        s.chars.font = defaultFont_;
        break;
    case Word::ParagraphDefault:
    // Alignment is the only paragraph property kept, so resetting the paragraph comes to the same
    // as aligning left.
    case Word::AlignLeft:
        s.align = Qt::AlignLeft;
        break;
    case Word::AlignCenter:
        s.align = Qt::AlignHCenter;
        break;
    case Word::AlignRight:
        s.align = Qt::AlignRight;
        break;
    case Word::UnicodeSkip:
        s.unicodeSkip = hasParam ? std::clamp(param, 0, kMaxUnicodeSkip) : 1;
        break;
    case Word::Unicode:
        if (hasParam)
            appendUnicode(param);
        skip_ = s.unicodeSkip;
        break;
    case Word::Paragraph:
        endParagraph();
        break;
    case Word::Tab:
        appendText(u"\t");
        break;
    case Word::Char:
        appendText(QStringView(&entry.ch, 1));
        break;
    default: // table words outside their tables
        break;
    }
}

// An entry begins at \f and is stored by commitFont at a semicolon, at the next \f or at the end
// of a group. Storing the previous one first keeps its name from running into the new entry, even
// when its semicolon is missing.
void Parser::fontTableWord(Word word, bool hasParam, int param)
{
    switch (word) {
    case Word::Font:
        commitFont();
        fontOpen_ = true;
        fontNumber_ = std::max(param, 0);
        fontCharset_ = -1;
        fontCodePage_ = 0;
        fontName_.clear();
        break;
    case Word::FontCharset:
        fontCharset_ = param;
        break;
    case Word::FontCodePage:
        fontCodePage_ = param == kCp932 || param == kCp1252 ? param : 0;
        break;
    case Word::Unicode:
        if (hasParam && fontOpen_) {
            // Negative numbers are wrapped as in appendUnicode, but each number gives one UTF-16
            // unit here. Controls and values beyond 16 bits become the replacement character.
            const int unit = param < 0 ? param + 0x10000 : param;
            fontName_ += unit >= 0x20 && unit <= 0xFFFF ? QChar(char16_t(unit)) : QChar(kReplacement);
        }
        skip_ = state().unicodeSkip;
        break;
    case Word::UnicodeSkip:
        state().unicodeSkip = hasParam ? std::clamp(param, 0, kMaxUnicodeSkip) : 1;
        break;
    default:
        break;
    }
}

// The parts are collected until the semicolon; one that is not given stays 0, so \red255 alone is
// pure red. Out-of-range values are clamped to keep the QColor valid.
void Parser::colorTableWord(Word word, int param)
{
    const int component = std::clamp(param, 0, 255);
    switch (word) {
    case Word::Red:
        red_ = component;
        colorSet_ = true;
        break;
    case Word::Green:
        green_ = component;
        colorSet_ = true;
        break;
    case Word::Blue:
        blue_ = component;
        colorSet_ = true;
        break;
    default:
        break;
    }
}

// Called once for each thing that counts as one fallback character: a plain byte, an escaped byte,
// a control symbol or a control word. True means the caller must drop what it holds.
bool Parser::consumeSkip()
{
    if (skip_ == 0)
        return false;
    --skip_;
    return true;
}

// The count comes from the file, so it is held between 0 and the bytes left; an excessive one
// moves to the end of the input, where the parse ends as truncated. pos_ must already be past the
// word and its delimiter.
void Parser::skipBinary(int count)
{
    const qsizetype left = input_.size() - pos_;
    pos_ += std::min<qsizetype>(std::max(count, 0), left);
}

// The fast path takes a whole stretch at once, but only where no single byte can matter. Fallback
// bytes have to be counted one by one, and in the tables a semicolon ends an entry. If the first
// byte is not a plain one, the scan takes nothing and textByte handles that byte, so progress is
// certain.
void Parser::plainText()
{
    if (overflow_ == 0 && skip_ == 0) {
        const Destination dest = state().destination;
        if (dest == Destination::Text || dest == Destination::Skip) {
            const qsizetype start = pos_;
            const qsizetype n = input_.size();
            while (pos_ < n && kPlainByte[at(pos_)])
                ++pos_;
            if (pos_ > start) {
                if (dest == Destination::Text)
                    bytes_.append(input_.sliced(start, pos_ - start));
                return;
            }
        }
    }
    textByte(at(pos_++), false);
}

// escaped marks a byte that came from a backslash sequence. Such a byte is always content: \'3b in
// a font name may be the second half of a double-byte character, where a bare semicolon would end
// the entry.
void Parser::textByte(std::uint8_t c, bool escaped)
{
    if (overflow_ > 0 || consumeSkip())
        return;
    switch (state().destination) {
    case Destination::Text:
        // The bytes before the tab are decoded first, or the tab would land in front of them.
        if (c == '\t') {
            flushBytes();
            appendText(u"\t");
        } else if (c >= 0x20 && c != 0x7F) {
            bytes_.append(char(c));
        }
        break;
    case Destination::FontTable:
        if (c == ';' && !escaped)
            commitFont();
        else if (c >= 0x20 && c != 0x7F && fontOpen_)
            bytes_.append(char(c));
        break;
    case Destination::ColorTable:
        if (c == ';' && !escaped)
            commitColor();
        break;
    case Destination::Skip:
        break;
    }
}

// A 0 stored with the font is resolved only now, so such a font follows the document's code page
// as it stands when the text is decoded.
int Parser::textCodePage() const
{
    const auto it = fonts_.constFind(stack_.back().chars.font);
    return it != fonts_.cend() && it->codePage != 0 ? it->codePage : documentCodePage_;
}

// \cpg wins over \fcharset, and the document's page comes last. commitFont keeps the same order
// but stores the 0 unresolved.
int Parser::fontEntryCodePage() const
{
    if (fontCodePage_ != 0)
        return fontCodePage_;
    const int cp = codePageOfCharset(fontCharset_);
    return cp != 0 ? cp : documentCodePage_;
}

// Decodes with the state on top of the stack, so it must run before a font, destination or group
// changes. It is not run between escapes and plain bytes: \'83 followed by an escaped backslash
// collects 0x83 0x5C, which is a single Shift-JIS character.
void Parser::flushBytes()
{
    if (bytes_.isEmpty())
        return;
    switch (state().destination) {
    case Destination::Text:
        appendText(decodeBytes(bytes_, textCodePage()));
        break;
    case Destination::FontTable:
        fontName_ += decodeBytes(bytes_, fontEntryCodePage());
        break;
    default:
        break;
    }
    bytes_.clear();
}

// Does nothing when no entry is open, so a semicolon followed by the end of the group stores the
// font once. The flush must come first, as the last bytes of the name may still be undecoded.
void Parser::commitFont()
{
    flushBytes();
    if (!fontOpen_)
        return;
    fontOpen_ = false;
    // A full table takes no new numbers, but a font already in it can still be redefined.
    if (fonts_.size() < qsizetype(kMaxTableEntries) || fonts_.contains(fontNumber_)) {
        int cp = fontCodePage_;
        if (cp == 0)
            cp = codePageOfCharset(fontCharset_);
        fonts_.insert(fontNumber_, FontEntry{fontName_.trimmed(), cp});
        formatValid_ = false;
    }
    fontName_.clear();
}

// Entries are numbered by their order, so an empty one must be stored too. In \colortbl;\red255;
// the first semicolon stores an invalid colour as entry 0 and the second makes red entry 1.
void Parser::commitColor()
{
    if (colors_.size() < kMaxTableEntries)
        colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
    formatValid_ = false;
    colorSet_ = false;
    red_ = green_ = blue_ = 0;
}

// ---- building the document -----------------------------------------------------

void Parser::appendText(QStringView text)
{
    // Hidden text returns before the pending break is touched, so it cannot open a paragraph by
    // itself.
    if (state().chars.hidden || text.isEmpty())
        return;
    materializeBreak();
    resolveHighSurrogate();
    appendToRun(text);
}

void Parser::appendUnit(char16_t unit)
{
    if (state().chars.hidden)
        return;
    if (QChar::isHighSurrogate(unit)) {
        materializeBreak();
        resolveHighSurrogate();
        highSurrogate_ = unit;
        return;
    }
    // Completes the waiting pair, or stands for a replacement character if no first half came
    // before.
    if (QChar::isLowSurrogate(unit)) {
        materializeBreak();
        if (highSurrogate_ != 0) {
            const char16_t pair[2] = {highSurrogate_, unit};
            highSurrogate_ = 0;
            appendToRun(QStringView(pair, 2));
        } else {
            appendToRun(QStringView(&kReplacement, 1));
        }
        return;
    }
    // Unicode line and paragraph separators end the paragraph like \par, rather than staying in
    // the text as characters.
    if (unit == 0x2028 || unit == 0x2029) {
        endParagraph();
        return;
    }
    if ((unit < 0x20 && unit != '\t') || unit == 0x7F)
        return;
    appendText(QStringView(&unit, 1));
}

// A character beyond U+FFFF usually comes as two numbers: -10179 becomes 0xD83D and is held back,
// then -8704 becomes 0xDE00 and completes U+1F600. One number up to 0x10FFFF is accepted as well
// and split into a pair here.
void Parser::appendUnicode(int param)
{
    // Writers put characters above U+7FFF as negative signed 16-bit numbers.
    const int value = param < 0 ? param + 0x10000 : param;
    if (value < 0) {
        appendUnit(kReplacement);
    } else if (value <= 0xFFFF) {
        appendUnit(char16_t(value));
    } else if (value <= 0x10FFFF) {
        const char32_t cp = char32_t(value);
        const char16_t pair[2] = {QChar::highSurrogate(cp), QChar::lowSurrogate(cp)};
        appendText(QStringView(pair, 2));
    } else {
        appendUnit(kReplacement);
    }
}

// Called before other text or a paragraph end, when the missing half can no longer follow
// directly.
void Parser::resolveHighSurrogate()
{
    if (highSurrogate_ == 0)
        return;
    highSurrogate_ = 0;
    appendToRun(QStringView(&kReplacement, 1));
}

// Compares formatting rather than groups, so text continues the same run across braces and control
// words that leave the format as it was. That saves insertions into the document.
void Parser::appendToRun(QStringView text)
{
    const CharProps &chars = state().chars;
    if (!(chars == runChars_)) {
        flushRun();
        runChars_ = chars;
    }
    runText_ += text;
}

// Opens the paragraph that the last break announced, now that something goes into it. The block
// takes the previous alignment for the time being; setAlignment corrects it when the paragraph
// ends.
void Parser::materializeBreak()
{
    if (!pendingBreak_)
        return;
    pendingBreak_ = false;
    flushRun();
    cursor_.insertBlock(blockFormat_, charFormat(state().chars));
}

// Opening a break still pending first is what keeps empty paragraphs: a, \par, \par, b gives three
// blocks, the middle one empty. Alignment is applied here because the value in force at the end of
// a paragraph holds for all of it, wherever in the paragraph the word stood.
void Parser::endParagraph()
{
    materializeBreak();
    resolveHighSurrogate();
    flushRun();
    setAlignment(state().align);
    pendingBreak_ = true;
}

// Uses the format stored with the run, since the group's current one may already have moved on.
void Parser::flushRun()
{
    if (runText_.isEmpty())
        return;
    cursor_.insertText(runText_, charFormat(runChars_));
    runText_.clear();
}

// Flushing comes before the test, because leftover bytes may themselves open the pending
// paragraph. If none is opened, the document ends without an extra empty block after the last
// \par.
void Parser::finish()
{
    flushBytes();
    if (pendingBreak_)
        return; // the last \par closed the last paragraph
    resolveHighSurrogate();
    flushRun();
    setAlignment(state().align);
}

void Parser::setAlignment(Qt::Alignment align)
{
    // Setting a block format costs a search of the document; most paragraphs keep
    // the alignment of the one before.
    if (align == blockFormat_.alignment())
        return;
    blockFormat_.setAlignment(align);
    cursor_.setBlockFormat(blockFormat_);
}

// Keeps only the last format built. The reference returned is to that cache and is overwritten by
// the next call with other properties, so it must be used at once.
const QTextCharFormat &Parser::charFormat(const CharProps &props)
{
    if (formatValid_ && props == formatProps_)
        return format_;
    QTextCharFormat format;
    if (props.bold)
        format.setFontWeight(QFont::Bold);
    if (props.italic)
        format.setFontItalic(true);
    if (props.underline)
        format.setFontUnderline(true);
    if (props.strike)
        format.setFontStrikeOut(true);
    // Half-points allow sizes between whole points: 24 gives 12 points and 21 gives 10.5.
    format.setFontPointSize(props.fontSize / 2.0);
    const auto font = fonts_.constFind(props.font);
    if (font != fonts_.cend() && !font->name.isEmpty())
        format.setFontFamilies(QStringList{font->name});
    // Colours are looked up only when text is inserted. An index outside the table, the -1 for
    // none and an empty entry all give an invalid colour, and the property is then left unset.
    auto tableColor = [this](int index) {
        return index >= 0 && std::size_t(index) < colors_.size() ? colors_[std::size_t(index)] : QColor();
    };
    if (const QColor c = tableColor(props.color); c.isValid())
        format.setForeground(c);
    if (const QColor c = tableColor(props.highlight); c.isValid())
        format.setBackground(c);
    formatProps_ = props;
    format_ = format;
    formatValid_ = true;
    return format_;
}

qsizetype skipSpace(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && isAsciiSpace(bytes[i]))
        ++i;
    return i;
}

} // namespace

// Tests only the prefix after leading white space and parses nothing; ReadRtf also looks at the
// byte behind it.
bool LooksLikeRtf(QByteArrayView bytes)
{
    return bytes.sliced(skipSpace(bytes)).startsWith("{\\rtf");
}

// Returns false before touching the document if the input does not begin as RTF. Once past that
// test it replaces the content and returns true, even when the input breaks off early. The undo
// setting is put back as it was, but earlier undo steps are gone.
bool ReadRtf(QByteArrayView bytes, QTextDocument &doc)
{
    const qsizetype start = skipSpace(bytes);
    const QByteArrayView rest = bytes.sliced(start);
    // The first control word must be \rtf itself, not merely start with it.
    if (!rest.startsWith("{\\rtf") || (rest.size() > 5 && isLetter(std::uint8_t(rest[5]))))
        return false;

    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false); // loading replaces the text; there is nothing to undo to
    doc.clear();
    {
        // Built only after the document is cleared, since its constructor formats the first block.
        // It gets the whole input together with start, so the leading white space is passed over
        // without copying.
        Parser parser(bytes, doc);
        // The edit block spans the whole parse, so the document reports one change at its end
        // instead of one for each insertion.
        QTextCursor batch(&doc);
        batch.beginEditBlock();
        parser.run(start);
        batch.endEditBlock();
    }
    doc.setUndoRedoEnabled(undo);
    return true;
}

} // namespace kuvo
