// libjpeg data source over one embedded resource: the whole resource is one input
// buffer, and running out of it gives the decoder a fake end-of-image marker instead of
// reading past the bytes.
#pragma once
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include "common/MemorySource.h"

// Installs the memory source on the decompressor (allocated from its permanent pool on
// first use, re-pointed afterwards) and points it at the source's bytes.
void useMemorySource(j_decompress_ptr cinfo, MemorySource* source);

// Whether the decoder asked for bytes beyond the resource since useMemorySource.
bool memorySourceRanDry(j_decompress_ptr cinfo);
