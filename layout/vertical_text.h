#pragma once
// How characters stand in vertical writing, and where a column may break:
// the orientation of each character after Unicode's vertical orientation
// property, the vertical presentation form a punctuation mark or bracket
// takes, the line-breaking rules of Japanese text (kinsoku), and the runs of
// one or two half-width digits set upright in one cell (tate-chu-yoko).
// Drawing only: the text itself never changes.

#include <QList>
#include <QString>
#include <QStringView>

namespace kuvo::vertical {

enum class Orientation {
    Upright,            // U: Japanese and Chinese characters, kana
    Rotated,            // R: Latin letters, digits and other characters, turned 90° clockwise
    TransformedUpright, // Tu: upright, in a vertical form or moved in its cell (small kana)
    TransformedRotated, // Tr: a vertical form if the font has one, otherwise turned
};

Orientation orientationOf(char32_t c);

// The vertical presentation form of a punctuation mark or bracket, or c itself.
char32_t verticalForm(char32_t c);

// Small kana sit in the upper right of their cell in vertical writing.
bool isSmallKana(char32_t c);

// A column must not start with it: closing brackets, 、。, ー, small kana,
// iteration marks and the like.
bool mayNotStartLine(char32_t c);
// A column must not end with it: opening brackets.
bool mayNotEndLine(char32_t c);

// Where a column holding text[from, to) may break. Given the first index that
// does not fit (limit), returns the index at which the next column starts:
// a mark that may not start a column is pulled back into this one (hanging),
// and a character that may not end a column is pushed over with what follows.
// Always makes progress: the result is greater than from.
qsizetype breakBefore(QStringView text, qsizetype from, qsizetype limit);

// A run of one or two ASCII digits not next to other digits: set upright,
// side by side, in one cell. Returns the runs as (start, length) pairs.
struct DigitRun {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const DigitRun &, const DigitRun &) = default;
};
QList<DigitRun> tateChuYokoRuns(QStringView text);

} // namespace kuvo::vertical
