#pragma once
// Per-paragraph counts of a document (its Shift-JIS bytes with the line break
// after it, its display lines) kept in order, with sums over any prefix. A
// paragraph range can be replaced when the text changes. Queries and edits of a
// few paragraphs cost O(log n) and a scan of a few hundred entries, so the
// counters do not slow down as the document grows; a paragraph takes about
// 8 bytes, as a 50 MB document has most of a million of them.

#include <QList>
#include <cstdint>
#include <functional>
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
    // chunkSize: the entries a chunk is cut to. Only tests pass one, small, so
    // that a few entries already span many chunks.
    explicit BlockIndex(int chunkSize);
    ~BlockIndex();
    BlockIndex(BlockIndex &&) noexcept;
    BlockIndex &operator=(BlockIndex &&) noexcept;

    // The counts of one paragraph must fit in 32 bits; sums are 64-bit.
    void reset(const std::vector<BlockCounts> &blocks);
    // Every entry's lines, from its bytes (the text stays, its measure
    // changes).
    void setAllLines(const std::function<std::int64_t(std::int64_t bytes)> &linesOf);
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

private:
    struct Entry {
        std::int32_t bytes;
        std::int32_t lines;
    };
    // A run of consecutive entries and their sum.
    struct Chunk {
        std::vector<Entry> entries;
        BlockCounts sum;
    };
    // A node of the Fenwick tree over the chunks: entries and sums of a run of chunks.
    struct TreeNode {
        std::int64_t count = 0;
        BlockCounts sum;
    };
    struct Place {
        int chunk;
        int offset;
        BlockCounts before; // the sum of the chunks before
    };

    int maxChunk() const { return 2 * chunkSize_; }
    int minChunk() const { return chunkSize_ / 4 > 1 ? chunkSize_ / 4 : 1; }
    Place locate(int index) const;
    void addToTree(int chunk, std::int64_t count, const BlockCounts &delta);
    void rebuildTree();
    template <typename Source>
    void appendChunks(std::vector<Chunk> &to, const Source *from, std::size_t count) const;
    int findBy(std::int64_t BlockCounts::*sum, std::int32_t Entry::*member, std::int64_t target,
               std::int64_t *before) const;

    int chunkSize_;
    int size_ = 0;
    BlockCounts total_;
    std::vector<Chunk> chunks_;
    std::vector<TreeNode> tree_; // 1-based: tree_[i] covers the chunks (i - lowest bit of i, i]
};

} // namespace kuvo
