// The paragraph index against a plain list, through random edits.

#include "text/block_index.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>

namespace kuvo {
namespace {

std::vector<BlockCounts> randomBlocks(std::mt19937 &random, int n)
{
    std::vector<BlockCounts> blocks;
    for (int i = 0; i < n; ++i)
        blocks.push_back({std::int64_t(2 + random() % 50), std::int64_t(1 + random() % 4)});
    return blocks;
}

TEST(BlockIndex, MatchesAPlainListThroughRandomEdits)
{
    std::mt19937 random(7);
    std::vector<BlockCounts> model = randomBlocks(random, 100);
    BlockIndex index;
    index.reset(model);
    for (int step = 0; step < 2000; ++step) {
        const int first = int(random() % (model.size() + 1));
        const int remove = int(random() % 4) % int(model.size() - first + 1);
        const std::vector<BlockCounts> inserted = randomBlocks(random, int(random() % 4));
        model.erase(model.begin() + first, model.begin() + first + remove);
        model.insert(model.begin() + first, inserted.begin(), inserted.end());
        index.replace(first, remove, inserted);
        ASSERT_EQ(index.size(), int(model.size()));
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

TEST(BlockIndex, AllLinesSetFromTheBytesKeepEveryQueryRight)
{
    // Over many chunks, after edits made the chunks uneven.
    std::mt19937 random(11);
    std::vector<BlockCounts> model = randomBlocks(random, 3000);
    BlockIndex index(16);
    index.reset(model);
    for (int step = 0; step < 200; ++step) {
        const int first = int(random() % model.size());
        const std::vector<BlockCounts> inserted = randomBlocks(random, int(random() % 40));
        model.erase(model.begin() + first, model.begin() + std::min<int>(first + 3, int(model.size())));
        model.insert(model.begin() + first, inserted.begin(), inserted.end());
        index.replace(first, std::min<int>(3, index.size() - first), inserted);
    }
    auto linesOf = [](std::int64_t bytes) { return bytes / 3 + 1; };
    index.setAllLines(linesOf);
    for (BlockCounts &b : model)
        b.lines = linesOf(b.bytes);
    ASSERT_EQ(index.size(), int(model.size()));
    BlockCounts sum;
    for (int i = 0; i < int(model.size()); ++i) {
        ASSERT_EQ(index.at(i), model[i]) << i;
        ASSERT_EQ(index.prefix(i), sum) << i;
        std::int64_t before = -1;
        ASSERT_EQ(index.findByLines(sum.lines, &before), i) << i;
        ASSERT_EQ(before, sum.lines);
        sum += model[i];
    }
    EXPECT_EQ(index.total(), sum);
}

TEST(BlockIndex, FindsTheEntryHoldingAByteOffset)
{
    BlockIndex index;
    index.reset({{5, 1}, {2, 1}, {7, 2}});
    struct Case { std::int64_t bytes; int entry; std::int64_t before; };
    const Case cases[] = {{0, 0, 0}, {4, 0, 0}, {5, 1, 5}, {6, 1, 5}, {7, 2, 7}, {13, 2, 7}, {99, 2, 7}};
    for (const Case &c : cases) {
        std::int64_t before = -1;
        EXPECT_EQ(index.findByBytes(c.bytes, &before), c.entry) << c.bytes;
        EXPECT_EQ(before, c.before) << c.bytes;
    }
    BlockIndex empty;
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
    EXPECT_EQ(index.prefix(500'000).bytes, 5'000'000);
    EXPECT_EQ(index.total().bytes, 10'000'000 - 10 + 15 + 999 * 3);
}

} // namespace
} // namespace kuvo

// Below, chunks of a few entries: a few dozen entries span many chunks, so
// the edits and queries meet chunk boundaries everywhere.

namespace kuvo {
namespace {

using Model = std::vector<BlockCounts>;

// The answers of a plain list, for comparison.
BlockCounts modelPrefix(const Model &model, int count)
{
    BlockCounts sum;
    for (int i = 0; i < count && i < int(model.size()); ++i)
        sum += model[std::size_t(i)];
    return sum;
}

// Where each entry starts, by bytes or by lines.
std::vector<std::int64_t> startsOf(const Model &model, std::int64_t BlockCounts::*member)
{
    std::vector<std::int64_t> starts;
    std::int64_t passed = 0;
    for (const BlockCounts &b : model) {
        starts.push_back(passed);
        passed += b.*member;
    }
    return starts;
}

// The last entry starting at or before target, by a binary search of the
// starts (they never decrease: no count is negative); the first if none does.
int modelFind(const std::vector<std::int64_t> &starts, std::int64_t target, std::int64_t *before)
{
    const auto after = std::upper_bound(starts.begin(), starts.end(), target);
    const int found = after == starts.begin() ? 0 : int(after - starts.begin()) - 1;
    *before = starts.empty() ? 0 : starts[std::size_t(found)];
    return found;
}

// What a replace() with out-of-range arguments does to the list: clamped.
void modelReplace(Model &model, int first, int remove, const Model &inserted)
{
    first = std::clamp(first, 0, int(model.size()));
    remove = std::clamp(remove, 0, int(model.size()) - first);
    model.erase(model.begin() + first, model.begin() + first + remove);
    model.insert(model.begin() + first, inserted.begin(), inserted.end());
}

void expectFind(const BlockIndex &index, const std::vector<std::int64_t> &starts, bool byBytes,
                std::int64_t target)
{
    std::int64_t expectedBefore = 0;
    const int expected = modelFind(starts, target, &expectedBefore);
    std::int64_t before = -1;
    const int found = byBytes ? index.findByBytes(target, &before) : index.findByLines(target, &before);
    EXPECT_EQ(found, expected) << (byBytes ? "bytes " : "lines ") << target;
    EXPECT_EQ(before, expectedBefore) << (byBytes ? "bytes " : "lines ") << target;
}

// Every query the index answers, at every entry and every sum it holds, and
// just past either side of them.
void expectMatches(const BlockIndex &index, const Model &model, const std::string &when)
{
    SCOPED_TRACE(when);
    const int n = int(model.size());
    ASSERT_EQ(index.size(), n);
    EXPECT_EQ(index.total(), modelPrefix(model, n));
    const std::vector<std::int64_t> byteStarts = startsOf(model, &BlockCounts::bytes);
    const std::vector<std::int64_t> lineStarts = startsOf(model, &BlockCounts::lines);
    BlockCounts sum;
    for (int i = -1; i <= n + 1; ++i) {
        if (i > 0 && i <= n)
            sum += model[std::size_t(i - 1)];
        ASSERT_EQ(index.prefix(i), sum) << "prefix " << i;
        ASSERT_EQ(index.at(i), i >= 0 && i < n ? model[std::size_t(i)] : BlockCounts{}) << "at " << i;
        for (std::int64_t delta : {-1, 0, 1}) {
            expectFind(index, byteStarts, true, sum.bytes + delta);
            expectFind(index, lineStarts, false, sum.lines + delta);
        }
    }
    if (::testing::Test::HasFailure())
        FAIL() << "stopping at the first mismatch";
}

// Entries from 1 to 9 bytes; lines may be 0, so that several entries start at
// the same line and "the largest index" matters.
Model someBlocks(std::mt19937 &random, int n)
{
    Model blocks;
    for (int i = 0; i < n; ++i)
        blocks.push_back({std::int64_t(1 + random() % 9), std::int64_t(random() % 3)});
    return blocks;
}

Model numbered(int from, int n)
{
    Model blocks;
    for (int i = 0; i < n; ++i)
        blocks.push_back({std::int64_t(from + i), std::int64_t(1 + (from + i) % 3)});
    return blocks;
}

TEST(BlockIndex, EditsAtChunkBoundaries)
{
    const int chunk = 8;
    const Model start = numbered(1, 8 * chunk); // cut into chunks of exactly 8
    for (int boundary = 0; boundary <= int(start.size()); boundary += chunk) {
        for (int at : {boundary - 1, boundary, boundary + 1}) {
            if (at < 0 || at > int(start.size()))
                continue;
            struct Edit { int remove; Model inserted; };
            const Edit edits[] = {{0, {{100, 1}}},           {1, {}},
                                  {2, {}},                   {1, {{100, 1}, {101, 2}}},
                                  {2, {{100, 0}}},           {chunk, {}},
                                  {chunk + 1, {{100, 1}}},   {0, numbered(200, chunk)},
                                  {3, numbered(300, 2 * chunk + 3)}};
            for (const Edit &edit : edits) {
                BlockIndex index(chunk);
                index.reset(start);
                Model model = start;
                index.replace(at, edit.remove, edit.inserted);
                modelReplace(model, at, edit.remove, edit.inserted);
                expectMatches(index, model,
                              "at " + std::to_string(at) + " removing " + std::to_string(edit.remove) +
                                  " inserting " + std::to_string(edit.inserted.size()));
                if (at < index.size()) {
                    index.set(at, {77, 5});
                    model[std::size_t(at)] = {77, 5};
                    expectMatches(index, model, "then set at " + std::to_string(at));
                }
            }
        }
    }
}

TEST(BlockIndex, ReplacementsThatRemoveWholeChunks)
{
    struct Case { int first, remove, inserted; };
    // Aligned to the chunks of 8, across several, all but the ends, everything.
    const Case cases[] = {{8, 32, 0}, {8, 32, 1}, {8, 32, 20}, {3, 87, 0}, {3, 87, 2},
                          {1, 98, 0}, {0, 100, 0}, {0, 100, 5}, {0, 96, 0}, {4, 96, 0}};
    for (const Case &c : cases) {
        BlockIndex index(8);
        Model model = numbered(1, 100);
        index.reset(model);
        const Model inserted = numbered(500, c.inserted);
        index.replace(c.first, c.remove, inserted);
        modelReplace(model, c.first, c.remove, inserted);
        expectMatches(index, model, "replace " + std::to_string(c.first) + " " + std::to_string(c.remove));
        // What remains must still take edits at either end and in between.
        for (int at : {0, index.size() / 2, index.size()}) {
            index.replace(at, 0, {{9, 9}});
            modelReplace(model, at, 0, {{9, 9}});
        }
        expectMatches(index, model, "then inserting");
    }
}

TEST(BlockIndex, InsertsAHugeRangeInTheMiddle)
{
    std::mt19937 random(11);
    for (int chunk : {8, 512}) {
        BlockIndex index(chunk);
        Model model = someBlocks(random, 3000);
        index.reset(model);
        const Model inserted = someBlocks(random, 50'000);
        index.replace(1234, 7, inserted);
        modelReplace(model, 1234, 7, inserted);
        expectMatches(index, model, "chunks of " + std::to_string(chunk));
        // And taken out again, with a little more on either side.
        index.replace(1200, 50'100, {});
        modelReplace(model, 1200, 50'100, {});
        expectMatches(index, model, "removed again, chunks of " + std::to_string(chunk));
    }
}

TEST(BlockIndex, ShrinksToEmptyAndGrowsAgain)
{
    std::mt19937 random(5);
    BlockIndex index(4);
    Model model = someBlocks(random, 60);
    index.reset(model);
    // Emptied a few entries at a time, from the middle.
    while (!model.empty()) {
        const int at = int(model.size() / 2), remove = 3;
        index.replace(at, remove, {});
        modelReplace(model, at, remove, {});
        expectMatches(index, model, "shrinking to " + std::to_string(model.size()));
    }
    std::int64_t before = -1;
    EXPECT_EQ(index.findByLines(5, &before), 0);
    EXPECT_EQ(before, 0);
    // Setting on an empty index appends, as a replacement of nothing would.
    index.set(0, {3, 1});
    modelReplace(model, 0, 1, {{3, 1}});
    expectMatches(index, model, "one set");
    index.replace(0, 5, {});
    modelReplace(model, 0, 5, {});
    expectMatches(index, model, "emptied at once");
    // Grown one entry at a time at the end, then past the end with set().
    for (int i = 0; i < 40; ++i) {
        const Model one = someBlocks(random, 1);
        if (i % 2 == 0)
            index.replace(index.size(), 0, one);
        else
            index.set(index.size(), one[0]);
        modelReplace(model, int(model.size()), 0, one);
        expectMatches(index, model, "growing to " + std::to_string(model.size()));
    }
    // A reset to nothing after all that.
    index.reset({});
    expectMatches(index, {}, "reset to nothing");
}

TEST(BlockIndex, FindsAtTheSumsWhereChunksMeet)
{
    // Chunks of 4 where whole chunks have no lines: the sums at their edges
    // are shared by many entries, and the last of them is the answer.
    BlockIndex index(4);
    Model model;
    for (int i = 0; i < 40; ++i)
        model.push_back({std::int64_t(i % 4 == 0 ? 0 : 2), std::int64_t(i / 4 % 3 == 1 ? 0 : 1)});
    index.reset(model);
    expectMatches(index, model, "zero-line chunks");
    // An index whose entries all sum to nothing: every target finds the last.
    BlockIndex nothing(4);
    const Model zeros(17, BlockCounts{0, 0});
    nothing.reset(zeros);
    expectMatches(nothing, zeros, "all zero");
}

TEST(BlockIndex, MatchesAPlainListThroughManyChunks)
{
    struct Run { int chunk, start, steps, largest; };
    for (const Run run : {Run{4, 300, 3000, 12}, Run{16, 2000, 1500, 60}, Run{512, 20'000, 300, 3000}}) {
        SCOPED_TRACE("chunks of " + std::to_string(run.chunk));
        std::mt19937 random(std::uint32_t(run.chunk));
        Model model = someBlocks(random, run.start);
        BlockIndex index(run.chunk);
        index.reset(model);
        for (int step = 0; step < run.steps; ++step) {
            const int n = int(model.size());
            const int kind = int(random() % 10);
            if (kind < 3 && n > 0) {
                const int at = int(random() % std::uint32_t(n));
                const BlockCounts value = someBlocks(random, 1)[0];
                index.set(at, value);
                model[std::size_t(at)] = value;
            } else if (kind == 3) {
                // Outside the entries, as clamping would have it.
                const int first = int(random() % std::uint32_t(n + 10)) - 5;
                const int remove = int(random() % 8) - 2;
                const Model inserted = someBlocks(random, int(random() % 3));
                index.replace(first, remove, inserted);
                modelReplace(model, first, remove, inserted);
            } else {
                // Small edits mostly, now and then one spanning chunks, with
                // the size drifting neither way.
                const int largest = kind == 9 ? run.largest : 3;
                const int first = int(random() % std::uint32_t(n + 1));
                const int remove = std::min(int(random() % std::uint32_t(largest + 1)), n - first);
                const Model inserted = someBlocks(random, int(random() % std::uint32_t(largest + 1)));
                index.replace(first, remove, inserted);
                modelReplace(model, first, remove, inserted);
            }
            ASSERT_EQ(index.size(), int(model.size())) << "step " << step;
            // A few queries every step, everything now and then.
            for (int probe = 0; probe < 3; ++probe) {
                const int at = int(random() % std::uint32_t(model.size() + 1));
                ASSERT_EQ(index.prefix(at), modelPrefix(model, at)) << "step " << step;
                ASSERT_EQ(index.at(at), at < int(model.size()) ? model[std::size_t(at)] : BlockCounts{});
            }
            const std::int64_t target = std::int64_t(random() % std::uint32_t(index.total().lines + 2));
            expectFind(index, startsOf(model, &BlockCounts::lines), false, target);
            if (step % (run.steps / 6) == 0 || step == run.steps - 1)
                expectMatches(index, model, "step " + std::to_string(step));
            if (::testing::Test::HasFailure())
                FAIL() << "step " << step;
        }
    }
}

TEST(BlockIndex, AMovedFromIndexIsEmptyAndUsable)
{
    std::mt19937 random(3);
    const Model model = someBlocks(random, 50);
    BlockIndex index(4);
    index.reset(model);
    BlockIndex moved(std::move(index));
    expectMatches(moved, model, "moved to");
    expectMatches(index, {}, "moved from"); // NOLINT(bugprone-use-after-move): it must be empty
    index.replace(0, 0, model);
    expectMatches(index, model, "refilled");
    BlockIndex assigned;
    assigned = std::move(index);
    expectMatches(assigned, model, "assigned to");
    expectMatches(index, {}, "assigned from"); // NOLINT(bugprone-use-after-move)
}

} // namespace
} // namespace kuvo
