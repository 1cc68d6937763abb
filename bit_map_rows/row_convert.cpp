/*
 * Turns one unpacked stored row into pixels for a reader, in one of two forms. MakeLine produces a
 * line at the delivered depth from record.left on, while MakeImageRow takes its own left and width
 * and produces four-byte pixels, one-byte indexes or plain bits. Both choose the conversion by
 * record.pixels, which ChooseRowLayout can still change, so a row is converted only after its
 * record's layout is settled. Nothing is kept between calls, and the caller sizes the output for
 * the form it asks for.
 */
#include "bit_map_rows/row_convert.h"

#include <emmintrin.h>

#include <cstring>

#include "format/big_endian.h"
#include "format/picture_format.h"

namespace pict {
namespace {

// Copying through memcpy allows any address, since planes start at arbitrary offsets, and keeps
// the host's byte order.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

// The stride is separate from the width because each plane has the stored width, of which only
// `width` pixels may be wanted. The caller has already moved `planes` to the first wanted pixel,
// which shifts all three planes alike.
void InterleavePlanes24(const uint8_t* planes, int32_t planeStride, int32_t width, uint8_t* line) {
  const uint8_t* red = planes;
  const uint8_t* green = planes + planeStride;
  const uint8_t* blue = planes + 2 * planeStride;
  int32_t i = 0;
  // Sixteen pixels at a time: the planes are interleaved into four-byte
  // pixels (blue, green, red, 0) and each 64-bit half of a register is
  // closed up to six bytes, so that a store writes four pixels. A store
  // writes 16 bytes for the 12 of its pixels: the last one stays 4 bytes
  // inside the line, the others are overwritten by the next.
  const __m128i zero = _mm_setzero_si128();
  // _mm_set_epi32 takes the highest word first: this mask keeps bytes 0-2 of each 64-bit half, and
  // highPixel keeps bytes 3-5.
  const __m128i lowPixel = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
  const __m128i highPixel = _mm_set_epi32(0x0000FFFF, 0xFF000000, 0x0000FFFF, 0xFF000000);
  // The bound is 18 and not 16 because of the wide last store, which ends at byte 36 + 16 = 52 of
  // this step. With 18 pixels left the line still has 54 bytes; with 17 it would have 51, and the
  // store would run one byte past it.
  for (; i + 18 <= width; i += 16) {
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + i));
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + i));
    const __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
    const __m128i rLow = _mm_unpacklo_epi8(r, zero), rHigh = _mm_unpackhi_epi8(r, zero);
    // Each quad holds four pixels in line order, pixels 0-3 in the first and 12-15 in the last, so
    // quad q belongs at byte 12 * q.
    const __m128i quads[4] = {_mm_unpacklo_epi16(bgLow, rLow), _mm_unpackhi_epi16(bgLow, rLow),
                              _mm_unpacklo_epi16(bgHigh, rHigh), _mm_unpackhi_epi16(bgHigh, rHigh)};
    uint8_t* out = line + 3 * i;
    for (int q = 0; q < 4; ++q) {
      // Per 64-bit half: pixel 0 in bytes 0-2, pixel 1 moved down to 3-5.
      const __m128i halves =
          _mm_or_si128(_mm_and_si128(quads[q], lowPixel), _mm_and_si128(_mm_srli_epi64(quads[q], 8), highPixel));
      // The upper half goes down by 8 bytes and up again by 6 so that the lower half is cleared on
      // the way; a single shift by 2 would leave bytes of it to be mixed into the result.
      const __m128i packed = _mm_or_si128(_mm_move_epi64(halves), _mm_slli_si128(_mm_srli_si128(halves, 8), 6));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12 * q), packed);
    }
  }
  // Four pixels at a time as three 32-bit words (little-endian target):
  // B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
  for (; i + 4 <= width; i += 4) {
    // Byte k of each word is pixel i + k of its plane. The three stores write exactly 12 bytes, so
    // this loop can run up to the very end of the line.
    const uint32_t r = Load32(red + i), g = Load32(green + i), b = Load32(blue + i);
    uint8_t* out = line + 3 * i;
    Store32(out, (b & 0xFF) | ((g & 0xFF) << 8) | ((r & 0xFF) << 16) | ((b & 0xFF00) << 16));
    Store32(out + 4, ((g >> 8) & 0xFF) | (r & 0xFF00) | (b & 0xFF0000) | ((g & 0xFF0000) << 8));
    Store32(out + 8, ((r >> 16) & 0xFF) | ((b >> 24) << 8) | ((g >> 24) << 16) | (r & 0xFF000000u));
  }
  for (; i < width; ++i) {
    line[3 * i] = blue[i];
    line[3 * i + 1] = green[i];
    line[3 * i + 2] = red[i];
  }
}

