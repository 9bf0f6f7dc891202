#pragma once
// Counts paragraphs of a text (their Shift-JIS bytes, their display lines by
// the cheap line breaker) on a thread of its own: those of a text still to be
// appended to the document, ahead of the slices that take it in, or those of
// the document's own text after a change of width or font, so that the event
// loop's thread spends its time on the document alone. The counts are those
// the view would make itself: the same rules, the same font and width.

#include "text/block_index.h"

#include <QFont>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace kuvo {

class ParagraphCounter {
public:
    // How the paragraphs are measured: in font at width, tabs stopping every
    // tabStop; columns: in vertical writing, the columns they take.
    struct Measure {
        QFont font;
        qreal width = 0;
        qreal tabStop = 0;
        bool columns = false;
    };
    // The paragraphs of text[from, to) (separator between them); their bytes
    // too when withBytes (otherwise 0). paragraphs: how many the caller
    // takes there to be, or -1. The thread finds out itself (the caller's
    // thread never reads the whole text); when it finds another number, it
    // counts none of them.
    ParagraphCounter(QString text, qsizetype from, qsizetype to, QChar separator, const Measure &measure,
                     bool withBytes, qsizetype paragraphs = -1);
    // Stops the counting where it stands.
    ~ParagraphCounter();
    ParagraphCounter(const ParagraphCounter &) = delete;
    ParagraphCounter &operator=(const ParagraphCounter &) = delete;

    // Whether its counts are those of a view of that width and writing (the
    // font is the caller's to know).
    bool countsFor(const Measure &measure) const
    {
        return measure.width == measure_.width && measure.tabStop == measure_.tabStop
            && measure.columns == measure_.columns;
    }
    // Paragraph k's counts, when they are made already and the cheap rules
    // could count it; false otherwise (the caller counts it itself).
    bool take(qsizetype k, BlockCounts *counts) const;
    // Whether paragraph k is done (counted, or found not countable cheaply,
    // or not to be counted at all).
    bool counted(qsizetype k) const { return k < done_.load(std::memory_order_acquire); }

private:
    void run();

    const QString text_;
    const qsizetype from_, to_;
    const QChar separator_;
    const Measure measure_; // its font a copy of the thread's own
    const bool withBytes_;
    const qsizetype expected_;
    // Made by the thread before done_ first moves; lines 0: not countable
    // cheaply. Null when the number of paragraphs was not the one expected.
    std::unique_ptr<BlockCounts[]> counts_;
    std::atomic<qsizetype> done_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace kuvo
