#pragma once
// Memory the program can count on, and handing back what it freed.

#include <QString>
#include <QtGlobal>

namespace kuvo {

// The C library keeps memory a program has freed for its next allocations;
// after a large passing allocation (the bytes and text of a big file being
// opened) that memory still counts as the program's. This hands it back.
void releaseFreedMemory();

// Has the system give the pages of size bytes at data (memory just
// allocated, about to be written whole) at once, rather than one fault at a
// time as they are first written. Does nothing where the system cannot.
void prefault(void *data, qsizetype size);

// While one of these lives (a file being read and taken in), every large
// block (4 MB and more) gets pages of its own, returned when it is freed.
// Otherwise the C library serves blocks of up to 32 MB from its heap, once
// one that size was freed: a growing block is then copied, and the holes
// stay with the program (a 50 MB file peaked about 50 MB higher, and kept
// 8 MB more). Outside loading the heap serves them, as it would anyway, and
// spares the page faults of work that allocates such blocks over and over
// (each key typed in a paragraph of millions of characters). For the event
// loop's thread.
class LargeBlocksMapped {
public:
    LargeBlocksMapped();
    ~LargeBlocksMapped();
    LargeBlocksMapped(const LargeBlocksMapped &) = delete;
    LargeBlocksMapped &operator=(const LargeBlocksMapped &) = delete;
};

// Bytes the program could still take without the system running short: the
// least of the memory the system has available, what this program's control
// group may still take, and what its address-space limit leaves. -1 when
// none of them can be found.
qint64 availableMemory();

// Empty when bytes more fit in availableMemory(); otherwise why not, in words
// for the user ("メモリが足りません (約 N MB 要りますが、使えるのは M MB です)").
QString memoryShortfall(qint64 bytes);

} // namespace kuvo