// The first plane ends up as the fourth byte of each pixel, behind blue, green and red. Sixteen
// pixels fill four registers exactly, 64 bytes, so no store overhangs and the bound needs no spare
// pixels.
void InterleavePlanes32(const uint8_t* planes, int32_t planeStride, int32_t width, uint8_t* line) {
  const uint8_t* first = planes;
  const uint8_t* red = planes + planeStride;
  const uint8_t* green = planes + 2 * planeStride;
  const uint8_t* blue = planes + 3 * planeStride;
  int32_t i = 0;
  for (; i + 16 <= width; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + i));
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + i));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + i));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
    const __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
    const __m128i raLow = _mm_unpacklo_epi8(r, a), raHigh = _mm_unpackhi_epi8(r, a);
    __m128i* out = reinterpret_cast<__m128i*>(line + 4 * i);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(bgLow, raLow));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bgLow, raLow));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
  }
  for (; i < width; ++i) {
    line[4 * i] = blue[i];
    line[4 * i + 1] = green[i];
    line[4 * i + 2] = red[i];
    line[4 * i + 3] = first[i];
  }
}

// Stored 16-bit pixels have their high byte first and the line wants the low byte first: 12 34
// becomes 34 12.
void SwapPixels16(const uint8_t* row, int32_t width, uint8_t* line) {
  int32_t i = 0;
  for (; i + 8 <= width; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 2 * i),
                     _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
  }
  for (; i < width; ++i) {
    line[2 * i] = row[2 * i + 1];
    line[2 * i + 1] = row[2 * i];
  }
}

namespace {

// Pixels as they lie in memory (4 bytes: pad or alpha, red, green, blue; 3:
// red, green, blue) as blue, green, red and an unused 0.
void ChunkyToFourBytes(const uint8_t* row, int32_t pixelBytes, int32_t width, uint8_t* out) {
  // 1 for four-byte pixels, which skips the leading pad or alpha byte, and 0 for three-byte ones.
  const int32_t red = pixelBytes - 3;
  for (int32_t i = 0; i < width; ++i, row += pixelBytes, out += 4) {
    out[0] = row[red + 2];
    out[1] = row[red + 1];
    out[2] = row[red];
    out[3] = 0;
  }
}

}  // namespace

void ChunkyToLine(const uint8_t* row, int32_t pixelBytes, int32_t lineBits, int32_t width, uint8_t* line) {
  const int32_t red = pixelBytes - 3;  // behind the alpha or pad byte of 4-byte pixels
  for (int32_t i = 0; i < width; ++i, row += pixelBytes) {
    *line++ = row[red + 2];
    *line++ = row[red + 1];
    *line++ = row[red];
    // A 32-bit line keeps the leading byte as its fourth; three-byte pixels have none, so 0 stands
    // in.
    if (lineBits == 32) *line++ = pixelBytes == 4 ? row[0] : 0;
  }
}

// The leftmost pixel is in a byte's top two bits. Row byte 0x1B holds indexes 0, 1, 2, 3; with
// first 1 and width 3 the line becomes 0x12, 0x30, an odd last pixel leaving the low half clear.
void WidenTwoBitIndexes(const uint8_t* row, int32_t first, int32_t width, uint8_t* line) {
  auto index = [row](int32_t pixel) { return (row[pixel / 4] >> (6 - 2 * (pixel % 4))) & 3; };
  int32_t i = 0;
  for (; i + 1 < width; i += 2) *line++ = static_cast<uint8_t>((index(first + i) << 4) | index(first + i + 1));
  if (i < width) *line = static_cast<uint8_t>(index(first + i) << 4);
}

// Bytes beyond rowBytes count as 0, so the last line byte can be formed without reading past the
// row. With a shift of 3, AB CD gives 0x58 | 0x06 = 0x5E first.
void ShiftBitsLeft(const uint8_t* row, int32_t rowBytes, int32_t bitShift, int32_t lineBytes, uint8_t* line) {
  for (int32_t i = 0; i < lineBytes; ++i) {
    const uint32_t high = i < rowBytes ? row[i] : 0;
    const uint32_t low = i + 1 < rowBytes ? row[i + 1] : 0;
    line[i] = static_cast<uint8_t>((high << bitShift) | (low >> (8 - bitShift)));
  }
}

