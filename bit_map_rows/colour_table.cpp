#include "bit_map_rows/colour_table.h"

#include <algorithm>
#include <cstring>

#include "format/big_endian.h"
#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

constexpr int32_t kTableHeadSize = 8;  // ctSeed, ctFlags, ctSize
constexpr int32_t kEntrySize = 8;      // value, red, green, blue
constexpr int32_t kEntriesPerRead = 256;
constexpr uint16_t kDeviceTableFlag = 0x8000;
constexpr uint16_t kNoEntries = 0xFFFF;

}  // namespace

Status ReadColourTable(int32_t file, Palette* palette) {
  uint8_t head[kTableHeadSize];
  RETURN_IF_FAILED(ReadExact(file, head, kTableHeadSize));
  const bool device = (LoadU16Unchecked(head + 4) & kDeviceTableFlag) != 0;
  const uint16_t size = LoadU16Unchecked(head + 6);
  if (palette) {
    palette->count = 0;
    std::memset(palette->red, 0, sizeof palette->red);
    std::memset(palette->green, 0, sizeof palette->green);
    std::memset(palette->blue, 0, sizeof palette->blue);
  }
  if (size == kNoEntries) return kSuccess;
  // Read a chunk at a time, and to the end even past the entries kept, so
  // that a table cut by the end of the file is a short read wherever it ends.
  const int32_t entries = int32_t{size} + 1;
  uint8_t chunk[kEntriesPerRead * kEntrySize];
  for (int32_t first = 0; first < entries; first += kEntriesPerRead) {
    const int32_t count = std::min(entries - first, kEntriesPerRead);
    RETURN_IF_FAILED(ReadExact(file, chunk, count * kEntrySize));
    if (!palette) continue;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* entry = chunk + i * kEntrySize;
      const int32_t value = device ? first + i : LoadU16Unchecked(entry);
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
