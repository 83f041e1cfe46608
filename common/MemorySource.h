// A read cursor over the bytes of one embedded resource, used in place of a file.
// The bytes belong to the resource store: never copied, written or freed through it.
#pragma once
#include <cstddef>
#include <cstdint>

struct MemorySource {
    std::uint32_t position;     // byte offset of the next read
    std::uint32_t size;         // byte count
    const unsigned char* base;  // first byte
};

// A cursor at position 0, or null when none can be made.
MemorySource* memOpen(const void* base, std::uint32_t size);
// Frees the record only.
void memClose(MemorySource* source);
// Absolute seek: 0 when offset < size; otherwise the position becomes size and -1.
int memSeek(MemorySource* source, std::uint32_t offset);
// Copies elementSize * count bytes (or what remains), advances by what was copied,
// and returns the number of whole elements copied.
std::size_t memRead(void* destination, std::size_t elementSize, std::size_t count,
                    MemorySource* source);
