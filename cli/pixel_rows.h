// Row conversions on the hot paths of `pict convert`.
#ifndef PICT_CLI_PIXEL_ROWS_H
#define PICT_CLI_PIXEL_ROWS_H

#include <cstdint>

namespace pict_cli {

// Swaps the first and third byte of each of `width` 3-byte pixels: red,
// green, blue rows become blue, green, red and back. `in` and `out` must not
// overlap.
void SwapRedBlue(const uint8_t* in, int32_t width, uint8_t* out);

}  // namespace pict_cli

#endif
