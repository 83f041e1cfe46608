// Saving the picture to a PNG file.
#include "scene/Kaleidoscope.h"

// The PNG export comes with its own change; until then P leaves no file.
void Kaleidoscope::saveSnapshot() {}
