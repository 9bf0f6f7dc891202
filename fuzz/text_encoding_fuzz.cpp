// Deciding the encoding of a file's bytes, and reading and writing them in
// every encoding. The first two bytes of the input say where a reading in
// parts is cut; the rest are the file.
//
// Detection: decodeText(bytes) reads in the encoding detectEncoding gives,
// unless the bytes are not valid in it.
// Each encoding: text read without a fault is written back in that encoding
// (EUC-JP in the form it was read in) without a character it cannot hold;
// those bytes read without a fault, and what they read is written in the
// same format as the same bytes again.
// In parts: UTF-8, EUC-JP and ISO-2022-JP read in parts give the text,
// validity, encoding and EUC-JP form of reading them whole.

#include "platform/text_encoding.h"

#include <cstdint>
#include <cstdlib>

namespace {

using kuvo::DecodedText;
using kuvo::TextEncoding;

void require(bool ok)
{
    if (!ok)
        std::abort();
}

void checkDetection(QByteArrayView bytes)
{
    const TextEncoding detected = kuvo::detectEncoding(bytes);
    require(kuvo::decodeText(bytes).encoding == detected || !kuvo::decodeText(bytes, detected).valid);
}

void checkWritingBack(QByteArrayView bytes, TextEncoding encoding)
{
    const DecodedText read = kuvo::decodeText(bytes, encoding);
    if (!read.valid)
        return;
    const kuvo::TextFormat format{read.encoding, kuvo::LineEnd::Lf, read.eucJpForm};
    const kuvo::sjis::EncodeResult written = kuvo::encodeText(read.text, format);
    require(written.ok());
    const DecodedText again = kuvo::decodeText(written.bytes, read.encoding);
    require(again.valid && again.encoding == read.encoding);
    require(kuvo::encodeText(again.text, format).bytes == written.bytes);
}

void checkParts(QByteArrayView bytes, TextEncoding encoding, const QList<qsizetype> &cuts)
{
    const DecodedText whole = kuvo::decodeTextInParts(bytes, encoding, {});
    const DecodedText parts = kuvo::decodeTextInParts(bytes, encoding, cuts);
    require(parts.text == whole.text && parts.valid == whole.valid && parts.encoding == whole.encoding
            && parts.eucJpForm == whole.eucJpForm && parts.recodedChars == whole.recodedChars);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const QByteArrayView bytes(data + 2, qsizetype(size - 2));
    const QList<qsizetype> cuts = {bytes.size() * data[0] / 255, bytes.size() * data[1] / 255};
    checkDetection(bytes);
    for (TextEncoding encoding : kuvo::textEncodings())
        checkWritingBack(bytes, encoding);
    for (TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::Utf8, TextEncoding::EucJp, TextEncoding::Iso2022Jp})
        checkParts(bytes, encoding, cuts);
    return 0;
}
