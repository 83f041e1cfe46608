// Lookup of the program's embedded raw-data resources by name, ignoring letter case.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

struct ResourceBytes {
    const unsigned char* data;  // never written or freed by users
    std::size_t size;
};

// The named resource's bytes, or nothing when no resource has that name.
std::optional<ResourceBytes> findResource(std::string_view name);
