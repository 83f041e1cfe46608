// The audio paths allocate nothing: renderBlock, and the listen analyser's process. Every
// allocation in this program is counted while a flag is up.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include <gtest/gtest.h>

#include "common/Random.h"
#include "listen/ListenAnalyser.h"
#include "sound/MusicGenerator.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// GCC pairs inlined malloc/free across these replacements and warns without cause.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
void* counted(std::size_t size) noexcept
{
    if (counting.load())
        ++allocations;
    return std::malloc(size ? size : 1);
}
}  // namespace

// Every replaceable form, so that no allocation escapes the count and each pair matches.
void* operator new(std::size_t size)
{
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

int lowDraws()
{
    static int n = 0;
    return (n++ * 37) % 4000;  // every voice is struck on every beat
}

TEST(RenderAllocation, RenderBlockAllocatesNothing)
{
    MusicGenerator::resetState();
    setRandomSource(lowDraws);
    MusicGenerator::setOutputFactory(
        []() -> std::unique_ptr<AudioOutput> { return std::make_unique<DiscardOutput>(); });
    const LevelMeters* meters = nullptr;
    MusicGenerator::start(meters);
    // Warm up until every stroke has been decoded once (first strikes allocate).
    for (int b = 0; b < 400; ++b)
        MusicGenerator::renderBlock(meters);
    counting = true;
    int* volatile probe = new int(1);  // the counter is live
    delete probe;
    ASSERT_EQ(allocations.exchange(0), 1);
    for (int b = 0; b < 100; ++b)
        MusicGenerator::renderBlock(meters);
    counting = false;
    MusicGenerator::stop();
    MusicGenerator::setOutputFactory(nullptr);
    setRandomSource(nullptr);
    EXPECT_GT(MusicGenerator::state().lastBeat.beats, 20);
    EXPECT_EQ(allocations.load(), 0);
}

// The capture's thread hands fragments of any length; none of them may allocate,
// including the readings handed on to the sink.
TEST(RenderAllocation, ListenAnalyserAllocatesNothing)
{
    long readings = 0;
    double sum = 0.0;
    ListenAnalyser analyser([&](const ListenReading& r) {
        ++readings;
        for (double v : r.meters.level)
            sum += v;
    });
    float fragment[700];
    for (int i = 0; i < 700; ++i)
        fragment[i] = static_cast<float>(0.4 * std::sin(0.05 * i) + (i % 97 == 0 ? 0.5 : 0.0));
    counting = true;
    int* volatile probe = new int(1);  // the counter is live
    delete probe;
    ASSERT_EQ(allocations.exchange(0), 1);
    for (int f = 0; f < 200; ++f)
        analyser.process(fragment, static_cast<std::size_t>(1 + f * 37 % 700));
    counting = false;
    EXPECT_GT(readings, 100);
    EXPECT_GT(sum, 0.0);
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
