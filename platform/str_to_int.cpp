/*
 * Turns a text into a 32-bit integer in one pass: sign, prefix, then digits. TryStrToInt() does
 * the parsing; the other two functions wrap it, one refusing hexadecimal prefixes and the other
 * replacing failure with a fallback.
 */
#include "platform/str_to_int.h"

#include <cstdint>

namespace kuvo {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

bool TryStrToInt(QStringView text, int &value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    bool hex = false;
    if (i < text.size() && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }

    // An empty text, a lone sign or a bare prefix such as "$" or "0x" has no digits and fails.
    if (i >= text.size())
        return false;

    // Accumulate in 64 bits; stop as soon as the magnitude leaves 32 bits.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0 || (!hex && d > 9))
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + std::uint64_t(d);
        if (magnitude > limit)
            return false;
    }

    const auto bits = std::uint32_t(magnitude);
    // Negating as unsigned wraps without signed overflow: "-2147483648" has the magnitude
    // 0x80000000, which stays 0x80000000 and becomes the lowest int, and "-$FFFFFFFF" gives 1.
    const std::uint32_t result = negative ? std::uint32_t(0u - bits) : bits;
    value = std::int32_t(result);
    return true;
}

bool TryDecimalToInt(QStringView text, int &value)
{
    const QStringView number = text.startsWith(u'+') || text.startsWith(u'-') ? text.sliced(1) : text;
    // The prefix is looked for behind the sign, so "-$10" is refused too.
    if (number.startsWith(u'$') || number.startsWith(u"0x", Qt::CaseInsensitive))
        return false;
    return TryStrToInt(text, value);
}

int StrToIntDef(QStringView text, int fallback)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

} // namespace kuvo
