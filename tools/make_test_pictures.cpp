// Writes the small JPEG fixtures of the picture-loader tests into the working directory:
// plain, masked, short, marked (restart markers and APP1/APP13/APP14), truncated and damaged.
// Usage: (cd tests/scene/fixtures && make_test_pictures)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>
#include <jpeglib.h>

// Builds test pictures from simple arithmetic, compresses them in memory with libjpeg and saves
// the bytes, so no input files are needed. The truncated and corrupt fixtures are made from the
// bytes of one finished colour JPEG, which keeps them identical to a good file up to the cut or
// the damage.
static std::vector<unsigned char> encode(int w, int h, int comps, const std::vector<unsigned char>& px,
                                         int restart, bool markers) {
  jpeg_compress_struct c; jpeg_error_mgr e; c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr; unsigned long size = 0;
  // Given a null pointer, libjpeg allocates the buffer itself. Pointer and size are final only
  // after jpeg_finish_compress, and the caller must free the buffer.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w; c.image_height = h; c.input_components = comps;
  c.in_color_space = comps == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c); jpeg_set_quality(&c, 95, TRUE);
  // Set after jpeg_set_defaults, which would put it back to 0.
  c.restart_interval = restart;
  jpeg_start_compress(&c, TRUE);
  if (markers) {
    // Extra markers must be written after jpeg_start_compress and before the first scanline.
    const char a[] = "our own APP1 note"; jpeg_write_marker(&c, JPEG_APP0 + 1, (const JOCTET*)a, sizeof a);
    const char b[] = "our own APP13 note"; jpeg_write_marker(&c, JPEG_APP0 + 13, (const JOCTET*)b, sizeof b);
    const char d[] = "Adobe\0\x64\0\0\0\0\0"; jpeg_write_marker(&c, JPEG_APP0 + 14, (const JOCTET*)d, 12);
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = (JSAMPROW)&px[c.next_scanline * w * comps];
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<unsigned char> v(out, out + size);
  free(out); jpeg_destroy_compress(&c);
  return v;
}
static void save(const std::string& name, const std::vector<unsigned char>& v) {
  FILE* f = fopen(name.c_str(), "wb"); fwrite(v.data(), 1, v.size(), f); fclose(f);
  printf("%s %zu\n", name.c_str(), v.size());
}
int main() {
  const int W = 32, H = 16;
  std::vector<unsigned char> rgb(W * H * 3), grey(W * H), shortMask(W * 8);
  for (int y = 0; y < H; ++y) for (int x = 0; x < W; ++x) {
    unsigned char* p = &rgb[(y * W + x) * 3];
    p[0] = x < 16 ? 220 : 30; p[1] = y < 8 ? 200 : 40; p[2] = 120;
    grey[y * W + x] = (unsigned char)(x * 8);  // smooth ramp: survives the DCT closely
  }
  for (int i = 0; i < W * 8; ++i) shortMask[i] = 255;
  save("IMG_COLOUR.jpg", encode(W, H, 3, rgb, 0, false));
  save("IMG_MASK.jpg", encode(W, H, 1, grey, 0, false));
  save("IMG_MASK_SHORT.jpg", encode(W, 8, 1, shortMask, 0, false));
  // A logo-like grey picture, plain and with restart markers and extra segments.
  const int LW = 64, LH = 16;
  std::vector<unsigned char> logo(LW * LH);
  // Squares of 8 pixels alternate between white and a ramp that reaches at most 63 * 3 = 189, so
  // the two stay distinct.
  for (int y = 0; y < LH; ++y) for (int x = 0; x < LW; ++x) logo[y * LW + x] = ((x / 8 + y / 8) % 2) ? 255 : (unsigned char)(x * 3);
  save("IMG_LOGO_PLAIN.jpg", encode(LW, LH, 1, logo, 0, false));
  // A grey picture of 64 by 16 has 8 * 2 = 16 blocks, so an interval of 2 puts 7 restart markers
  // between 8 runs.
  save("IMG_LOGO_MARKED.jpg", encode(LW, LH, 1, logo, 2, true));
  std::vector<unsigned char> white(8 * 8, 255);
  save("IMG_WHITE.jpg", encode(8, 8, 1, white, 0, false));
  std::vector<unsigned char> col = encode(W, H, 3, rgb, 0, false);
  save("IMG_TRUNCATED.jpg", std::vector<unsigned char>(col.begin(), col.begin() + col.size() * 2 / 3));
  // Damage the first Huffman table's code counts so that the table is impossible.
  std::vector<unsigned char> bad = col;
  // FF C4 opens a Huffman table segment. Two length bytes and one table id follow, so the 16
  // counts start at i + 5. Setting each to 255 claims 4080 codes, far beyond the 256 a table can
  // hold.
  for (size_t i = 0; i + 1 < bad.size(); ++i)
    if (bad[i] == 0xFF && bad[i + 1] == 0xC4) { for (int k = 0; k < 16; ++k) bad[i + 5 + k] = 0xFF; break; }
  save("IMG_CORRUPT.jpg", bad);
}
