// Writes the PPM images that the benchmarks and bench/compare.sh convert:
//
//   bench_images KIND WIDTH HEIGHT SEED OUT.ppm
//
//   photo24  a colour photograph stand-in: smooth light and shade with sensor
//            noise, so that PackBits finds few runs (as in real photographs)
//   flat24   flat shapes in a few thousand colours over a plain ground, long
//            runs (charts, screenshots, drawings)
//   photo8   the photograph in grey: 256 levels, an exact 8-bit picture
//   flat8    flat shapes in 200 colours: an exact 8-bit picture
//
// The same arguments always give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: bench_images photo24|flat24|photo8|flat8 WIDTH HEIGHT SEED OUT.ppm\n");
    return 2;
  }
  const std::string kind = argv[1];
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  const uint64_t seed = std::strtoull(argv[4], nullptr, 10);
  if (width <= 0 || height <= 0 || width > 30000 || height > 30000) {
    std::fprintf(stderr, "bench_images: bad size %s x %s\n", argv[2], argv[3]);
    return 2;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  if (kind == "photo24") {
    Photo(width, height, seed, false, rgb);
  } else if (kind == "photo8") {
    Photo(width, height, seed, true, rgb);
  } else if (kind == "flat24") {
    Flat(width, height, seed, 4000, rgb);
  } else if (kind == "flat8") {
    Flat(width, height, seed, 200, rgb);
  } else {
    std::fprintf(stderr, "bench_images: unknown kind %s\n", argv[1]);
    return 2;
  }
  FILE* file = std::fopen(argv[5], "wb");
  if (!file) {
    std::perror(argv[5]);
    return 1;
  }
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  const bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "bench_images: cannot write %s\n", argv[5]);
    return 1;
  }
  return 0;
}
