// Decoded rows of direct pictures into the byte order of delivered lines:
// component planes interleaved into blue-green-red(-alpha) pixels, and
// big-endian 16-bit pixels turned low byte first.
#ifndef PICT_READ_LINE_CONVERT_H
#define PICT_READ_LINE_CONVERT_H

#include <cstdint>

namespace pict {

// Three planes of `width` bytes (red, green, blue) into pixels of blue,
// green, red.
void InterleavePlanes24(const uint8_t* planes, int32_t width, uint8_t* line);
// Four planes (the first, then red, green, blue) into pixels of blue, green,
// red, first.
void InterleavePlanes32(const uint8_t* planes, int32_t width, uint8_t* line);
// Swaps the bytes of each 2-byte pixel.
void SwapPixels16(const uint8_t* row, int32_t width, uint8_t* line);

}  // namespace pict

#endif
