#include "bench/tools/synthetic_images.h"

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

// A small fixed generator, so that the images do not depend on the library.
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); }

// Light and shade: a few slow waves per channel, like a lit scene out of focus,
// plus per-pixel noise of a few levels.
void Photo(int width, int height, uint64_t seed, bool grey, std::vector<uint8_t>& rgb) {
  Random random(seed);
  double fx[3][3], fy[3][3], phase[3][3];
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) {
      fx[c][k] = (1 + random.Below(6)) * 3.14159 / width;
      fy[c][k] = (1 + random.Below(6)) * 3.14159 / height;
      phase[c][k] = random.Below(628) / 100.0;
    }
  // sin(a + b) = sin a cos b + cos a sin b: the waves' x and y parts are
  // tabled once.
  std::vector<double> sinX(static_cast<size_t>(width) * 9), cosX(sinX.size());
  for (int x = 0; x < width; ++x)
    for (int w = 0; w < 9; ++w) {
      sinX[9 * x + w] = std::sin(fx[w / 3][w % 3] * x);
      cosX[9 * x + w] = std::cos(fx[w / 3][w % 3] * x);
    }
  for (int y = 0; y < height; ++y) {
    double sinY[9], cosY[9];
    for (int w = 0; w < 9; ++w) {
      const double b = fy[w / 3][w % 3] * y * (w % 3 + 1) + phase[w / 3][w % 3];
      sinY[w] = std::sin(b);
      cosY[w] = std::cos(b);
    }
    uint8_t* out = rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      double value[3];
      for (int c = 0; c < 3; ++c) {
        double v = 128;
        for (int k = 0; k < 3; ++k) {
          const int w = 3 * c + k;
          v += 36 * (sinX[9 * x + w] * cosY[w] + cosX[9 * x + w] * sinY[w]);
        }
        value[c] = v + static_cast<int>(random.Below(9)) - 4;
      }
      if (grey) {
        const uint8_t g = Clamp(0.299 * value[0] + 0.587 * value[1] + 0.114 * value[2]);
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g;
      } else {
        for (int c = 0; c < 3; ++c) out[3 * x + c] = Clamp(value[c]);
      }
    }
  }
}

// Rectangles and discs of plain colour drawn over a plain ground.
void Flat(int width, int height, uint64_t seed, int colours, std::vector<uint8_t>& rgb) {
  Random random(seed);
  std::vector<uint32_t> palette(static_cast<size_t>(colours));
  for (uint32_t& colour : palette) colour = random.Next() & 0xFFFFFF;
  palette[0] = 0xF4F0E8;
  auto put = [&](int x, int y, uint32_t colour) {
    uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) put(x, y, palette[0]);
  const int shapes = std::max(1, width * height / 20000);
  for (int s = 0; s < shapes; ++s) {
    const uint32_t colour = palette[1 + random.Below(colours - 1)];
    const int w = 8 + random.Below(std::max(1, width / 6)), h = 8 + random.Below(std::max(1, height / 6));
    const int left = random.Below(width), top = random.Below(height);
    const bool disc = random.Below(3) == 0;
    for (int y = top; y < std::min(height, top + h); ++y)
      for (int x = left; x < std::min(width, left + w); ++x) {
        if (disc) {
          const double dx = (x - left - w / 2.0) / (w / 2.0), dy = (y - top - h / 2.0) / (h / 2.0);
          if (dx * dx + dy * dy > 1) continue;
        }
        put(x, y, colour);
      }
  }
}

}  // namespace

bool ImageKindOfName(const std::string& name, ImageKind* kind) {
  static const struct {
    const char* name;
    ImageKind kind;
  } kNames[] = {{"photo24", ImageKind::kPhoto24},
                {"flat24", ImageKind::kFlat24},
                {"photo8", ImageKind::kPhoto8},
                {"flat8", ImageKind::kFlat8}};
  for (const auto& entry : kNames)
    if (name == entry.name) {
      *kind = entry.kind;
      return true;
    }
  return false;
}

const char* ImageKindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::kPhoto24:
      return "photo24";
    case ImageKind::kFlat24:
      return "flat24";
    case ImageKind::kPhoto8:
      return "photo8";
    case ImageKind::kFlat8:
      return "flat8";
  }
  return "";
}

RgbImage MakeImage(ImageKind kind, int32_t width, int32_t height, uint64_t seed) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  switch (kind) {
    case ImageKind::kPhoto24:
      Photo(width, height, seed, false, image.rgb);
      break;
    case ImageKind::kPhoto8:
      Photo(width, height, seed, true, image.rgb);
      break;
    case ImageKind::kFlat24:
      Flat(width, height, seed, 4000, image.rgb);
      break;
    case ImageKind::kFlat8:
      Flat(width, height, seed, 200, image.rgb);
      break;
  }
  return image;
}

}  // namespace bench
