// Row conversions on the hot paths of `pict convert`.
#ifndef PICT_HOST_PIXEL_ROWS_H
#define PICT_HOST_PIXEL_ROWS_H

#include <cstdint>
#include <vector>

#include "abi/pict_filter.h"

namespace pict_cli {

// Swaps the first and third byte of each of `width` 3-byte pixels: red,
// green, blue rows become blue, green, red and back. `in` and `out` must not
// overlap.
void SwapRedBlue(const uint8_t* in, int32_t width, uint8_t* out);

// Palette rows of 1, 2, 4 or 8 bits (most significant bits first) expanded
// to red, green, blue: for each value of a byte, the pixels that it holds,
// so that a row takes one copy per byte instead of a lookup per pixel.
struct PaletteExpansion {
  int bitsPerPixel = 8;
  std::vector<uint8_t> perByte;  // 256 entries of 8 / bitsPerPixel pixels, padded to 4, 8, 16 or 32 bytes
};

// `paletteRgb` holds 2^bitsPerPixel red, green, blue entries.
PaletteExpansion MakePaletteExpansion(const std::vector<uint8_t>& paletteRgb, int bitsPerPixel);
// `line` holds `width` indices; `out` gets 3 * width bytes.
void ExpandPaletteRow(const PaletteExpansion& expansion, const uint8_t* line, int32_t width, uint8_t* out);

// A line of 16, 24 or 32 bits as the filter delivers it (16: x-r-g-b
// 1-5-5-5, low byte first; 24: blue first when `blueFirst`; 32: blue,
// green, red, then the fourth channel) as `channels` (3 or 4) bytes a pixel,
// red first. With 4, the fourth byte is the picture's when `keepFourth`,
// else opaque.
void DirectLineToRgb(const uint8_t* line, int32_t width, int32_t bitsPerPixel, bool blueFirst, int channels,
                     bool keepFourth, uint8_t* out);

// True when any of the `width` 4-byte pixels of a 32-bit line has a fourth
// byte that is not zero: the picture uses its fourth channel.
bool FourthChannelUsed(const uint8_t* line, int32_t width);

// The palette that a load set in the host's bitmap (blue, green, red, 0
// entries), as red-green-blue triples, filled up to 2^depth entries with
// black so that every index has a colour.
std::vector<uint8_t> PaletteOf(const BitmapHandle& bitmap, int32_t bitsPerPixel);

// The entry of such a palette nearest black (index 0 need not be black):
// what the rows a picture did not give are filled with.
int DarkestPaletteEntry(const std::vector<uint8_t>& paletteRgb, int32_t bitsPerPixel);

}  // namespace pict_cli

#endif
