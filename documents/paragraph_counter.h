#pragma once
// Counts paragraphs of a text (their Shift-JIS bytes, their display lines by
// the cheap line breaker) on a thread of its own: those of a text still to be
// appended to the document, ahead of the slices that take it in, or those of
// the document's own text after a change of width or font, so that the event
// loop's thread spends its time on the document alone. The counts are those
// the view would make itself: the same rules, the same font and width.

#include "documents/block_index.h"

#include <QFont>
#include <QString>

#include <atomic>
#include <thread>
#include <vector>

namespace kuvo {

class ParagraphCounter {
public:
    // The paragraphs of text[from, to) (separator between them), in font at
    // width; tabs stop every tabStop.
    ParagraphCounter(QString text, qsizetype from, qsizetype to, QChar separator, const QFont &font, qreal width,
                     qreal tabStop);
    // Stops the counting where it stands.
    ~ParagraphCounter();
    ParagraphCounter(const ParagraphCounter &) = delete;
    ParagraphCounter &operator=(const ParagraphCounter &) = delete;

    qreal width() const { return width_; }
    qreal tabStop() const { return tabStop_; }
    qsizetype paragraphs() const { return qsizetype(counts_.size()); }
    // Paragraph k's counts, when they are made already and the cheap rules
    // could count it; false otherwise (the caller counts it itself).
    bool take(qsizetype k, BlockCounts *counts) const;
    // Whether paragraph k is done (counted, or found not countable cheaply).
    bool counted(qsizetype k) const { return k < done_.load(std::memory_order_acquire); }

private:
    void run();

    const QString text_;
    const qsizetype from_, to_;
    const QChar separator_;
    const QFont font_;
    const qreal width_, tabStop_;
    std::vector<BlockCounts> counts_; // lines 0: not countable cheaply
    std::atomic<qsizetype> done_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace kuvo