// The result is either `out` or a place inside `row`, so callers must use the returned pointer and
// keep `row` unchanged while they do.
const uint8_t* MakeLine(const RowFormat& format, const RecordRows& record, const uint8_t* row, uint8_t* out) {
  const int32_t width = format.width;
  const int32_t left = record.left;
  switch (record.pixels) {
    case StoredPixels::kTwoBit:
      WidenTwoBitIndexes(row, left, width, out);
      return out;
    case StoredPixels::kPlanes:
      if (format.bitsPerPixel == 32)
        InterleavePlanes32(row + left, record.storedWidth, width, out);
      else
        InterleavePlanes24(row + left, record.storedWidth, width, out);
      return out;
    case StoredPixels::kChunky32:
      ChunkyToLine(row + 4 * static_cast<int64_t>(left), 4, format.bitsPerPixel, width, out);
      return out;
    case StoredPixels::kChunky24:
      ChunkyToLine(row + 3 * static_cast<int64_t>(left), 3, format.bitsPerPixel, width, out);
      return out;
    case StoredPixels::kAsDelivered:
      break;
  }
  if (format.bitsPerPixel == 16) {
    SwapPixels16(row + 2 * static_cast<int64_t>(left), width, out);
    return out;
  }
  const int64_t firstBit = int64_t{left} * format.bitsPerPixel;
  // A line starting on a whole byte is used where it lies, with `out` untouched. At 4 bits, left 2
  // gives bit 8 and returns row + 1; left 3 gives bit 12, so the bits from byte 1 on are shifted
  // by 4.
  if (firstBit % 8 == 0) return row + firstBit / 8;
  ShiftBitsLeft(row + firstBit / 8, record.storedRowBytes - static_cast<int32_t>(firstBit / 8),
                static_cast<int32_t>(firstBit % 8), format.unpackedRowBytes, out);
  return out;
}

// `left` counts from the start of the stored row and is not added to record.left. The wanted
// pixels must lie within the stored width.
void MakeImageRow(const RowFormat& format, const RecordRows& record, const uint8_t* row, int32_t left, int32_t width,
                  uint8_t* out) {
  switch (record.pixels) {
    case StoredPixels::kPlanes: {
      // Planes of the stored width: the first of four is alpha, unused here.
      const int32_t planeWidth = record.storedWidth;
      // Four planes or three, told by the row's size: 40 bytes at a stored width of 10 make four,
      // so red starts at byte 10 + left. The width must not be 0 here.
      const int32_t planes = record.storedRowBytes / planeWidth;
      const uint8_t* red = row + (planes - 3) * planeWidth + left;
      const uint8_t* green = red + planeWidth;
      const uint8_t* blue = green + planeWidth;
      for (int32_t x = 0; x < width; ++x, out += 4) {
        out[0] = blue[x];
        out[1] = green[x];
        out[2] = red[x];
        out[3] = 0;
      }
      return;
    }
    case StoredPixels::kChunky32:
      ChunkyToFourBytes(row + 4 * static_cast<int64_t>(left), 4, width, out);
      return;
    case StoredPixels::kChunky24:
      ChunkyToFourBytes(row + 3 * static_cast<int64_t>(left), 3, width, out);
      return;
    case StoredPixels::kTwoBit:
    case StoredPixels::kAsDelivered:
      break;
  }
  const int32_t depth = record.pixels == StoredPixels::kTwoBit ? 2 : format.bitsPerPixel;
  if (depth == 1) {
    // Bits stay bits; those behind the last pixel are clear.
    const int32_t lineBytes = (width + 7) / 8;
    if (left % 8 == 0)
      std::memcpy(out, row + left / 8, static_cast<size_t>(lineBytes));
    else
      ShiftBitsLeft(row + left / 8, record.storedRowBytes - left / 8, left % 8, lineBytes, out);
    // For width 11 the last byte holds three pixels: 0xFF00 >> 3 is 0x1FE0, cut to 0xE0, which
    // keeps the top three bits.
    if (width % 8 != 0) out[lineBytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
    return;
  }
  if (depth == 16) {
    for (int32_t x = 0; x < width; ++x, out += 4) {
      // Five bits each of red, green and blue from bit 14 down; the top bit is dropped.
      const uint32_t pixel = LoadU16Unchecked(row + 2 * (static_cast<int64_t>(left) + x));
      out[0] = Widen5To8(pixel & 0x1F);
      out[1] = Widen5To8((pixel >> 5) & 0x1F);
      out[2] = Widen5To8((pixel >> 10) & 0x1F);
      out[3] = 0;
    }
    return;
  }
  if (depth == 32) {
    ChunkyToFourBytes(row + 4 * static_cast<int64_t>(left), 4, width, out);
    return;
  }
  // 2, 4 and 8 bits: an index a byte.
  const uint32_t mask = (1u << depth) - 1;
  for (int32_t x = 0; x < width; ++x) {
    const int64_t bit = (static_cast<int64_t>(left) + x) * depth;
    // Counts the bits below the wanted index, as the leftmost is highest. At depth 2, pixel 5
    // starts at bit 10: byte 1, shifted by 8 - 2 - 2 = 4.
    const int32_t shift = 8 - depth - static_cast<int32_t>(bit % 8);
    out[x] = static_cast<uint8_t>((row[bit / 8] >> shift) & mask);
  }
}

}  // namespace pict
