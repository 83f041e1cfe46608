// Picture loaders and textures (see ImageLoader.h). libjpeg reports errors by calling
// error_exit, which must not return: ours jumps back to the loader, so nothing in the
// decoding functions may need a destructor.
#include "scene/ImageLoader.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "common/StderrLines.h"
#include "scene/JpegMemorySource.h"

namespace {

// One error handler and its return point per decoding. libjpeg only knows the inner
// jpeg_error_mgr, so the jump buffer rides behind it and errorExit finds it by casting cinfo->err.
struct ErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer converts back to ours
    std::jmp_buf jump;
};

// libjpeg's own would write to stderr directly, which may not take it.
void outputMessage(j_common_ptr cinfo)
{
    // JMSG_LENGTH_MAX is the buffer size libjpeg requires of callers of format_message.
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    sayOnStderr(text);
}

// Prints the message first, since the jump abandons the libjpeg call that failed. The 1 makes the
// caller's setjmp return non-zero, which leads to giveUp.
[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Lives on the heap so that its fields keep their values across the jump back.
struct Decoding {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    // Held from openSource until finishPicture closes it; null between two pictures, so giveUp
    // never closes the same source twice.
    MemorySource* source = nullptr;
};

Decoding* newDecoding()
{
    // The braces zero cinfo, so giveUp can destroy it even if jpeg_create_decompress itself fails:
    // jpeg_destroy skips an object whose memory manager is null.
    auto* d = new (std::nothrow) Decoding{};
    if (d) {
        // jpeg_std_error fills in the whole handler table, so our two handlers must be set after
        // it.
        d->cinfo.err = jpeg_std_error(&d->err.pub);
        d->err.pub.error_exit = errorExit;
        d->err.pub.output_message = outputMessage;
    }
    return d;
}

// Pairs with the calloc in allocatePixels. The null afterwards makes a second release harmless.
void releasePixels(MaskedImage& image)
{
    std::free(image.pixels);
    image.pixels = nullptr;
}

// Everything a failed decoding leaves: the decompressor, the source, the pixels.
bool giveUp(Decoding* d, MaskedImage& image)
{
    // This frees libjpeg's pools, with the row buffers and the source manager in them, but not the
    // MemorySource, which is closed separately.
    jpeg_destroy_decompress(&d->cinfo);
    memClose(d->source);
    delete d;
    releasePixels(image);
    return false;
}

bool openSource(Decoding* d, ResourceBytes bytes)
{
    // memOpen takes a 32-bit size; without the upper bound a resource of 4 GiB + 10 bytes would be
    // cast down to 10.
    if (bytes.size == 0 || bytes.size > std::numeric_limits<std::uint32_t>::max())
        return false;
    d->source = memOpen(bytes.data, static_cast<std::uint32_t>(bytes.size));
    return d->source != nullptr;
}

// Header and start with default parameters; errors jump back to the caller's setjmp.
void startPicture(Decoding* d)
{
    useMemorySource(&d->cinfo, d->source);
    jpeg_read_header(&d->cinfo, TRUE);
    jpeg_start_decompress(&d->cinfo);
}

// Finishes the picture; false when its data ran out before the end.
bool finishPicture(Decoding* d)
{
    // Finishing reads on to the end marker and can itself run out of data, so the source is asked
    // only afterwards. It also frees the JPOOL_IMAGE rows, while cinfo stays usable for another
    // picture.
    jpeg_finish_decompress(&d->cinfo);
    const bool complete = !memorySourceRanDry(&d->cinfo);
    memClose(d->source);
    d->source = nullptr;
    return complete;
}

bool allocatePixels(MaskedImage& image, std::size_t bytesPerPixel, const char* who)
{
    // Multiplied as size_t, so width x height does not wrap at 32 bits. The zeroing matters too:
    // alpha that the mask never reaches stays 0, fully transparent.
    image.pixels = static_cast<unsigned char*>(
        std::calloc(static_cast<std::size_t>(image.width) * image.height, bytesPerPixel));
    if (!image.pixels)
        sayOnStderrf("%s: out of memory for a %ux%u picture", who, image.width, image.height);
    return image.pixels != nullptr;
}

// An empty resource counts as missing; bytes is set only on success.
bool found(const char* who, const char* name, ResourceBytes& bytes)
{
    const auto r = findResource(name ? name : "");
    if (!r || r->size == 0) {
        sayOnStderrf("%s: no picture resource \"%s\"", who, name ? name : "");
        return false;
    }
    bytes = *r;
    return true;
}

}  // namespace

