// What the desktop's media controls ask of the program; the shell applies each as the
// keys that do the same.
#pragma once

enum class MediaCommand { play, pause, playPause, stop, quit };
