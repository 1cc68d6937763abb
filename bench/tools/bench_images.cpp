// Writes the PPM images that bench/compare.sh converts (see
// synthetic_images.h for the kinds), and compares the pixels of two Netpbm
// files, whatever their headers say:
//
//   bench_images KIND WIDTH HEIGHT SEED OUT.ppm
//   bench_images same A.ppm B.ppm      exit 0 when both hold the same RGB pixels
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/tools/synthetic_images.h"

namespace {

bool WritePpm(const bench::RgbImage& image, const char* path) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
  const bool written = std::fwrite(image.rgb.data(), 1, image.rgb.size(), file) == image.rgb.size();
  return std::fclose(file) == 0 && written;
}

// The next header number of a Netpbm file, past white space and comments.
bool HeaderNumber(const std::vector<uint8_t>& bytes, size_t& at, long& value) {
  while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
    if (bytes[at] == '#')
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    else
      ++at;
  }
  if (at >= bytes.size() || !std::isdigit(bytes[at])) return false;
  value = 0;
  while (at < bytes.size() && std::isdigit(bytes[at])) value = value * 10 + (bytes[at++] - '0');
  return true;
}

// A P5 (grey) or P6 (colour) file of 8-bit samples as RGB pixels.
bool ReadNetpbm(const char* path, bench::RgbImage& image) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return false;
  const int channels = bytes[1] == '6' ? 3 : 1;
  size_t at = 2;
  long width = 0, height = 0, maxval = 0;
  if (!HeaderNumber(bytes, at, width) || !HeaderNumber(bytes, at, height) || !HeaderNumber(bytes, at, maxval) ||
      maxval != 255 || width <= 0 || height <= 0)
    return false;
  ++at;  // the one white-space byte after maxval
  const size_t samples = static_cast<size_t>(width) * height * channels;
  if (bytes.size() - at < samples) return false;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
    for (int c = 0; c < 3; ++c) image.rgb[3 * i + c] = bytes[at + i * channels + (channels == 3 ? c : 0)];
  return true;
}

int Same(const char* a, const char* b) {
  bench::RgbImage first, second;
  if (!ReadNetpbm(a, first) || !ReadNetpbm(b, second)) {
    std::fprintf(stderr, "bench_images: %s or %s is not an 8-bit P5/P6 file\n", a, b);
    return 2;
  }
  if (first.width != second.width || first.height != second.height) {
    std::fprintf(stderr, "bench_images: %s is %dx%d, %s is %dx%d\n", a, first.width, first.height, b, second.width,
                 second.height);
    return 1;
  }
  size_t differing = 0;
  for (size_t i = 0; i < first.rgb.size(); i += 3) differing += std::memcmp(&first.rgb[i], &second.rgb[i], 3) != 0;
  if (differing == 0) return 0;
  std::fprintf(stderr, "bench_images: %s and %s differ in %zu pixels\n", a, b, differing);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "same") == 0) return Same(argv[2], argv[3]);
  bench::ImageKind kind;
  if (argc != 6 || !bench::ImageKindOfName(argv[1], &kind)) {
    std::fprintf(stderr,
                 "usage: bench_images photo24|flat24|photo8|flat8 WIDTH HEIGHT SEED OUT.ppm\n"
                 "       bench_images same A.ppm B.ppm\n");
    return 2;
  }
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  if (width <= 0 || height <= 0 || width > 30000 || height > 30000) {
    std::fprintf(stderr, "bench_images: bad size %s x %s\n", argv[2], argv[3]);
    return 2;
  }
  const bench::RgbImage image = bench::MakeImage(kind, width, height, std::strtoull(argv[4], nullptr, 10));
  if (!WritePpm(image, argv[5])) {
    std::fprintf(stderr, "bench_images: cannot write %s\n", argv[5]);
    return 1;
  }
  return 0;
}