// Decodes two pictures in turn with one decompressor: colour into bytes 0 to 2 of each pixel, then
// mask into byte 3. On entry image.pixels must be null or malloc memory, because a failure before
// the allocation frees it as well.
bool decodeMaskedImage(MaskedImage& image, ResourceBytes colour, ResourceBytes mask)
{
    Decoding* const d = newDecoding();
    if (!d)
        return false;
    // Set before the first libjpeg call, since any of them may jump here. d is not changed after
    // this point, so its value is still good after a jump.
    if (setjmp(d->err.jump))
        return giveUp(d, image);
    jpeg_create_decompress(&d->cinfo);

    if (!openSource(d, colour))
        return giveUp(d, image);
    startPicture(d);
    // The row buffer and the copy below both assume three bytes a pixel; a four-channel picture
    // would overrun the row.
    if (d->cinfo.output_components != 3) {
        sayOnStderrf("loadMaskedImage: colour picture has %d channels, not 3", d->cinfo.output_components);
        return giveUp(d, image);
    }
    image.width = d->cinfo.output_width;
    image.height = d->cinfo.output_height;
    image.bitsPerPixel = 32;
    if (!allocatePixels(image, 4, "loadMaskedImage"))
        return giveUp(d, image);
    JSAMPARRAY row = (*d->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d->cinfo),
                                                   JPOOL_IMAGE, image.width * 3, 1);
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        const std::size_t y = d->cinfo.output_scanline;
        // Leaving early does not pass for success: jpeg_finish_decompress raises an error while
        // rows are still unread, which jumps to giveUp.
        if (jpeg_read_scanlines(&d->cinfo, row, 1) != 1)
            break;
        unsigned char* out = image.pixels + 4 * y * image.width;
        for (std::size_t i = 0; i < image.width; ++i)
            std::memcpy(out + 4 * i, row[0] + 3 * i, 3);
    }
    if (!finishPicture(d))
        return giveUp(d, image);

    if (!openSource(d, mask))
        return giveUp(d, image);
    startPicture(d);
    // A mask of another size only touches the pixels both pictures have.
    const std::size_t channels = d->cinfo.output_components;
    const std::size_t maskWidth = d->cinfo.output_width;
    const std::size_t columns = maskWidth < image.width ? maskWidth : image.width;
    row = (*d->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d->cinfo), JPOOL_IMAGE,
                                        static_cast<JDIMENSION>(maskWidth * channels), 1);
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        const std::size_t y = d->cinfo.output_scanline;
        if (jpeg_read_scanlines(&d->cinfo, row, 1) != 1)
            break;
        // Rows below the colour picture are decoded and dropped, because libjpeg must deliver
        // every row before it can finish.
        if (y >= image.height)
            continue;
        // Starts at the row's first alpha byte: with a width of 100, row 2 starts at 800 and its
        // first alpha is at 803. Only the first channel of the mask is used, whatever its channel
        // count.
        unsigned char* out = image.pixels + 4 * y * image.width + 3;
        for (std::size_t i = 0; i < columns; ++i)
            out[4 * i] = row[0][channels * i];
    }
    if (!finishPicture(d))
        return giveUp(d, image);
    jpeg_destroy_decompress(&d->cinfo);
    delete d;
    return true;
}

bool decodeImage(MaskedImage& image, ResourceBytes bytes)
{
    Decoding* const d = newDecoding();
    if (!d)
        return false;
    if (setjmp(d->err.jump))
        return giveUp(d, image);
    jpeg_create_decompress(&d->cinfo);

    if (!openSource(d, bytes))
        return giveUp(d, image);
    startPicture(d);
    const std::size_t channels = d->cinfo.output_components;
    image.width = d->cinfo.output_width;
    image.height = d->cinfo.output_height;
    // One grey channel gives 8 and RGB gives 24, from which makeTexture picks its format.
    image.bitsPerPixel = static_cast<std::uint32_t>(8 * channels);
    if (!allocatePixels(image, channels, "loadImage"))
        return giveUp(d, image);
    const std::size_t stride = image.width * channels;
    JSAMPARRAY row = (*d->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d->cinfo),
                                                   JPOOL_IMAGE, static_cast<JDIMENSION>(stride), 1);
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        const std::size_t y = d->cinfo.output_scanline;
        if (jpeg_read_scanlines(&d->cinfo, row, 1) != 1)
            break;
        std::memcpy(image.pixels + y * stride, row[0], stride);
    }
    if (!finishPicture(d))
        return giveUp(d, image);
    jpeg_destroy_decompress(&d->cinfo);
    delete d;
    return true;
}

bool loadMaskedImage(MaskedImage& image, const char* colourName, const char* maskName)
{
    ResourceBytes colour{}, mask{};
    if (!found("loadMaskedImage", colourName, colour) || !found("loadMaskedImage", maskName, mask))
        return false;
    // Textures are made only from a complete picture; after a failed decoding no GL call is made.
    return decodeMaskedImage(image, colour, mask) && makeTexture(image);
}

bool loadImage(MaskedImage& image, const char* name)
{
    ResourceBytes bytes{};
    if (!found("loadImage", name, bytes))
        return false;
    return decodeImage(image, bytes) && makeTexture(image);
}

bool makeTexture(MaskedImage& image)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    image.texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    GLenum format = GL_RGBA;
    if (image.bitsPerPixel == 8 || image.bitsPerPixel == 16)
        format = GL_ALPHA;
    else if (image.bitsPerPixel == 24)
        format = GL_RGB;
    // Rows are packed; GL's default of 4-byte rows would read past narrow grey pictures.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const auto w = static_cast<GLsizei>(image.width);
    const auto h = static_cast<GLsizei>(image.height);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE,
                 image.pixels);
    gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(format), w, h, format, GL_UNSIGNED_BYTE,
                      image.pixels);
    // Unpack alignment is global GL state, so the caller's value is put back for other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Modulating an alpha-only texture keeps the current colour's RGB and scales its alpha, so
    // such a picture is tinted by glColor.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    releasePixels(image);
    return true;
}
