// Tells whether a PNG shows something: prints its size, its number of colours and the share of
// pixels that differ from its most common colour, and exits 1 when it is blank (fewer than 8
// colours, or less than 2 % of the pixels off the background).
#include <cstdio>
#include <map>
#include <png.h>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_content FILE.png\n");
    return 2;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, argv[1])) {
    std::fprintf(stderr, "png_content: cannot read %s: %s\n", argv[1], png.message);
    return 2;
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "png_content: cannot decode %s: %s\n", argv[1], png.message);
    return 2;
  }
  std::map<unsigned, size_t> counts;
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    ++counts[(pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]];
  }
  size_t total = pixels.size() / 3, background = 0;
  for (const auto& [colour, count] : counts) background = count > background ? count : background;
  double off =
      total ? 100.0 * static_cast<double>(total - background) / static_cast<double>(total) : 0;
  std::printf("%ux%u pixels, %zu colours, %.1f %% off the background\n", png.width, png.height,
              counts.size(), off);
  return counts.size() >= 8 && off >= 2 ? 0 : 1;
}
