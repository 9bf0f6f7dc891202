#pragma once
// Memory the program can count on, and handing back what it freed.

#include <QString>
#include <QtGlobal>

namespace kuvo {

// The C library keeps memory a program has freed for its next allocations;
// after a large passing allocation (the bytes and text of a big file being
// opened) that memory still counts as the program's. This hands it back.
void releaseFreedMemory();

// Large blocks (a file's bytes, its text, the document's tables) are each
// given pages of their own, returned when they are freed. The C library
// would otherwise, after freeing one of up to 32 MB, serve blocks up to that
// size from its heap, where a growing block is copied and what it leaves
// behind stays with the program: opening a 50 MB file then peaked about
// 50 MB higher. Called once, first thing.
void mapLargeAllocations();

// Bytes the program could still take without the system running short: the
// least of the memory the system has available, what this program's control
// group may still take, and what its address-space limit leaves. -1 when
// none of them can be found.
qint64 availableMemory();

// Empty when bytes more fit in availableMemory(); otherwise why not, in words
// for the user ("メモリが足りません (約 N MB 要りますが、使えるのは M MB です)").
QString memoryShortfall(qint64 bytes);

} // namespace kuvo
