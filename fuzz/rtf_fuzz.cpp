// Arbitrary bytes through the RTF reader. Any crash, sanitizer report or hang is
// a bug, and so is a document that breaks what the reader promises: no control
// characters but tab, no unpaired surrogates, and a result only for RTF.

#include "files/rtf_reader.h"

#include <QString>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

namespace {

void checkText(const QString &t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            std::abort();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == t.size() || !QChar::isLowSurrogate(t[i + 1].unicode()))
                std::abort();
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const bool looks = kuvo::LooksLikeRtf(bytes);
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("before"));
    const bool read = kuvo::ReadRtf(bytes, doc);
    if (read && !looks)
        std::abort();
    if (!read && doc.toPlainText() != QStringLiteral("before"))
        std::abort(); // refused input must leave the document alone
    if (read)
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            checkText(b.text());
    return 0;
}
