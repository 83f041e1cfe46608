// JPEG compression through libjpeg's standard error manager: a failure here is a bug in
// the generator, so the library's own message and exit are good enough.
#include "tools/make_resources/JpegWriter.h"

#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <jpeglib.h>

std::vector<unsigned char> compressJpeg(const std::vector<unsigned char>& pixels, int width,
                                        int height, int channels, const JpegOptions& options)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);

    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = channels;
    cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (channels == 3) {
        // Luma at full resolution, chroma halved both ways.
        cinfo.comp_info[0].h_samp_factor = 2;
        cinfo.comp_info[0].v_samp_factor = 2;
        for (int c = 1; c < 3; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    cinfo.write_JFIF_header = TRUE;
    cinfo.restart_interval = options.restartInterval;

    jpeg_start_compress(&cinfo, TRUE);
    for (const JpegMarker& m : options.markers)
        jpeg_write_marker(&cinfo, m.code, reinterpret_cast<const JOCTET*>(m.data.data()),
                          static_cast<unsigned>(m.data.size()));
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg only reads the rows it is given, despite the non-const type.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}
