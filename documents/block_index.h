#pragma once
// Per-paragraph counts of a document (its Shift-JIS bytes with the line break
// after it, its display lines) kept in order, with sums over any prefix. A
// paragraph range can be replaced when the text changes; every operation
// costs O(log n), so the counters do not slow down as the document grows.

#include <QList>
#include <cstdint>
#include <memory>
#include <vector>

namespace kuvo {

struct BlockCounts {
    std::int64_t bytes = 0;
    std::int64_t lines = 0;
    BlockCounts &operator+=(const BlockCounts &o)
    {
        bytes += o.bytes;
        lines += o.lines;
        return *this;
    }
    friend bool operator==(const BlockCounts &, const BlockCounts &) = default;
};

class BlockIndex {
public:
    BlockIndex();
    ~BlockIndex();
    BlockIndex(BlockIndex &&) noexcept;
    BlockIndex &operator=(BlockIndex &&) noexcept;

    void reset(const std::vector<BlockCounts> &blocks);
    int size() const;
    BlockCounts at(int index) const;
    void set(int index, const BlockCounts &counts);
    // Replaces removeCount entries from first with inserted.
    void replace(int first, int removeCount, const std::vector<BlockCounts> &inserted);
    // Sum of the first count entries.
    BlockCounts prefix(int count) const;
    BlockCounts total() const;
    // The entry holding byte offset `bytes`: the largest index whose prefix
    // bytes is at most `bytes` (clamped to the last entry); its prefix in *before.
    int findByBytes(std::int64_t bytes, std::int64_t *before) const;
    // The same by display lines: the entry holding display line `lines`.
    int findByLines(std::int64_t lines, std::int64_t *before) const;

    struct Node; // a node of the tree, private to its implementation

private:
    std::unique_ptr<Node> root_;
};

} // namespace kuvo
