#include "text/block_index.h"

#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace kuvo {

// The entries sit in chunks of a few hundred, each a plain array with its sum;
// a Fenwick tree over the chunks finds the chunk of an index or of a sum in
// O(log chunks), and the rest is a short scan inside one chunk. An edit inside
// a chunk shifts that chunk only; an edit that splits, empties or merges
// chunks rebuilds the tree, which is O(chunks), about 1,500 for 50 MB.

namespace {

// Large enough that the chunks' own bookkeeping is a fraction of a byte per
// entry, small enough that scanning half a chunk stays well under a microsecond.
constexpr int kDefaultChunkSize = 512;

std::int32_t narrow(std::int64_t value)
{
    using Limits = std::numeric_limits<std::int32_t>;
    Q_ASSERT_X(value >= Limits::min() && value <= Limits::max(), "BlockIndex",
               "a paragraph's count does not fit in 32 bits");
    return std::int32_t(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

template <typename E>
BlockCounts sumOf(const E *from, const E *to)
{
    std::int64_t bytes = 0, lines = 0;
    for (; from != to; ++from) {
        bytes += from->bytes;
        lines += from->lines;
    }
    return {bytes, lines};
}

BlockCounts minus(BlockCounts a, const BlockCounts &b)
{
    a.bytes -= b.bytes;
    a.lines -= b.lines;
    return a;
}

} // namespace

BlockIndex::BlockIndex() : BlockIndex(kDefaultChunkSize) {}

BlockIndex::BlockIndex(int chunkSize) : chunkSize_(std::max(chunkSize, 2)) {}

BlockIndex::~BlockIndex() = default;

BlockIndex::BlockIndex(BlockIndex &&other) noexcept
    : chunkSize_(other.chunkSize_), size_(std::exchange(other.size_, 0)),
      total_(std::exchange(other.total_, {})), chunks_(std::exchange(other.chunks_, {})),
      tree_(std::exchange(other.tree_, {}))
{
}

BlockIndex &BlockIndex::operator=(BlockIndex &&other) noexcept
{
    if (this != &other) {
        chunkSize_ = other.chunkSize_;
        size_ = std::exchange(other.size_, 0);
        total_ = std::exchange(other.total_, {});
        chunks_ = std::exchange(other.chunks_, {});
        tree_ = std::exchange(other.tree_, {});
    }
    return *this;
}

// Cuts `count` entries into chunks of at most chunkSize_ (one chunk if they fit
// in maxChunk()), as even as can be so that none is left below minChunk().
// Each chunk gets exactly the room it needs: after opening a document that is
// all the memory there is.
template <typename Source>
void BlockIndex::appendChunks(std::vector<Chunk> &to, const Source *from, std::size_t count) const
{
    if (count == 0)
        return;
    const std::size_t pieces =
        count <= std::size_t(maxChunk()) ? 1 : (count + std::size_t(chunkSize_) - 1) / std::size_t(chunkSize_);
    const std::size_t base = count / pieces, longer = count % pieces;
    to.reserve(to.size() + pieces);
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::size_t length = base + (piece < longer ? 1 : 0);
        Chunk chunk;
        chunk.entries.reserve(length);
        std::int64_t bytes = 0, lines = 0;
        for (const Source *end = from + length; from != end; ++from) {
            const Entry entry{narrow(from->bytes), narrow(from->lines)};
            bytes += entry.bytes;
            lines += entry.lines;
            chunk.entries.push_back(entry);
        }
        chunk.sum = {bytes, lines};
        to.push_back(std::move(chunk));
    }
}

// Sums and sizes in O(chunks): each node adds itself to the one node above it.
void BlockIndex::rebuildTree()
{
    const std::size_t n = chunks_.size();
    tree_.assign(n + 1, TreeNode{});
    size_ = 0;
    total_ = {};
    for (std::size_t i = 1; i <= n; ++i) {
        const Chunk &chunk = chunks_[i - 1];
        size_ += int(chunk.entries.size());
        total_ += chunk.sum;
        tree_[i].count += std::int64_t(chunk.entries.size());
        tree_[i].sum += chunk.sum;
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n) {
            tree_[parent].count += tree_[i].count;
            tree_[parent].sum += tree_[i].sum;
        }
    }
}

void BlockIndex::addToTree(int chunk, std::int64_t count, const BlockCounts &delta)
{
    const std::size_t n = chunks_.size();
    for (std::size_t i = std::size_t(chunk) + 1; i <= n; i += i & (~i + 1)) {
        tree_[i].count += count;
        tree_[i].sum += delta;
    }
}

// The chunk holding entry `index` (0 <= index < size_), the entry's offset in
// it, and the sum of the chunks before it.
BlockIndex::Place BlockIndex::locate(int index) const
{
    const std::size_t n = chunks_.size();
    std::size_t at = 0;
    std::int64_t passed = 0;
    BlockCounts before;
    for (std::size_t step = std::bit_floor(n); step != 0; step >>= 1) {
        const std::size_t next = at + step;
        if (next <= n && passed + tree_[next].count <= index) {
            at = next;
            passed += tree_[next].count;
            before += tree_[next].sum;
        }
    }
    return {int(at), int(index - passed), before};
}

