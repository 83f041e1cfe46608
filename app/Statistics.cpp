// The statistics overlay.
#include "app/Statistics.h"

// The text overlay comes with its own change; until then T only flips the switch.
void drawStatistics() {}
