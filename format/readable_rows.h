// Row layouts that every reader of pictures reads alike. The format stores a
// row's byte count in two bytes when rowBytes passes 250, and rows under 8
// bytes plain; widespread readers (ImageMagick, GraphicsMagick) switch to
// two-byte counts above 200 bytes, and judge a 32-bit row by the bytes of its
// component planes (3 x width), not by rowBytes (4 x width). Both writers
// choose layouts on which all these rules fall the same way.
#ifndef PICT_FORMAT_READABLE_ROWS_H
#define PICT_FORMAT_READABLE_ROWS_H

#include <cstdint>

namespace pict {

inline constexpr int32_t kOneByteCountsUpTo = 250;              // the format's rule
inline constexpr int32_t kOtherReadersOneByteCountsUpTo = 200;  // the other readers' rule
inline constexpr int32_t kPlainRowsBelow = 8;                   // both rules
// The rowBytes that a row of 201 to 250 bytes is padded to: two-byte counts
// by every rule (rowBytes stays even, as pixel maps want it).
inline constexpr int32_t kPaddedRowBytes = 252;

// The rowBytes to write for an indexed or 16-bit row of `rowBytes` bytes.
constexpr int32_t ReadableRowBytes(int32_t rowBytes) {
  return rowBytes > kOtherReadersOneByteCountsUpTo && rowBytes <= kOneByteCountsUpTo ? kPaddedRowBytes : rowBytes;
}

inline constexpr int32_t OneCountBytesFor(int32_t rowBytes, int32_t limit) { return rowBytes > limit ? 2 : 1; }

// How a 32-bit direct row of `width` pixels is written.
enum class DirectRowForm {
  kPlainRgb,     // packType 2: red, green, blue a pixel, no counts (one pixel: 3 bytes by every rule)
  kThreePlanes,  // packType 4, cmpCount 3: red, green and blue planes, packed
  kFourPlanes,   // packType 4, cmpCount 4: a zero plane first, then red, green, blue
};

// Three planes where the rules on 3 x width agree with the format's on
// 4 x width; else four planes, whose 4 x width bytes every rule judges
// alike (widths 2 and 63 to 66).
constexpr DirectRowForm ReadableDirectRow(int32_t width) {
  if (width <= 1) return DirectRowForm::kPlainRgb;
  const int32_t planes = 3 * width, rowBytes = 4 * width;
  const bool plainAgree = (planes < kPlainRowsBelow) == (rowBytes < kPlainRowsBelow);
  const bool countsAgree =
      OneCountBytesFor(planes, kOtherReadersOneByteCountsUpTo) == OneCountBytesFor(rowBytes, kOneByteCountsUpTo);
  return plainAgree && countsAgree ? DirectRowForm::kThreePlanes : DirectRowForm::kFourPlanes;
}

}  // namespace pict

#endif
