// The sign that the music is being recorded, where no title bar shows it: a small red
// dot in the top right corner of the full-screen picture.
#pragma once

// Draws the dot over a width x height picture, leaving the OpenGL state as it was.
void drawRecordingSign(int width, int height);
