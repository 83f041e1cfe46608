/*
 * Draws from rand() or a scripted source, keeping the low 15 bits of either.
 */
#include "common/Random.h"

#include <cstdlib>

namespace {
RandomSource scripted = nullptr;
}

void seedRandom(unsigned seed)
{
    std::srand(seed);
}

int random15()
{
    return (scripted ? scripted() : std::rand()) & 0x7FFF;
}

void setRandomSource(RandomSource source)
{
    scripted = source;
}
