/*
 * Keeps the byte and line counts of each paragraph in a treap ordered by position, so that prefix
 * sums and searches by sum take one walk down from the root. Edits go through replace(), which
 * splits the tree into head, removed run and tail, builds a tree from the new values and merges
 * the parts. The lookups rely on the size and sum stored in each node, so code that changes a
 * node's children must call update() on it afterwards.
 */
#include "documents/block_index.h"

#include <algorithm>
#include <random>
#include <utility>

namespace kuvo {

// An implicit treap: the in-order position is the paragraph number, each node
// keeps the size and the sums of its subtree.
struct BlockIndex::Node {
    BlockCounts value;
    BlockCounts sum;
    int size = 1;
    // Decides which root goes on top when merge joins two trees; the order of the entries does not
    // depend on it.
    std::uint32_t priority;
    std::unique_ptr<Node> left, right;

    Node(const BlockCounts &v, std::uint32_t p) : value(v), sum(v), priority(p) {}
};

namespace {

using NodePtr = std::unique_ptr<BlockIndex::Node>;

std::uint32_t nextPriority()
{
    // The fixed seed makes the priorities repeat from run to run.
    static std::mt19937 random(0x4B55564F);
    return random();
}

int sizeOf(const NodePtr &n) { return n ? n->size : 0; }
BlockCounts sumOf(const NodePtr &n) { return n ? n->sum : BlockCounts{}; }

// Reads only the direct children, so they must be up to date first: callers work from the bottom
// up.
void update(BlockIndex::Node &n)
{
    n.size = 1 + sizeOf(n.left) + sizeOf(n.right);
    n.sum = sumOf(n.left);
    n.sum += n.value;
    n.sum += sumOf(n.right);
}

// Splits t into the first `count` entries and the rest.
std::pair<NodePtr, NodePtr> split(NodePtr t, int count)
{
    if (!t)
        return {};
    // The cut lies inside the left subtree or right at its end, so t goes to the second part. With
    // 3 entries on the left and count 3, the whole left subtree becomes the first part.
    if (sizeOf(t->left) >= count) {
        auto [a, b] = split(std::move(t->left), count);
        t->left = std::move(b);
        update(*t);
        return {std::move(a), std::move(t)};
    }
    // t and its left subtree belong to the first part: with count 5 and 3 entries on the left, 5 -
    // 3 - 1 = 1 more comes from the right.
    auto [a, b] = split(std::move(t->right), count - sizeOf(t->left) - 1);
    t->right = std::move(a);
    update(*t);
    return {std::move(t), std::move(b)};
}

// Joins two trees with the entries of a before those of b. The root of higher priority stays on
// top, and the other tree goes down a's right edge or b's left edge, where the two sequences meet.
NodePtr merge(NodePtr a, NodePtr b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (a->priority > b->priority) {
        a->right = merge(std::move(a->right), std::move(b));
        update(*a);
        return a;
    }
    b->left = merge(std::move(a), std::move(b->left));
    update(*b);
    return b;
}

// Builds a balanced treap from a run of values in O(n). A parent gets a
// priority above its children's, so later merges keep the tree shallow.
NodePtr build(const std::vector<BlockCounts> &values, std::size_t from, std::size_t to)
{
    if (from >= to)
        return nullptr;
    const std::size_t mid = from + (to - from) / 2;
    auto node = std::make_unique<BlockIndex::Node>(values[mid], nextPriority());
    node->left = build(values, from, mid);
    node->right = build(values, mid + 1, to);
    // Raises the parent above its children: own priority 10 with children 40 and 25 becomes 41 at
    // the first child and stays there at the second. UINT32_MAX is excluded because adding 1 would
    // wrap to 0.
    for (const NodePtr *child : {&node->left, &node->right})
        if (*child && (*child)->priority >= node->priority && (*child)->priority < UINT32_MAX)
            node->priority = (*child)->priority + 1;
    update(*node);
    return node;
}

// Frees iteratively: a long document must not recurse deeply on destruction.
void destroy(NodePtr t)
{
    std::vector<NodePtr> pending;
    if (t)
        pending.push_back(std::move(t));
    while (!pending.empty()) {
        NodePtr n = std::move(pending.back());
        pending.pop_back();
        // Children are moved out before n is freed, so its destructor finds no subtree to recurse
        // into.
        if (n->left)
            pending.push_back(std::move(n->left));
        if (n->right)
            pending.push_back(std::move(n->right));
    }
}

} // namespace

BlockIndex::BlockIndex() = default;
BlockIndex::~BlockIndex() { destroy(std::move(root_)); }
BlockIndex::BlockIndex(BlockIndex &&) noexcept = default;
BlockIndex &BlockIndex::operator=(BlockIndex &&other) noexcept
{
    // A defaulted move assignment would free the old tree through nested destructors, which
    // destroy() avoids.
    destroy(std::move(root_));
    root_ = std::move(other.root_);
    return *this;
}

void BlockIndex::reset(const std::vector<BlockCounts> &blocks)
{
    destroy(std::move(root_));
    root_ = build(blocks, 0, blocks.size());
}

int BlockIndex::size() const { return sizeOf(root_); }

BlockCounts BlockIndex::total() const { return sumOf(root_); }

BlockCounts BlockIndex::at(int index) const
{
    const Node *n = root_.get();
    while (n) {
        const int leftSize = sizeOf(n->left);
        if (index < leftSize) {
            n = n->left.get();
        } else if (index == leftSize) {
            return n->value;
        } else {
            // The index becomes relative to the right subtree: 5 with 3 entries on the left turns
            // into 1.
            index -= leftSize + 1;
            n = n->right.get();
        }
    }
    // An index outside the entries, or an empty tree, gives zero counts.
    return {};
}

void BlockIndex::set(int index, const BlockCounts &counts)
{
    // The clamping in replace applies: an index at or past size() removes nothing and appends the
    // counts.
    replace(index, 1, {counts});
}

void BlockIndex::replace(int first, int removeCount, const std::vector<BlockCounts> &inserted)
{
    first = std::clamp(first, 0, size());
    // Uses first as already clamped: of 10 entries, first 8 and removeCount 5 remove 2.
    removeCount = std::clamp(removeCount, 0, size() - first);
    auto [head, rest] = split(std::move(root_), first);
    auto [removed, tail] = split(std::move(rest), removeCount);
    destroy(std::move(removed));
    root_ = merge(merge(std::move(head), build(inserted, 0, inserted.size())), std::move(tail));
}

BlockCounts BlockIndex::prefix(int count) const
{
    BlockCounts sum;
    const Node *n = root_.get();
    while (n && count > 0) {
        const int leftSize = sizeOf(n->left);
        if (count <= leftSize) {
            n = n->left.get();
        } else {
            sum += sumOf(n->left);
            sum += n->value;
            count -= leftSize + 1;
            n = n->right.get();
        }
    }
    return sum;
}

namespace {
// The largest index whose prefix of `member` is at most `target`.
int findBy(const BlockIndex::Node *n, std::int64_t BlockCounts::*member, std::int64_t target,
           std::int64_t *before)
{
    int index = 0;
    std::int64_t passed = 0;
    int found = 0;
    std::int64_t foundBefore = 0;
    // A node that starts at or before the target is the best answer so far, and the walk goes
    // right for a later one. With counts 5, 0, 7 and target 5, the middle node gives index 1, then
    // the right one gives 2, both with 5 before them. An empty tree leaves both results 0.
    while (n) {
        const std::int64_t leftSum = sumOf(n->left).*member;
        const int leftSize = sizeOf(n->left);
        if (target < passed + leftSum) {
            n = n->left.get();
        } else {
            // This node starts at or before the target.
            found = index + leftSize;
            foundBefore = passed + leftSum;
            passed += leftSum + n->value.*member;
            index += leftSize + 1;
            n = n->right.get();
        }
    }
    if (before)
        *before = foundBefore;
    return found;
}
} // namespace

int BlockIndex::findByBytes(std::int64_t bytes, std::int64_t *before) const
{
    return findBy(root_.get(), &BlockCounts::bytes, bytes, before);
}

int BlockIndex::findByLines(std::int64_t lines, std::int64_t *before) const
{
    return findBy(root_.get(), &BlockCounts::lines, lines, before);
}

} // namespace kuvo
