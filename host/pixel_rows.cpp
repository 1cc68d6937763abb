#include "host/pixel_rows.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "format/picture_format.h"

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

namespace {

// The bytes of a table entry: the pixels of one byte (3 each), padded to a
// power of two so that an entry is copied by one or two whole moves.
constexpr size_t EntryStride(int bits) {
  const size_t bytes = 3 * static_cast<size_t>(8 / bits);
  size_t stride = 4;
  while (stride < bytes) stride *= 2;
  return stride;
}

// Every entry but the last is copied whole with its padding, which the next
// entry then overwrites: the padding (at most a third of an entry) never
// reaches past the next entry's end, so nothing is written past the row.
template <int kBits>
void ExpandRow(const uint8_t* table, const uint8_t* line, int32_t width, uint8_t* out) {
  constexpr int32_t kPerByte = 8 / kBits;
  constexpr size_t kEntryBytes = 3 * kPerByte;
  constexpr size_t kStride = EntryStride(kBits);
  static_assert(kStride - kEntryBytes <= kEntryBytes);
  const int32_t whole = width / kPerByte;
  int32_t i = 0;
  for (; i + 1 < whole; ++i, out += kEntryBytes) std::memcpy(out, table + line[i] * kStride, kStride);
  if (i < whole) {
    std::memcpy(out, table + line[i] * kStride, kEntryBytes);
    out += kEntryBytes;
  }
  const int32_t rest = width - whole * kPerByte;
  if (rest > 0) std::memcpy(out, table + line[whole] * kStride, static_cast<size_t>(rest) * 3);
}

}  // namespace

PaletteExpansion MakePaletteExpansion(const std::vector<uint8_t>& paletteRgb, int bitsPerPixel) {
  PaletteExpansion expansion;
  expansion.bitsPerPixel = bitsPerPixel;
  const int perByte = 8 / bitsPerPixel;
  const unsigned mask = (1u << bitsPerPixel) - 1;
  const size_t stride = EntryStride(bitsPerPixel);
  expansion.perByte.assign(256 * stride, 0);
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint8_t* entry = &expansion.perByte[byte * stride];
    for (int k = 0; k < perByte; ++k, entry += 3) {
      const unsigned index = (byte >> (8 - bitsPerPixel * (k + 1))) & mask;
      std::memcpy(entry, &paletteRgb[3 * index], 3);
    }
  }
  return expansion;
}

void ExpandPaletteRow(const PaletteExpansion& expansion, const uint8_t* line, int32_t width, uint8_t* out) {
  const uint8_t* table = expansion.perByte.data();
  switch (expansion.bitsPerPixel) {
    case 1:
      return ExpandRow<1>(table, line, width, out);
    case 2:
      return ExpandRow<2>(table, line, width, out);
    case 4:
      return ExpandRow<4>(table, line, width, out);
    default:
      return ExpandRow<8>(table, line, width, out);
  }
}

std::vector<uint8_t> PaletteOf(const BitmapHandle& bitmap, int32_t bitsPerPixel) {
  const int32_t entries = 1 << bitsPerPixel;
  std::vector<uint8_t> rgb(static_cast<size_t>(entries) * 3, 0);
  const int32_t given = bitmap.kernelPalette ? std::min(bitmap.colorCount, entries) : 0;
  for (int32_t i = 0; i < given; ++i) {
    const uint8_t* entry = bitmap.kernelPalette + 4 * i;
    rgb[3 * i] = entry[2];
    rgb[3 * i + 1] = entry[1];
    rgb[3 * i + 2] = entry[0];
  }
  return rgb;
}

int DarkestPaletteEntry(const std::vector<uint8_t>& paletteRgb, int32_t bitsPerPixel) {
  int darkest = 0, darkestSum = 1000;
  for (int i = 0; i < (1 << bitsPerPixel) && 3 * static_cast<size_t>(i) + 2 < paletteRgb.size(); ++i) {
    const int sum = paletteRgb[3 * i] + paletteRgb[3 * i + 1] + paletteRgb[3 * i + 2];
    if (sum < darkestSum) darkestSum = sum, darkest = i;
  }
  return darkest;
}

void DirectLineToRgb(const uint8_t* line, int32_t width, int32_t bitsPerPixel, bool blueFirst, int channels,
                     bool keepFourth, uint8_t* out) {
  constexpr uint8_t kOpaque = 255;
  switch (bitsPerPixel) {
    case 16:
      for (int32_t x = 0; x < width; ++x) {
        const unsigned pixel = line[2 * x] | line[2 * x + 1] << 8;
        uint8_t* o = out + channels * x;
        o[0] = pict::Widen5To8((pixel >> 10) & 31);
        o[1] = pict::Widen5To8((pixel >> 5) & 31);
        o[2] = pict::Widen5To8(pixel & 31);
        if (channels == 4) o[3] = kOpaque;
      }
      return;
    case 24:
      if (channels == 3) {
        if (blueFirst) {
          SwapRedBlue(line, width, out);
        } else {
          std::memcpy(out, line, static_cast<size_t>(width) * 3);
        }
        return;
      }
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = line + 3 * x;
        uint8_t* o = out + 4 * x;
        o[0] = blueFirst ? p[2] : p[0];
        o[1] = p[1];
        o[2] = blueFirst ? p[0] : p[2];
        o[3] = kOpaque;
      }
      return;
    default:  // 32
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = line + 4 * x;
        uint8_t* o = out + channels * x;
        o[0] = p[2];
        o[1] = p[1];
        o[2] = p[0];
        if (channels == 4) o[3] = keepFourth ? p[3] : kOpaque;
      }
      return;
  }
}

bool FourthChannelUsed(const uint8_t* line, int32_t width) {
  for (int32_t x = 0; x < width; ++x)
    if (line[4 * x + 3] != 0) return true;
  return false;
}

}  // namespace pict_cli