void BlockIndex::reset(const std::vector<BlockCounts> &blocks)
{
    chunks_.clear();
    chunks_.shrink_to_fit();
    appendChunks(chunks_, blocks.data(), blocks.size());
    rebuildTree();
}

void BlockIndex::setAllLines(const std::function<std::int64_t(std::int64_t bytes)> &linesOf)
{
    for (Chunk &chunk : chunks_) {
        chunk.sum.lines = 0;
        for (Entry &entry : chunk.entries) {
            entry.lines = narrow(linesOf(entry.bytes));
            chunk.sum.lines += entry.lines;
        }
    }
    rebuildTree();
}

int BlockIndex::size() const { return size_; }

BlockCounts BlockIndex::total() const { return total_; }

BlockCounts BlockIndex::at(int index) const
{
    if (index < 0 || index >= size_)
        return {};
    const Place place = locate(index);
    const Entry &entry = chunks_[std::size_t(place.chunk)].entries[std::size_t(place.offset)];
    return {entry.bytes, entry.lines};
}

void BlockIndex::set(int index, const BlockCounts &counts)
{
    // Outside the entries, setting is the replacement it always was: it
    // appends past the end and replaces the first entry before the start.
    if (index < 0 || index >= size_) {
        replace(index, 1, {counts});
        return;
    }
    const Place place = locate(index);
    Chunk &chunk = chunks_[std::size_t(place.chunk)];
    Entry &entry = chunk.entries[std::size_t(place.offset)];
    const Entry now{narrow(counts.bytes), narrow(counts.lines)};
    const BlockCounts delta{std::int64_t(now.bytes) - entry.bytes, std::int64_t(now.lines) - entry.lines};
    entry = now;
    chunk.sum += delta;
    total_ += delta;
    addToTree(place.chunk, 0, delta);
}

void BlockIndex::replace(int first, int removeCount, const std::vector<BlockCounts> &inserted)
{
    first = std::clamp(first, 0, size_);
    removeCount = std::clamp(removeCount, 0, size_ - first);
    if (removeCount == 0 && inserted.empty())
        return;
    if (chunks_.empty()) {
        reset(inserted);
        return;
    }
    const int insertCount = int(inserted.size());
    const int chunkCount = int(chunks_.size());

    // The chunk the edit starts in; an append goes to the end of the last one.
    Place start = first < size_ ? locate(first)
                                : Place{chunkCount - 1, int(chunks_.back().entries.size()), {}};
    Chunk &chunk = chunks_[std::size_t(start.chunk)];
    const int length = int(chunk.entries.size());
    const int newLength = length - removeCount + insertCount;

    // Within one chunk that stays between its bounds: shift that chunk only.
    const bool fits = newLength <= maxChunk() && (newLength >= minChunk() || (chunkCount == 1 && newLength > 0));
    if (start.offset + removeCount <= length && fits) {
        std::vector<Entry> &entries = chunk.entries;
        const Entry *at = entries.data() + start.offset;
        const BlockCounts removed = sumOf(at, at + removeCount);
        if (std::size_t(newLength) > entries.capacity()) {
            // Growing by an eighth, not by doubling: a chunk that was edited
            // keeps little room to spare, yet grows only every so many inserts.
            const std::size_t grown = entries.capacity() + entries.capacity() / 8 + 8;
            entries.reserve(std::clamp<std::size_t>(grown, std::size_t(newLength), std::size_t(maxChunk())));
        }
        const int common = std::min(removeCount, insertCount);
        BlockCounts added;
        for (int i = 0; i < common; ++i) {
            const Entry entry{narrow(inserted[std::size_t(i)].bytes), narrow(inserted[std::size_t(i)].lines)};
            added += {entry.bytes, entry.lines};
            entries[std::size_t(start.offset + i)] = entry;
        }
        if (removeCount > common) {
            entries.erase(entries.begin() + start.offset + common, entries.begin() + start.offset + removeCount);
            if (entries.capacity() > 2 * entries.size() + 16)
                entries.shrink_to_fit();
        } else if (insertCount > common) {
            std::vector<Entry> rest;
            rest.reserve(std::size_t(insertCount - common));
            for (int i = common; i < insertCount; ++i)
                rest.push_back({narrow(inserted[std::size_t(i)].bytes), narrow(inserted[std::size_t(i)].lines)});
            added += sumOf(rest.data(), rest.data() + rest.size());
            entries.insert(entries.begin() + start.offset + common, rest.begin(), rest.end());
        }
        const BlockCounts delta = minus(added, removed);
        chunk.sum += delta;
        total_ += delta;
        size_ += insertCount - removeCount;
        addToTree(start.chunk, insertCount - removeCount, delta);
        return;
    }

    // Otherwise the chunks from the one holding `first` to the one holding the
    // last removed entry are cut again from what remains of them and the
    // inserted entries; the chunks between them go as a whole.
    const int last = first + removeCount; // the first entry kept after the removal
    Place end = last < size_ ? locate(last) : Place{chunkCount - 1, int(chunks_.back().entries.size()), {}};
    if (end.offset == 0 && end.chunk > start.chunk) {
        // The removal ends at a chunk's start: that chunk is not touched.
        --end.chunk;
        end.offset = int(chunks_[std::size_t(end.chunk)].entries.size());
    }
    const std::vector<Entry> &head = chunks_[std::size_t(start.chunk)].entries;
    const std::vector<Entry> &tail = chunks_[std::size_t(end.chunk)].entries;
    std::vector<Entry> joined;
    joined.reserve(std::size_t(start.offset) + inserted.size() + (tail.size() - std::size_t(end.offset)));
    joined.insert(joined.end(), head.begin(), head.begin() + start.offset);
    for (const BlockCounts &counts : inserted)
        joined.push_back({narrow(counts.bytes), narrow(counts.lines)});
    joined.insert(joined.end(), tail.begin() + end.offset, tail.end());

    int from = start.chunk, to = end.chunk + 1;
    // Too short to stand alone: joined with a neighbour, which has at least
    // minChunk() entries of its own.
    if (int(joined.size()) < minChunk()) {
        if (from > 0) {
            --from;
            const std::vector<Entry> &before = chunks_[std::size_t(from)].entries;
            joined.insert(joined.begin(), before.begin(), before.end());
        } else if (to < chunkCount) {
            const std::vector<Entry> &after = chunks_[std::size_t(to)].entries;
            joined.insert(joined.end(), after.begin(), after.end());
            ++to;
        }
    }
    std::vector<Chunk> cut;
    appendChunks(cut, joined.data(), joined.size());
    chunks_.erase(chunks_.begin() + from, chunks_.begin() + to);
    chunks_.insert(chunks_.begin() + from, std::make_move_iterator(cut.begin()), std::make_move_iterator(cut.end()));
    rebuildTree();
}

