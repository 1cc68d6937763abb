#include "cli/pixel_rows.h"

#include <emmintrin.h>

#include <cstddef>

namespace pict_cli {
namespace {

// Byte k of a row belongs to channel k % 3. A block of 16 output bytes at
// offset o takes its channel-0 bytes from o + 2, channel 1 in place and
// channel 2 from o - 2; three consecutive blocks (48 bytes, 16 pixels) start
// on channels 0, 2 and 1, so three sets of masks repeat.
struct BlockMasks {
  __m128i fromNext, inPlace, fromPrevious;
};

BlockMasks MasksForBlock(int block) {
  alignas(16) uint8_t next[16], same[16], previous[16];
  for (int i = 0; i < 16; ++i) {
    const int channel = (16 * block + i) % 3;
    next[i] = channel == 0 ? 0xFF : 0;
    same[i] = channel == 1 ? 0xFF : 0;
    previous[i] = channel == 2 ? 0xFF : 0;
  }
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(next)),
          _mm_load_si128(reinterpret_cast<const __m128i*>(same)),
          _mm_load_si128(reinterpret_cast<const __m128i*>(previous))};
}

void SwapPixels(const uint8_t* in, uint8_t* out, size_t first, size_t end) {
  for (size_t p = first; p < end; ++p) {
    out[3 * p] = in[3 * p + 2];
    out[3 * p + 1] = in[3 * p + 1];
    out[3 * p + 2] = in[3 * p];
  }
}

}  // namespace

void SwapRedBlue(const uint8_t* in, int32_t width, uint8_t* out) {
  if (width <= 0) return;
  static const BlockMasks masks[3] = {MasksForBlock(0), MasksForBlock(1), MasksForBlock(2)};
  const size_t pixels = static_cast<size_t>(width);
  const size_t bytes = 3 * pixels;
  // The first 16 pixels one by one, so that every block may read 2 bytes
  // before itself; blocks of 48 bytes while the last one may read 2 bytes
  // past itself; the rest one by one.
  size_t p = pixels < 16 ? pixels : 16;
  SwapPixels(in, out, 0, p);
  for (; 3 * p + 48 + 2 <= bytes; p += 16) {
    for (int b = 0; b < 3; ++b) {
      const uint8_t* at = in + 3 * p + 16 * b;
      const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 2));
      const __m128i same = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
      const __m128i swapped =
          _mm_or_si128(_mm_or_si128(_mm_and_si128(next, masks[b].fromNext), _mm_and_si128(same, masks[b].inPlace)),
                       _mm_and_si128(previous, masks[b].fromPrevious));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * p + 16 * b), swapped);
    }
  }
  SwapPixels(in, out, p, pixels);
}

}  // namespace pict_cli
