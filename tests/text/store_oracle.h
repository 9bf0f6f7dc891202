#pragma once
// What the tests that check the text store against QTextDocument share: a
// stream of choices, texts to try, and how texts and formats print.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>

#include <cstdint>
#include <string>

namespace kuvo::oracle {

using namespace Qt::StringLiterals;

// A deterministic stream of choices (a 64-bit linear congruential generator).
class Choices {
public:
    explicit Choices(std::uint64_t seed) : state_(seed) {}
    int below(int n)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return n > 0 ? int((state_ >> 33) % std::uint64_t(n)) : 0;
    }

private:
    std::uint64_t state_;
};

// A text as it prints in a failure: breaks and line separators shown.
inline std::string shown(QString text)
{
    return text.replace(u'\n', u"⏎"_s).replace(QChar::LineSeparator, u"␤"_s).toStdString();
}

struct Look {
    int weight = QFont::Normal;
    bool italic = false;
    friend bool operator==(const Look &, const Look &) = default;
};

inline Look lookOf(const QTextCharFormat &format)
{
    return {format.fontWeight(), format.fontItalic()};
}

inline std::string describe(const Look &look)
{
    return std::to_string(look.weight) + (look.italic ? " italic" : "");
}

// The formats the tests try: 0 none, 1 bold, 2 italic.
inline QTextCharFormat formatOf(int kind)
{
    QTextCharFormat format;
    if (kind == 1)
        format.setFontWeight(QFont::Bold);
    else if (kind == 2)
        format.setFontItalic(true);
    return format;
}

// Short texts with breaks of every kind QTextCursor takes, CR LF among them.
inline QString someText(Choices &choose, int most)
{
    static const QStringList pieces = {u"a"_s,  u"b"_s,      u"字"_s,   u"か"_s, u"\n"_s, u"\r\n"_s,
                                       u"\r"_s, u"\u2029"_s, u"\u2028"_s, u"ｶ"_s,  u" "_s,  u"xyz"_s};
    QString text;
    for (int n = choose.below(most) + 1; n > 0; --n)
        text += pieces[choose.below(pieces.size())];
    return text;
}

} // namespace kuvo::oracle
