// The pixel patterns of BkPixPat, PnPixPat and FillPixPat (opcodes 0x12 to
// 0x14): their structure, their one colour and the size of their data.
//
// The data of these opcodes is a PixPat as QuickDraw stores it in a picture:
//   patType (2)     1: a full pixel pattern, 2: a dither pattern (an RGB colour)
//   pat1Data (8)    the one-bit pattern for devices without colour, top row first
//   type 2:         RGB (6): red, green, blue, 16 bits each
//   other types:    a pixel map without baseAddr (46 bytes, rowBytes first), its
//                   colour table (ctSeed 4, ctFlags 2, ctSize 2, ctSize + 1
//                   entries of value, red, green, blue), then the pixel data:
//                   rows of rowBytes bytes, plain when rowBytes < 8, else each
//                   packed with PackBits behind its byte count (two bytes when
//                   rowBytes > 250).
// Nothing in the data says its length, so a reader must walk it to skip it.
#ifndef PICT_FORMAT_PIXEL_PATTERN_H
#define PICT_FORMAT_PIXEL_PATTERN_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/opcodes.h"
#include "format/status.h"

namespace pict {

inline constexpr uint16_t kDitherPatternType = 2;

struct PixelPattern {
  uint16_t type = 0;
  uint8_t bits[8] = {};  // pat1Data
  // The pattern as one colour (8 bits a component, the high byte of each
  // 16-bit component): the RGB of a dither pattern, the average of all the
  // pixels of a pixel pattern (the grey of `bits` when it has none).
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  // The pixel map of a pixel pattern (0 for a dither pattern).
  int32_t width = 0;
  int32_t height = 0;
  int32_t pixelSize = 0;
  // Its pixels went into the caller's span (see ParsePixelPattern).
  bool hasPixels = false;
  // Bytes of the opcode's data, without the pad byte that a version-2
  // picture adds after data of odd length.
  uint32_t size = 0;
};

// Parses the opcode's data at the start of `data`, which may go on past it.
//
// SUCCESS: the whole pattern lies in `data`; `pattern` is filled and
// `pattern.size` tells where it ends.
// ERROR_FILE_READ with `needed` > data.size(): `data` stops inside the
// pattern; call again with at least `needed` bytes (the count grows as more
// of the structure is seen).
// ERROR_FILE_READ with `needed` 0: the data is not a pixel pattern (a pixel
// size other than 1, 2, 4, 8, 16 or 32, rows narrower than the bounds).
//
// Reads only inside `data` and allocates nothing. Indexes beyond the colour
// table count as black; 16-bit pixels are 1-5-5-5, 32-bit pixels x-R-G-B.
//
// `pixels`: when it holds exactly width x height entries (a caller that
// learnt the size from an earlier call), the pattern's pixels are kept there
// as 0x00RRGGBB, rows top first, and `hasPixels` is set; any other span is
// left alone.
Status ParsePixelPattern(std::span<const uint8_t> data, PixelPattern& pattern, uint32_t& needed,
                         std::span<uint32_t> pixels = {});

}  // namespace pict

#endif
