/*
 * Reads memory through a movable cursor; seeking and reading both keep position at or below size,
 * which the unsigned subtraction in memRead relies on.
 */
#include "common/MemorySource.h"

#include <cstring>
#include <new>

MemorySource* memOpen(const void* base, std::uint32_t size)
{
    if (!base)
        return nullptr;
    return new (std::nothrow) MemorySource{0, size, static_cast<const unsigned char*>(base)};
}

void memClose(MemorySource* source)
{
    delete source;
}

int memSeek(MemorySource* source, std::uint32_t offset)
{
    if (offset < source->size) {
        source->position = offset;
        return 0;
    }
    source->position = source->size;
    return -1;
}

std::size_t memRead(void* destination, std::size_t elementSize, std::size_t count,
                    MemorySource* source)
{
    if (elementSize == 0 || count == 0)
        return 0;
    const std::size_t remaining = source->size - source->position;
    // Compared by division so that elementSize * count cannot overflow.
    const std::size_t bytes = count <= remaining / elementSize ? elementSize * count : remaining;
    if (bytes > 0)
        std::memcpy(destination, source->base + source->position, bytes);
    source->position += static_cast<std::uint32_t>(bytes);
    // A trailing partial element is copied and skipped but not counted: with 10 bytes left, three
    // 4-byte elements copy 10 bytes and return 2.
    return bytes / elementSize;
}
