// Arbitrary bytes as a dictionary file. Entries never hold a line break; where
// the reading fell short, the bytes before that point read whole; a list that
// read whole is written and read again to the same entries, and keeps every
// byte that is not a line break unless a character has another code.

#include "dictionary/word_list_file.h"
#include "platform/sjis.h"

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray withoutLineBreaks(QByteArray bytes)
{
    bytes.replace('\r', QByteArrayView());
    bytes.replace('\n', QByteArrayView());
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const kuvo::WordListRead read = kuvo::ReadWordList(bytes);
    for (const QString &entry : read.entries)
        if (entry.contains(u'\r') || entry.contains(u'\n') || entry.contains(QChar(0)))
            std::abort();

    if (read.damagedAt >= 0) {
        if (read.damagedAt >= bytes.size())
            std::abort();
        const kuvo::WordListRead before = kuvo::ReadWordList(bytes.first(read.damagedAt));
        if (before.damagedAt != -1)
            std::abort();
        return 0;
    }

    const QByteArray written = kuvo::FormatWordList(read.entries);
    const kuvo::WordListRead again = kuvo::ReadWordList(written);
    if (again.damagedAt != -1 || again.entries != read.entries)
        std::abort();
    if (kuvo::sjis::decodeReport(bytes).recodedChars == 0
        && withoutLineBreaks(written) != withoutLineBreaks(bytes.toByteArray()))
        std::abort();
    return 0;
}
