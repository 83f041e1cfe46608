/*
 * Checks opening, seeking and reading of a byte source held in memory, over one array of ten
 * bytes. Each byte equals its own index, so data taken from a wrong offset shows up when contents
 * are compared. The seek cases share one source and depend on their order, while each read case
 * opens its own, seeks and then reads.
 */
#include "common/MemorySource.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const unsigned char kBytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

struct Source {
    MemorySource* s = memOpen(kBytes, sizeof kBytes);
    ~Source() { memClose(s); }
};

TEST(MemorySource, OpensAtStartOverTheBytesWithoutCopying)
{
    Source src;
    ASSERT_NE(src.s, nullptr);
    EXPECT_EQ(src.s->position, 0u);
    EXPECT_EQ(src.s->size, 10u);
    EXPECT_EQ(src.s->base, kBytes);
    EXPECT_EQ(memOpen(nullptr, 4), nullptr);
}

TEST(MemorySource, SeekIsAbsoluteAndStopsAtTheEnd)
{
    struct Case {
        std::uint32_t offset;
        int result;
        std::uint32_t position;
    } cases[] = {{0, 0, 0}, {9, 0, 9}, {10, -1, 10}, {11, -1, 10}, {0xFFFFFFFFu, -1, 10}, {3, 0, 3}};
    Source src;
    for (const Case& c : cases) {
        EXPECT_EQ(memSeek(src.s, c.offset), c.result) << c.offset;
        EXPECT_EQ(src.s->position, c.position) << c.offset;
    }
    // With size zero even offset 0 is at the end, so this seek is expected to fail.
    MemorySource* empty = memOpen(kBytes, 0);
    EXPECT_EQ(memSeek(empty, 0), -1);
    EXPECT_EQ(empty->position, 0u);
    memClose(empty);
}

TEST(MemorySource, ReadCopiesWholeElementsAndWhatRemains)
{
    struct Case {
        std::uint32_t start;
        std::size_t elementSize, count;
        std::size_t result;        // whole elements
        std::uint32_t position;    // after the read
    } cases[] = {
        {0, 2, 3, 3, 6},      // fits
        {6, 2, 3, 2, 10},     // four bytes remain: two elements
        {7, 2, 3, 1, 10},     // three remain: one whole element, the odd byte copied too
        {10, 1, 5, 0, 10},    // nothing left
        {0, 1, 10, 10, 10},   // exactly all
        {0, 0, 5, 0, 0},      // zero-size elements copy nothing
        {4, 4, static_cast<std::size_t>(-1) / 2, 1, 10},  // a huge count cannot overflow
    };
    for (const Case& c : cases) {
        Source src;
        memSeek(src.s, c.start);
        // At most ten bytes are copied, so out[copied] stays inside the buffer and still holds the
        // 0xAA fill.
        unsigned char out[16];
        std::memset(out, 0xAA, sizeof out);
        EXPECT_EQ(memRead(out, c.elementSize, c.count, src.s), c.result) << c.start;
        EXPECT_EQ(src.s->position, c.position) << c.start;
        // Counts bytes, not elements: start 7 ending at 10 gives 3, though only one whole element
        // is reported.
        const std::size_t copied = c.position - (c.start < 10 ? c.start : 10);
        EXPECT_EQ(std::memcmp(out, kBytes + c.start, copied), 0) << c.start;
        EXPECT_EQ(out[copied], 0xAA) << "wrote past what it read, start " << c.start;
    }
}

}  // namespace
