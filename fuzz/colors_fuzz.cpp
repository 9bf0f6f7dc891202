// Arbitrary text through the integer and colour parsers. The input is the text
// as Latin-1, or as UTF-16LE after FF FE (for look-alikes such as the Kelvin
// sign). A refused text leaves the value alone; a value that parses is
// formatted and parsed again to the same value; the colour of any 32-bit
// value survives its own text.

#include "platform/colors.h"
#include "platform/errors.h"
#include "platform/str_to_int.h"

#include <QPalette>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

QString hexText(int v) { return u'$' + QString::number(std::uint32_t(v), 16).toUpper(); }

void checkIntegerRoundTrip(int v)
{
    for (const QString &text : {QString::number(v), hexText(v), QStringLiteral("0x") + QString::number(std::uint32_t(v), 16)}) {
        int back = v ^ 1;
        require(kuvo::TryStrToInt(text, back) && back == v);
        require(kuvo::StrToIntDef(text, v ^ 1) == v);
    }
    int back = v ^ 1;
    require(kuvo::TryDecimalToInt(QString::number(v), back) && back == v);
    require(!kuvo::TryDecimalToInt(hexText(v), back));
}

void checkColourRoundTrip(kuvo::TColor c)
{
    const QString text = kuvo::ColorToString(c);
    require(text.startsWith(QStringLiteral("cl")) || (text.size() == 9 && text.startsWith(u'$')));
    require(kuvo::StringToColor(text) == c);
    // An ordinary colour paints with its own red, green and blue.
    static const QPalette palette(Qt::gray);
    const QColor painted = kuvo::ColorToQColor(c, palette);
    require(painted.isValid());
    if (c >= 0)
        require(kuvo::QColorToColor(painted) == (c & 0xFFFFFF));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QString text = bytes.startsWith("\xFF\xFE")
        ? QString(reinterpret_cast<const QChar *>(data + 2), qsizetype((size - 2) / 2))
        : QString::fromLatin1(bytes);

    const int sentinel = 0x5EA5EA5;
    int value = sentinel;
    const bool isInt = kuvo::TryStrToInt(text, value);
    if (isInt)
        checkIntegerRoundTrip(value);
    else
        require(value == sentinel);
    require(kuvo::StrToIntDef(text, sentinel) == (isInt ? value : sentinel));

    int decimal = sentinel;
    const bool isDecimal = kuvo::TryDecimalToInt(text, decimal);
    require(isDecimal ? isInt && decimal == value : decimal == sentinel);

    try {
        const kuvo::TColor c = kuvo::StringToColor(text);
        require(!isInt || c == value); // a number is its own colour
        checkColourRoundTrip(c);
    } catch (const kuvo::EConvertError &) {
        require(!isInt);
    }

    // Any 32-bit value, from the first four bytes.
    if (size >= 4) {
        std::int32_t raw;
        std::memcpy(&raw, data, 4);
        checkColourRoundTrip(raw);
        checkIntegerRoundTrip(raw);
    }
    return 0;
}
