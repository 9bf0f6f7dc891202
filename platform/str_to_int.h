#pragma once
// Integer texts as the class library reads them (settings values, colour numbers).

#include <QStringView>

namespace kuvo {

// Reads an optional '+' or '-', then either decimal digits, or hexadecimal
// digits after "$", "0x" or "0X". Nothing else may surround the number (no
// blanks). A decimal number must fit in 32 signed bits; a hexadecimal one may
// use all 32 bits, which wrap to the signed value ("$FFFFFFFF" is -1), as the
// class library does for colour values. Returns false, leaving value alone,
// for any other text.
bool TryStrToInt(QStringView text, int &value);

// TryStrToInt for decimal digits only: a hexadecimal text is not a number here.
bool TryDecimalToInt(QStringView text, int &value);

// TryStrToInt's value, or fallback when the text is not such a number.
int StrToIntDef(QStringView text, int fallback);

} // namespace kuvo
