// How a colour table's entries are placed, for every reader of one (bit
// maps, pixel patterns): a table of ctSeed (4), ctFlags (2), ctSize (2) and
// ctSize + 1 entries of value, red, green and blue (16 bits each). As
// QuickDraw takes them, a device's table (ctFlags bit 15 set) holds its
// entries in pixel-value order and its value fields mean nothing; any other
// table gives each entry's pixel value in its value field. ctSize 0xFFFF (-1)
// is a table of no entries.
#ifndef PICT_FORMAT_COLOUR_TABLE_H
#define PICT_FORMAT_COLOUR_TABLE_H

#include <cstdint>

#include "format/big_endian.h"

namespace pict {

inline constexpr int32_t kColourTableHeadBytes = 8;  // ctSeed, ctFlags, ctSize
inline constexpr int32_t kColourEntryBytes = 8;      // value, red, green, blue
inline constexpr uint16_t kDeviceTableFlag = 0x8000;
inline constexpr uint16_t kNoColourEntries = 0xFFFF;

struct ColourTableHead {
  bool device = false;
  int32_t entries = 0;  // entries that follow the head
};

// The head at `head` (8 bytes).
inline ColourTableHead ReadColourTableHead(const uint8_t* head) {
  const uint16_t size = LoadU16Unchecked(head + 6);
  return {(LoadU16Unchecked(head + 4) & kDeviceTableFlag) != 0, size == kNoColourEntries ? 0 : int32_t{size} + 1};
}

// The pixel value that the entry at `entry`, the `position`th of its table,
// stands for.
inline int32_t ColourEntryValue(const ColourTableHead& table, int32_t position, const uint8_t* entry) {
  return table.device ? position : LoadU16Unchecked(entry);
}

}  // namespace pict

#endif
