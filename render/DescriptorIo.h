// FFmpeg's I/O over a file descriptor we opened ourselves, so that a file's name is only
// ever a path in the file system, never a URL whose "proto:" prefix picks a protocol.
// Each context keeps its own position (pread and pwrite), so a reader and the writer of
// one file do not move each other.
#pragma once

struct AVIOContext;

// A context reading (write false) or writing the file behind `fd`, which stays open and
// ours; null when out of memory.
AVIOContext* openDescriptorIo(int fd, bool write);
// Writes what is buffered and frees the context; the descriptor stays open. Returns the
// context's error if it had one (a negative AVERROR), else 0.
int closeDescriptorIo(AVIOContext** io);
