// The colour table of a pixel map, read once for both readers.
#ifndef BIT_MAP_ROWS_COLOUR_TABLE_H
#define BIT_MAP_ROWS_COLOUR_TABLE_H

#include <cstdint>

#include "format/limits.h"
#include "format/status.h"

namespace pict {

// The colours that pixel values 0 to count - 1 stand for (the high byte of
// each 16-bit component); values that the table leaves out are black.
struct Palette {
  int32_t count = 0;
  uint8_t red[kMaxPaletteEntries];
  uint8_t green[kMaxPaletteEntries];
  uint8_t blue[kMaxPaletteEntries];
};

// Reads a colour table from the file's position, its entries placed as
// format/colour_table.h says; an entry for a value above 255 stands for no
// pixel of a bit map.
// `count` is the highest pixel value given, plus 1. With `palette` null the
// table is read past. ERROR_FILE_READ when the file ends inside the table.
Status ReadColourTable(int32_t file, Palette* palette);

}  // namespace pict

#endif
