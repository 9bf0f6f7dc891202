#pragma once
// Finding and replacing with the options the replace dialog offers: case,
// whole words, regular expressions, and Japanese-aware matching that takes
// full- and half-width forms alike (ＡＢＣ finds ABC, ｶﾞ finds ガ) and
// hiragana and katakana alike (かたかな finds カタカナ).
//
// Text is searched as the document holds it: characters with '\n' between
// lines. Every search, a plain word too, runs as one Unicode-aware regular
// expression (PCRE2, compiled once), so the options combine freely; a plain
// word with its case kept and no other option is found by a plain scan,
// exactly where the expression would find it.

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <vector>

namespace kuvo {

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool regularExpression = false;
    bool ignoreWidth = false;
    bool ignoreKana = false;
    bool operator==(const SearchOptions &) const = default;
};

// Where a match lies in the text searched; start -1 when there is none.
struct TextMatch {
    qsizetype start = -1;
    qsizetype length = 0;
    bool found() const { return start >= 0; }
    qsizetype end() const { return start + length; }
};

class TextSearch {
public:
    TextSearch(const QString &what, const SearchOptions &options);

    // An empty text or an expression that is not one finds nothing; error()
    // then says why (empty for an empty text) and errorOffset() where, in
    // characters of what was given.
    bool isValid() const { return valid_; }
    QString error() const { return error_; }
    qsizetype errorOffset() const { return errorOffset_; }
    // What to tell the user when the search is not valid (empty if it is):
    // no text, or the expression's error and the character it is at.
    QString problem() const;

    // The first match that starts in [from, to) and ends by to.
    TextMatch next(QStringView text, qsizetype from, qsizetype to) const;
    // The last match that starts at or after from and ends by to.
    TextMatch previous(QStringView text, qsizetype from, qsizetype to) const;
    // Every match that starts in [from, to) and ends by to, in order, none
    // overlapping the one before: what replacing all of them replaces. The
    // text is checked once, not at every match, so this stays linear.
    std::vector<TextMatch> all(QStringView text, qsizetype from, qsizetype to) const;

    // What a match is replaced with: with is taken as it is, except that
    // for an expression \0 to \9 stand for the match and its groups, \n for
    // a line break, \t for a tab and \\ for a backslash.
    QString replacement(QStringView text, const TextMatch &match, const QString &with) const;

    // The pattern the search runs, for tests and messages.
    QString pattern() const { return regex_.pattern(); }

private:
    TextMatch find(QStringView text, qsizetype from, qsizetype to, bool checkText) const;
    bool isWholeWord(QStringView text, const TextMatch &match) const;

    QRegularExpression regex_;
    // A plain text matched as it is (case kept, no word or form rules): found
    // by a vectorised scan, as the expression would find it, where the text
    // is whole UTF-16. Empty when the search needs the expression.
    QString literal_;
    SearchOptions options_;
    bool valid_ = false;
    QString error_;
    qsizetype errorOffset_ = -1;
};

} // namespace kuvo
