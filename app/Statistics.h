// The statistics overlay drawn over the picture while T has switched it on.
#pragma once

void drawStatistics();
