// How many threads a software renderer draws our frames with. Mesa's gives itself one per
// core, for throughput; our frames are small and come sixty a second, and every scene of
// a frame (the wedge, the frame itself, each feedback pass) wakes all of its threads and
// waits for the last. On a machine of many cores that waking costs more processor time
// than the pixels do.
#pragma once

// The threads for a display of `pixels` on `cores` cores: four at least, as the heaviest
// setting (ten passes) needs to keep the display's rate at 2560x1440, and one more for
// each million pixels beyond; never more than the cores.
int softwareRendererThreads(long long pixels, int cores);

// Sets that count for the software renderer before any window loads it, from the largest
// display and the cores this process may run on. A count the user set is left alone;
// other drivers ignore it. Call after the video layer starts, before the first window.
void limitSoftwareRendererThreads();
