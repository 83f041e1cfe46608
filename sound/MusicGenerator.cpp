// Placeholder until the generator lands: keeps the meters at zero.
#include "sound/MusicGenerator.h"

#include "common/Random.h"

namespace MusicGenerator {
namespace {
LevelMeters ring[3];
}

void start(LevelMeters*& levelMeters) { levelMeters = &ring[0]; }
void renderBlock(LevelMeters*&) {}
void stop() {}
double randomUpTo(double x) { return x * random15() / 32768.0; }
void setOutputFactory(AudioOutputFactory) {}

}  // namespace MusicGenerator
