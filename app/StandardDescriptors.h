// The three standard descriptors made safe before anything else is opened: one closed
// at start-up would be taken by the next file made (a video, the settings), and every
// line meant for stderr would then land in that file.
#pragma once

// Opens whichever of descriptors 0, 1 and 2 is closed on /dev/null, as shells and
// daemons do; those open are left as they are.
void openClosedStandardDescriptors();
