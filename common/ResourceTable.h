// The table of embedded resources that the build generates (tools/embed_resources.cpp).
// Each executable links exactly one table; it ends with an entry whose name is null.
#pragma once
#include <cstddef>

struct EmbeddedResource {
    const char* name;           // upper case, e.g. "TABLA_DRDAK2"
    const unsigned char* data;  // read-only, valid for the life of the program
    std::size_t size;
};

extern const EmbeddedResource kEmbeddedResources[];
