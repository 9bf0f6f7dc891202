#pragma once
// Where a paragraph's display lines break, found without shaping it: each
// character's advance comes from a per-font cache, and the breaks follow the
// Japanese line-breaking rules (no closing mark, small kana or prolonged
// sound mark starts a line, no opening bracket ends one; a word of Latin
// letters moves over whole; spaces hang at the end of a line). The view lays
// its painted lines out at exactly these breaks, so a paragraph counted here
// and the same paragraph drawn always have the same lines.
//
// The cheap count cannot be exact where shaping decides more than single
// characters' advances: scripts that join or reorder their letters, control
// characters, and a word too long for a line (ligatures inside it). Such
// paragraphs are reported as not simple; the view shapes them fully.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QStringView>

#include <array>
#include <memory>
#include <vector>

namespace kuvo {

// The advances of single characters in one font, each measured once (shaped
// on its own, so a character the font lacks takes its fallback font's) and
// kept for the life of the program.
class FontAdvances {
public:
    explicit FontAdvances(const QFont &font);

    // The cache of a font; fonts equal in every property share one.
    static FontAdvances &of(const QFont &font);

    const QFont &font() const { return font_; }
    const QFontMetricsF &metrics() const { return metrics_; }
    qreal advance(char32_t c)
    {
        if (c < 0x10000) {
            auto &page = pages_[c >> 8];
            if (page) {
                const float known = (*page)[c & 0xFF];
                if (known >= 0)
                    return known;
            }
        }
        return measure(c);
    }
    // One or two ASCII digits shaped as a whole (set in one cell in columns).
    qreal digitsAdvance(QStringView digits);
    // Whether the font itself (not a fallback) has the character.
    bool hasGlyph(char32_t c);
    // The glyph that draws a character alone: its index in the font that
    // draws it, this one or a fallback (font() < 0: none found).
    struct Glyph {
        quint32 index = 0;
        int font = -1;
    };
    Glyph glyph(char32_t c);
    // The fonts glyph() has named, by number.
    const QRawFont &drawingFont(int font) const { return fonts_[std::size_t(font)]; }

private:
    qreal measure(char32_t c);

    QFont font_;
    QFontMetricsF metrics_;
    // Basic Multilingual Plane in pages of 256, -1 where not yet measured.
    std::array<std::unique_ptr<std::array<float, 256>>, 256> pages_;
    QHash<char32_t, qreal> astral_;
    std::array<float, 110> digits_; // "0"-"9", then "00"-"99"; -1 where not yet measured
    QHash<char32_t, bool> glyphs_;
    std::vector<QRawFont> fonts_;
    QHash<char32_t, Glyph> glyphIndexes_;
};

struct LineBreaks {
    // Where each display line starts (the first at 0); never empty.
    std::vector<int> starts;
    // False when the paragraph needs full shaping to be laid out right.
    bool simple = true;
};

// The lines of a paragraph of text set in one font, at most width wide;
// tabs stop every tabStop. Counting only (starts == nullptr) allocates nothing.
int breakLines(QStringView text, FontAdvances &font, qreal width, qreal tabStop, std::vector<int> *starts,
               bool *simple);
LineBreaks breakLines(QStringView text, FontAdvances &font, qreal width, qreal tabStop);

// Whether the rules above can set the character alone: false for scripts
// that shape letters together, bidirectional text and control characters.
bool isSimpleCharacter(char32_t c);

} // namespace kuvo
