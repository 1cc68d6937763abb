#include "bit_map_rows/colour_table.h"

#include <algorithm>
#include <cstring>

#include "format/big_endian.h"
#include "format/colour_table.h"
#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

constexpr int32_t kEntriesPerRead = 256;

}  // namespace

Status ReadColourTable(int32_t file, Palette* palette) {
  uint8_t head[kColourTableHeadBytes];
  RETURN_IF_FAILED(ReadExact(file, head, kColourTableHeadBytes));
  const ColourTableHead table = ReadColourTableHead(head);
  if (palette) {
    palette->count = 0;
    std::memset(palette->red, 0, sizeof palette->red);
    std::memset(palette->green, 0, sizeof palette->green);
    std::memset(palette->blue, 0, sizeof palette->blue);
  }
  // Read a chunk at a time, and to the end even past the entries kept, so
  // that a table cut by the end of the file is a short read wherever it ends.
  const int32_t entries = table.entries;
  uint8_t chunk[kEntriesPerRead * kColourEntryBytes];
  for (int32_t first = 0; first < entries; first += kEntriesPerRead) {
    const int32_t count = std::min(entries - first, kEntriesPerRead);
    RETURN_IF_FAILED(ReadExact(file, chunk, count * kColourEntryBytes));
    if (!palette) continue;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* entry = chunk + i * kColourEntryBytes;
      const int32_t value = ColourEntryValue(table, first + i, entry);
      if (value >= kMaxPaletteEntries) continue;
      palette->red[value] = entry[2];
      palette->green[value] = entry[4];
      palette->blue[value] = entry[6];
      palette->count = std::max(palette->count, value + 1);
    }
  }
  return kSuccess;
}

}  // namespace pict
