// The memory data source for libjpeg (see JpegMemorySource.h).
#include "scene/JpegMemorySource.h"

#include <jerror.h>  // WARNMS and the end-of-file warning code

namespace {

struct MemorySourceManager {
    jpeg_source_mgr pub;  // first, so libjpeg's pointer converts back to ours
    MemorySource* memory;
    boolean ranDry;
};

const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// The resource is complete, so more data is only asked for by a truncated stream:
// end it cleanly as libjpeg's own sources do.
boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<MemorySourceManager*>(cinfo->src);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->ranDry = TRUE;
    src->pub.next_input_byte = kFakeEndOfImage;
    src->pub.bytes_in_buffer = sizeof kFakeEndOfImage;
    return TRUE;
}

// A skip past the end stops at the end; the next read then gets the fake marker.
void skipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    const size_t n = static_cast<size_t>(count) < src->bytes_in_buffer
                         ? static_cast<size_t>(count)
                         : src->bytes_in_buffer;
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
}

}  // namespace

void useMemorySource(j_decompress_ptr cinfo, MemorySource* source)
{
    if (!cinfo->src) {
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySourceManager)));
    }
    auto* src = reinterpret_cast<MemorySourceManager*>(cinfo->src);
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    src->memory = source;
    src->ranDry = FALSE;
    src->pub.next_input_byte = source->base;
    src->pub.bytes_in_buffer = source->size;
}

bool memorySourceRanDry(j_decompress_ptr cinfo)
{
    return cinfo->src && reinterpret_cast<MemorySourceManager*>(cinfo->src)->ranDry;
}
