// The paragraph index of a 50 MB document (800,000 paragraphs): filling it
// when a document is opened, the queries that scrolling and painting make,
// storing one paragraph's laid-out lines, splitting and joining a paragraph
// in the middle; and the heap it takes per paragraph.

#include "text/block_index.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <random>
#include <vector>

namespace {

constexpr int kParagraphs = 800'000;

// Lengths of ordinary prose: 20 to 200 bytes, one to four display lines.
std::vector<kuvo::BlockCounts> paragraphs(int count)
{
    std::mt19937 random(1);
    std::vector<kuvo::BlockCounts> blocks(std::size_t(count), kuvo::BlockCounts{});
    for (kuvo::BlockCounts &b : blocks)
        b = {std::int64_t(20 + random() % 181), std::int64_t(1 + random() % 4)};
    return blocks;
}

const std::vector<kuvo::BlockCounts> &document()
{
    static const std::vector<kuvo::BlockCounts> blocks = paragraphs(kParagraphs);
    return blocks;
}

kuvo::BlockIndex &filledIndex()
{
    static kuvo::BlockIndex &index = *[] {
        auto *made = new kuvo::BlockIndex;
        made->reset(document());
        return made;
    }();
    return index;
}

// Bytes the heap hands out in total: what an index adds to it is what it costs,
// malloc's own headers included.
std::size_t heapInUse() { return mallinfo2().uordblks; }

// Heap bytes per paragraph of an index filled from document(), then after
// `edits` paragraphs split in two and joined again at random places.
double heapPerEntry(int edits)
{
    const std::vector<kuvo::BlockCounts> &blocks = document();
    const std::size_t before = heapInUse();
    kuvo::BlockIndex index;
    index.reset(blocks);
    std::mt19937 random(2);
    for (int i = 0; i < edits; ++i) {
        const int at = int(random() % std::uint32_t(index.size() - 1));
        if (i % 2 == 0)
            index.replace(at, 1, {{40, 1}, {30, 1}});
        else
            index.replace(at, 2, {{70, 2}});
    }
    const std::size_t after = heapInUse();
    benchmark::DoNotOptimize(index.total());
    return double(after - before) / double(index.size());
}

void BM_BlockIndexReset(benchmark::State &state)
{
    const std::vector<kuvo::BlockCounts> &blocks = document();
    kuvo::BlockIndex index;
    for (auto _ : state) {
        index.reset(blocks);
        benchmark::DoNotOptimize(index.total());
    }
    state.counters["entries"] = double(blocks.size());
    state.counters["heap_bytes_per_entry"] = heapPerEntry(0);
    state.counters["after_edits_per_entry"] = heapPerEntry(100'000);
}

// A paragraph's first display line, then the paragraph holding a display line,
// as scrolling to a line does.
void BM_BlockIndexPrefixAndFindByLines(benchmark::State &state)
{
    kuvo::BlockIndex &index = filledIndex();
    std::mt19937 random(3);
    std::vector<int> probes(4096);
    for (int &p : probes)
        p = int(random() % std::uint32_t(index.size()));
    std::size_t i = 0;
    for (auto _ : state) {
        const int at = probes[i++ % probes.size()];
        const std::int64_t line = index.prefix(at).lines;
        std::int64_t before = 0;
        benchmark::DoNotOptimize(index.findByLines(line + 1, &before));
        benchmark::DoNotOptimize(before);
    }
}

// Storing a paragraph's display lines once it has been laid out.
void BM_BlockIndexSet(benchmark::State &state)
{
    kuvo::BlockIndex &index = filledIndex();
    std::mt19937 random(4);
    for (auto _ : state) {
        const int at = int(random() % std::uint32_t(index.size()));
        index.set(at, {std::int64_t(20 + at % 181), std::int64_t(1 + random() % 4)});
    }
}

// Return pressed in a paragraph in the middle, then the two joined again:
// each iteration is one of the two replacements.
void BM_BlockIndexReplaceMiddle(benchmark::State &state)
{
    kuvo::BlockIndex &index = filledIndex();
    const int middle = index.size() / 2;
    bool split = true;
    for (auto _ : state) {
        if (split)
            index.replace(middle, 1, {{40, 1}, {30, 1}});
        else
            index.replace(middle, 2, {{70, 2}});
        split = !split;
    }
    if (!split)
        index.replace(middle, 2, {{70, 2}});
}

} // namespace

BENCHMARK(BM_BlockIndexReset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockIndexPrefixAndFindByLines)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BlockIndexSet)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BlockIndexReplaceMiddle)->Unit(benchmark::kNanosecond);
