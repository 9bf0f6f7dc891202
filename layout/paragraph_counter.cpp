#include "layout/paragraph_counter.h"

#include "layout/column_layout.h"
#include "layout/line_breaker.h"
#include "layout/paragraph_layouts.h"

#include <limits>

namespace kuvo {

namespace {

// A font of the counting thread's own: copies share their private data, whose
// caches are not for two threads at once. Setting any property (to the value
// it has) gives the copy data of its own.
QFont ownCopy(const QFont &font)
{
    QFont copy = font;
    copy.setKerning(font.kerning());
    return copy;
}

} // namespace

ParagraphCounter::ParagraphCounter(QString text, qsizetype from, qsizetype to, QChar separator,
                                   const Measure &measure, bool withBytes, qsizetype paragraphs)
    : text_(std::move(text)), from_(from), to_(to), separator_(separator),
      measure_{ownCopy(measure.font), measure.width, measure.tabStop, measure.columns}, withBytes_(withBytes),
      expected_(paragraphs)
{
    thread_ = std::thread([this] { run(); });
}

ParagraphCounter::~ParagraphCounter()
{
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
}

bool ParagraphCounter::take(qsizetype k, BlockCounts *counts) const
{
    if (k < 0 || k >= done_.load(std::memory_order_acquire) || !counts_)
        return false;
    *counts = counts_[std::size_t(k)];
    return counts->lines > 0;
}

void ParagraphCounter::run()
{
    // A cache of the thread's own: the shared ones belong to the event
    // loop's thread. Measured the same way, the advances are the same.
    FontAdvances advances(measure_.font);
    const QStringView text = QStringView(text_).sliced(from_, to_ - from_);
    const qsizetype paragraphs = text.count(separator_) + 1;
    if (expected_ >= 0 && paragraphs != expected_) {
        done_.store(std::numeric_limits<qsizetype>::max(), std::memory_order_release);
        return;
    }
    counts_ = std::make_unique<BlockCounts[]>(std::size_t(paragraphs));
    qsizetype start = 0;
    for (qsizetype k = 0; k < paragraphs && !stop_.load(std::memory_order_relaxed); ++k) {
        qsizetype end = text.indexOf(separator_, start);
        if (end < 0)
            end = text.size();
        const QStringView paragraph = text.sliced(start, end - start);
        bool simple = true; // columns count every paragraph exactly
        const int lines = measure_.columns
            ? ColumnLayout::countColumns(paragraph, advances, measure_.width)
            : breakLines(paragraph, advances, measure_.width, measure_.tabStop, nullptr, &simple);
        counts_[std::size_t(k)] = {withBytes_ ? paragraphBytes(paragraph) : 0, simple ? lines : 0};
        done_.store(k + 1, std::memory_order_release);
        start = end + 1;
    }
}

} // namespace kuvo
