// The paragraph index against a plain list, through random edits.

#include "documents/block_index.h"

#include <gtest/gtest.h>
#include <random>

namespace kuvo {
namespace {

// The first count is 2 to 51 and the second 1 to 4, so no generated entry is zero in either.
std::vector<BlockCounts> randomBlocks(std::mt19937 &random, int n)
{
    std::vector<BlockCounts> blocks;
    for (int i = 0; i < n; ++i)
        blocks.push_back({std::int64_t(2 + random() % 50), std::int64_t(1 + random() % 4)});
    return blocks;
}

TEST(BlockIndex, MatchesAPlainListThroughRandomEdits)
{
    // The fixed seed makes a failing step number repeatable.
    std::mt19937 random(7);
    std::vector<BlockCounts> model = randomBlocks(random, 100);
    BlockIndex index;
    index.reset(model);
    for (int step = 0; step < 2000; ++step) {
        const int first = int(random() % (model.size() + 1));
        // The second modulus keeps the removal inside the list: with 100 entries and first 98 it
        // is 3, so at most 2 go; with first at the end it is 1, so none do.
        const int remove = int(random() % 4) % int(model.size() - first + 1);
        const std::vector<BlockCounts> inserted = randomBlocks(random, int(random() % 4));
        model.erase(model.begin() + first, model.begin() + first + remove);
        model.insert(model.begin() + first, inserted.begin(), inserted.end());
        index.replace(first, remove, inserted);
        ASSERT_EQ(index.size(), int(model.size()));
        // May equal the size, in which case the prefix covers the whole list.
        const int probe = int(random() % (model.size() + 1));
        BlockCounts expected;
        for (int i = 0; i < probe; ++i)
            expected += model[i];
        ASSERT_EQ(index.prefix(probe), expected) << "step " << step;
        if (!model.empty()) {
            const int at = int(random() % model.size());
            ASSERT_EQ(index.at(at), model[at]);
        }
    }
    BlockCounts all;
    for (const BlockCounts &b : model)
        all += b;
    EXPECT_EQ(index.total(), all);
}

TEST(BlockIndex, FindsTheEntryHoldingAByteOffset)
{
    BlockIndex index;
    index.reset({{5, 1}, {2, 1}, {7, 2}});
    struct Case { std::int64_t bytes; int entry; std::int64_t before; };
    // The entries start at bytes 0, 5 and 7 and end at 14. Byte 4 is still in entry 0, 5 opens
    // entry 1, and 99, past the end, gives the last entry with its start.
    const Case cases[] = {{0, 0, 0}, {4, 0, 0}, {5, 1, 5}, {6, 1, 5}, {7, 2, 7}, {13, 2, 7}, {99, 2, 7}};
    for (const Case &c : cases) {
        std::int64_t before = -1;
        EXPECT_EQ(index.findByBytes(c.bytes, &before), c.entry) << c.bytes;
        EXPECT_EQ(before, c.before) << c.bytes;
    }
    BlockIndex empty;
    // An empty index answers 0 and accepts a null second argument.
    EXPECT_EQ(empty.findByBytes(3, nullptr), 0);
}

TEST(BlockIndex, AMillionParagraphs)
{
    std::vector<BlockCounts> blocks(1'000'000, BlockCounts{10, 1});
    BlockIndex index;
    index.reset(blocks);
    // Splitting one paragraph in two, a thousand times at the same place.
    for (int i = 0; i < 1000; ++i)
        index.replace(500'000, 1, {{12, 2}, {3, 1}});
    EXPECT_EQ(index.size(), 1'001'000);
    // The edits are at entry 500,000, so the 500,000 entries of 10 bytes before it are untouched.
    EXPECT_EQ(index.prefix(500'000).bytes, 5'000'000);
    // The first split turns 10 bytes into 15; the other 999 replace the 12-byte half by 12 + 3,
    // adding 3 each time.
    EXPECT_EQ(index.total().bytes, 10'000'000 - 10 + 15 + 999 * 3);
}

} // namespace
} // namespace kuvo
