// The loaders on a real GL context: texture formats, sizes, the full mipmap chain and
// texels equal to the decoded pictures; failures leave no texture.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scene/ImageLoader.h"
#include "tests/support/GLContext.h"

namespace {

// Each test gets a new fixture and so a new context. The helpers query whatever texture is bound
// to GL_TEXTURE_2D, so they rely on the loaders leaving their texture bound.
class ImageTextures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()); }

    static GLint level(GLint lvl, GLenum what)
    {
        // A query that raises a GL error leaves v untouched, and -1 then matches none of the
        // expected sizes or formats.
        GLint v = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, lvl, what, &v);
        return v;
    }
    static GLint parameter(GLenum what)
    {
        GLint v = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, what, &v);
        return v;
    }
    // Reads level 0 of the bound texture. bytes must cover the whole level in the given format, as
    // glGetTexImage writes without knowing the buffer's size.
    static std::vector<unsigned char> texels(GLenum format, std::size_t bytes)
    {
        std::vector<unsigned char> out(bytes);
        // The default alignment of 4 would pad rows whose length is not a multiple of four, and
        // the bytes would no longer line up with the decoded pixels.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    // The mipmap chain runs down to 1 by 1 and filters from it.
    static void expectFullChain(GLint w, GLint h)
    {
        // Counts the halvings of the longer side: 32 by 16 goes 32, 16, 8, 4, 2, 1, so level 5 is
        // the last. The shorter side reaches 1 earlier and stays there.
        int last = 0;
        for (GLint size = w > h ? w : h; size > 1; size /= 2)
            ++last;
        // A level that was never made reports a width of 0, so a chain that stops early fails
        // here.
        EXPECT_EQ(level(last, GL_TEXTURE_WIDTH), 1);
        EXPECT_EQ(level(last, GL_TEXTURE_HEIGHT), 1);
        EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    }

    // Built before SetUp runs and destroyed after the test body, so the context is there for every
    // GL call in a test.
    GLContext gl{64, 64};
};

TEST_F(ImageTextures, MergedPictureBecomesAnRgbaTextureHoldingTheDecodedPixels)
{
    const ResourceBytes colour = *findResource("IMG_COLOUR");
    const ResourceBytes mask = *findResource("IMG_MASK");
    MaskedImage decoded;
    ASSERT_TRUE(decodeMaskedImage(decoded, colour, mask));
    // The pixels are copied so that the malloc'd block can be freed at once and the vector
    // compared with the texels later.
    const std::vector<unsigned char> expected(decoded.pixels, decoded.pixels + 32 * 16 * 4);
    std::free(decoded.pixels);

    MaskedImage image;
    // The mask's name is in lower case on purpose of the check: it must find the same resource as
    // IMG_MASK, which the texel comparison below confirms.
    ASSERT_TRUE(loadMaskedImage(image, "IMG_COLOUR", "img_mask"));
    ASSERT_NE(image.texture, 0u);
    // Once uploaded, the pixels are no longer held, so the caller has nothing to free.
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.bitsPerPixel, 32u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), image.texture);
    EXPECT_EQ(level(0, GL_TEXTURE_WIDTH), 32);
    EXPECT_EQ(level(0, GL_TEXTURE_HEIGHT), 16);
    EXPECT_EQ(level(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    EXPECT_EQ(texels(GL_RGBA, expected.size()), expected);
    expectFullChain(32, 16);
}

TEST_F(ImageTextures, GreyPictureBecomesAnAlphaTexture)
{
    MaskedImage decoded;
    ASSERT_TRUE(decodeImage(decoded, *findResource("IMG_LOGO_MARKED")));
    // One byte a pixel, as the picture is grey; the texture read back as GL_ALPHA has the same
    // layout.
    const std::vector<unsigned char> expected(decoded.pixels, decoded.pixels + 64 * 16);
    std::free(decoded.pixels);

    MaskedImage image;
    ASSERT_TRUE(loadImage(image, "IMG_LOGO_MARKED"));
    ASSERT_NE(image.texture, 0u);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.bitsPerPixel, 8u);
    EXPECT_EQ(level(0, GL_TEXTURE_INTERNAL_FORMAT), GL_ALPHA);
    EXPECT_EQ(texels(GL_ALPHA, expected.size()), expected);
    expectFullChain(64, 16);
}

