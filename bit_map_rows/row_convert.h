// Decoded stored rows into the rows that the readers hand on, one converter
// for both: the host's delivered lines (the srcRect's part of a stored row;
// component planes interleaved into blue-green-red(-alpha) pixels, big-endian
// 16-bit pixels turned low byte first), or an image object's rows (1-bit
// pixels as bits, other indexes a byte each, direct pixels blue, green, red
// and an unused byte).
#ifndef BIT_MAP_ROWS_ROW_CONVERT_H
#define BIT_MAP_ROWS_ROW_CONVERT_H

#include <cstdint>

#include "bit_map_rows/record_rows.h"

namespace pict {

// Three planes (red, green, blue), each `planeStride` bytes apart, into
// `width` pixels of blue, green, red.
void InterleavePlanes24(const uint8_t* planes, int32_t planeStride, int32_t width, uint8_t* line);
// Four planes (the first, then red, green, blue), `planeStride` bytes apart,
// into pixels of blue, green, red, first.
void InterleavePlanes32(const uint8_t* planes, int32_t planeStride, int32_t width, uint8_t* line);
// Swaps the bytes of each 2-byte pixel.
void SwapPixels16(const uint8_t* row, int32_t width, uint8_t* line);
// Pixels of `pixelBytes` bytes as they lie in memory (4: alpha or pad, red,
// green, blue; 3: red, green, blue) into lines of 24 bits (blue, green, red)
// or 32 bits (blue, green, red, alpha).
void ChunkyToLine(const uint8_t* row, int32_t pixelBytes, int32_t lineBits, int32_t width, uint8_t* line);
// 2-bit indexes from pixel `first` of `row` on, each widened to a 4-bit
// index: `width` pixels, (width + 1) / 2 bytes.
void WidenTwoBitIndexes(const uint8_t* row, int32_t first, int32_t width, uint8_t* line);
// `lineBytes` bytes of bits that start `bitShift` (1 to 7) bits into `row`;
// the bits after the row's `rowBytes` bytes are zero.
void ShiftBitsLeft(const uint8_t* row, int32_t rowBytes, int32_t bitShift, int32_t lineBytes, uint8_t* line);

// The delivered line of a decoded stored row: the srcRect's part, in the
// delivered depth's byte order. Returns `row` itself or `out`, where lines
// that must be rebuilt are written (room for 4 x width + 16 bytes).
const uint8_t* MakeLine(const RowFormat& format, const RecordRows& record, const uint8_t* row, uint8_t* out);

// The pixels `left` to `left + width` of a decoded stored row as an image
// object's row, into `out`. `format` is the one the record's rows were
// described for.
void MakeImageRow(const RowFormat& format, const RecordRows& record, const uint8_t* row, int32_t left, int32_t width,
                  uint8_t* out);

}  // namespace pict

#endif
