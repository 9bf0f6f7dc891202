#pragma once
// What a DocumentLayout keeps with each paragraph, and the byte counts that
// the layouts and the text going in in the background share.

#include "layout/column_layout.h"
#include "layout/long_paragraph.h"
#include "text/text_document.h"
#include "text/sjis_offsets.h"

#include <QTextLayout>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace kuvo {

// A paragraph's bytes with its CR LF, as the byte model counts them.
inline std::int64_t paragraphBytes(QStringView text)
{
    // A line separator counts as the line break it is saved as: 2 bytes, where
    // the unencodable character itself would count 1.
    return textByteLength(text) + text.count(QChar::LineSeparator) + 2;
}

inline std::int64_t blockBytes(const TextBlock &block)
{
    return paragraphBytes(block.text());
}

// What a DocumentLayout keeps with a laid-out paragraph: its lines as a
// QTextLayout of its own and the width they were laid out at; in vertical
// writing, its columns instead; a long paragraph in horizontal writing, its
// lines in windows instead.
struct LaidOut {
    qreal length = -1;
    std::unique_ptr<QTextLayout> rows;
    std::optional<ColumnLayout> columns;
    std::optional<LongParagraph> longRows;
};

} // namespace kuvo
