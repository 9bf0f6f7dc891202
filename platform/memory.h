#pragma once
// The C library keeps memory a program has freed for its next allocations;
// after a large passing allocation (the bytes and text of a big file being
// opened) that memory still counts as the program's. This hands it back.

namespace kuvo {

void releaseFreedMemory();

} // namespace kuvo