BlockCounts BlockIndex::prefix(int count) const
{
    if (count <= 0)
        return {};
    if (count >= size_)
        return total_;
    const Place place = locate(count);
    const Chunk &chunk = chunks_[std::size_t(place.chunk)];
    const Entry *begin = chunk.entries.data();
    const Entry *split = begin + place.offset;
    const Entry *end = begin + chunk.entries.size();
    BlockCounts sum = place.before;
    // Whichever side of the chunk is shorter.
    if (split - begin <= end - split)
        sum += sumOf(begin, split);
    else
        sum += minus(chunk.sum, sumOf(split, end));
    return sum;
}

int BlockIndex::findBy(std::int64_t BlockCounts::*sum, std::int32_t Entry::*member, std::int64_t target,
                       std::int64_t *before) const
{
    if (chunks_.empty()) {
        if (before)
            *before = 0;
        return 0;
    }
    // The chunks whose sum stays within the target; the answer is in the next
    // chunk, or is the last entry if there is none.
    const std::size_t n = chunks_.size();
    std::size_t at = 0;
    std::int64_t index = 0, passed = 0;
    for (std::size_t step = std::bit_floor(n); step != 0; step >>= 1) {
        const std::size_t next = at + step;
        if (next <= n && passed + tree_[next].sum.*sum <= target) {
            at = next;
            passed += tree_[next].sum.*sum;
            index += tree_[next].count;
        }
    }
    if (at == n) {
        const Entry &lastEntry = chunks_.back().entries.back();
        if (before)
            *before = total_.*sum - lastEntry.*member;
        return size_ - 1;
    }
    // The last entry of the chunk starting at or before the target, sought
    // from whichever end of the chunk the target is nearer. A target before
    // the start (a negative one) stays at the first entry.
    const Chunk &chunk = chunks_[at];
    const std::vector<Entry> &entries = chunk.entries;
    std::size_t offset = 0;
    std::int64_t start = passed;
    if (target - passed < chunk.sum.*sum / 2) {
        while (offset + 1 < entries.size() && start + entries[offset].*member <= target)
            start += entries[offset++].*member;
    } else {
        offset = entries.size() - 1;
        start = passed + chunk.sum.*sum - entries[offset].*member;
        while (offset > 0 && start > target)
            start -= entries[--offset].*member;
    }
    if (before)
        *before = start;
    return int(index + std::int64_t(offset));
}

int BlockIndex::findByBytes(std::int64_t bytes, std::int64_t *before) const
{
    return findBy(&BlockCounts::bytes, &Entry::bytes, bytes, before);
}

int BlockIndex::findByLines(std::int64_t lines, std::int64_t *before) const
{
    return findBy(&BlockCounts::lines, &Entry::lines, lines, before);
}

} // namespace kuvo