TEST_F(ImageTextures, MissingOrDamagedPicturesGiveNoTexture)
{
    // The first three cases name a resource that does not exist, once only as the mask beside a
    // good picture; the other four exist but are damaged.
    const struct {
        const char* colour;
        const char* mask;  // null: loadImage
    } cases[] = {
        {"IMG_COLOUR", "NO_SUCH_MASK"}, {"NO_SUCH_PICTURE", "IMG_MASK"}, {"NO_SUCH_PICTURE", nullptr},
        {"IMG_TRUNCATED", "IMG_MASK"},  {"IMG_CORRUPT", "IMG_MASK"},     {"IMG_TRUNCATED", nullptr},
        {"IMG_CORRUPT", nullptr},
    };
    GLuint before = 0;
    // Takes a name as a mark. In sequence the next one is before + 1, so a name still held by a
    // failed load would push the later one further on.
    glGenTextures(1, &before);
    for (const auto& c : cases) {
        MaskedImage image;
        testing::internal::CaptureStderr();
        const bool ok = c.mask ? loadMaskedImage(image, c.colour, c.mask) : loadImage(image, c.colour);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.colour << " " << (c.mask ? c.mask : "");
        EXPECT_EQ(image.texture, 0u) << c.colour;
        EXPECT_EQ(image.pixels, nullptr) << c.colour;
        EXPECT_NE(message, "") << c.colour;
    }
    GLuint after = 0;
    glGenTextures(1, &after);
    EXPECT_EQ(after, before + 1);  // no texture names were taken by the failures
}

TEST_F(ImageTextures, EmbeddedAtlasAlphaIsTheMaskAndTheLogoIsAlphaOnly)
{
    // Checked here because this fixture's SetUp looks only at the context, and the lines below
    // dereference the results.
    for (const char* name : {"JPEG_BUTTONS_RGB", "JPEG_BUTTONS_MASK", "LOGO_MASK"})
        ASSERT_TRUE(findResource(name).has_value()) << name << " is not embedded; the program would have no pictures";
    MaskedImage mask;
    ASSERT_TRUE(decodeImage(mask, *findResource("JPEG_BUTTONS_MASK")));
    const std::vector<unsigned char> grey(mask.pixels, mask.pixels + 1024 * 512);
    std::free(mask.pixels);

    MaskedImage atlas;
    ASSERT_TRUE(loadMaskedImage(atlas, "JPEG_BUTTONS_RGB", "JPEG_BUTTONS_MASK"));
    EXPECT_EQ(level(0, GL_TEXTURE_WIDTH), 1024);
    EXPECT_EQ(level(0, GL_TEXTURE_HEIGHT), 512);
    EXPECT_EQ(level(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    // Reading an RGBA texture as GL_ALPHA returns its fourth channel alone, one byte a pixel,
    // which can be compared directly with the grey mask.
    EXPECT_EQ(texels(GL_ALPHA, grey.size()), grey);
    expectFullChain(1024, 512);

    MaskedImage logo;
    ASSERT_TRUE(loadImage(logo, "LOGO_MASK"));
    EXPECT_EQ(logo.bitsPerPixel, 8u);
    EXPECT_EQ(level(0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(level(0, GL_TEXTURE_HEIGHT), 64);
    EXPECT_EQ(level(0, GL_TEXTURE_INTERNAL_FORMAT), GL_ALPHA);
    // GL_ALPHA names no bit depth and leaves it to the driver; fewer than 8 bits would lose grey
    // levels.
    EXPECT_EQ(level(0, GL_TEXTURE_ALPHA_SIZE), 8);
}

}  // namespace
