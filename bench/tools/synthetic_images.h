// Test images for the benchmarks and bench/compare.sh, made from a seed so
// that the same arguments always give the same pixels.
//
//   photo24  a colour photograph stand-in: smooth light and shade with sensor
//            noise, so that PackBits finds few runs (as in real photographs)
//   flat24   flat shapes in several hundred colours over a plain ground, long
//            runs (charts, screenshots, drawings)
//   photo8   the photograph in grey: 256 levels, an exact 8-bit picture
//   flat8    flat shapes in at most 200 colours: an exact 8-bit picture
#ifndef PICT_BENCH_TOOLS_SYNTHETIC_IMAGES_H
#define PICT_BENCH_TOOLS_SYNTHETIC_IMAGES_H

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class ImageKind { kPhoto24, kFlat24, kPhoto8, kFlat8 };

// Red, green, blue bytes, top line first.
struct RgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
};

bool ImageKindOfName(const std::string& name, ImageKind* kind);
const char* ImageKindName(ImageKind kind);
RgbImage MakeImage(ImageKind kind, int32_t width, int32_t height, uint64_t seed);

}  // namespace bench

#endif
