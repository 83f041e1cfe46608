// The process-wide generator of 15-bit values (0..32767) shared by the swarm and the
// music. It is the runtime's rand/srand, cut to 15 bits; STK's noise draws from it too.
#pragma once

void seedRandom(unsigned seed);
// The next value, 0..32767.
int random15();

// Tests script the values the swarm and the music see; null restores rand().
using RandomSource = int (*)();
void setRandomSource(RandomSource source);
