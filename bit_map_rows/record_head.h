// The head of a bit-map record, read once for both readers: rowBytes and
// bounds, then a pixel map's depth fields, or a bit map's srcRect, dstRect
// and transfer mode. QuickDraw tells a pixel map from a bit map by the high
// bit of rowBytes (direct records are always pixel maps; a version-1 picture
// has none); the two top bits of rowBytes are flags, not part of it.
#ifndef BIT_MAP_ROWS_RECORD_HEAD_H
#define BIT_MAP_ROWS_RECORD_HEAD_H

#include <cstdint>

#include "bit_map_rows/record_rows.h"
#include "format/status.h"

namespace pict {

// Reads the head of the record whose opcode (`opcode`) the file stands
// behind, into `fields`, with coordinates read as `coordinates` says. A
// pixel map leaves the file on its planeBytes field, a bit map behind its
// mode (on the region of the Rgn forms, or the first row). `bytesRead`
// counts what the head took from the file. `pixMap` says which it was.
Status ReadRecordHead(int32_t file, uint16_t opcode, int32_t version, Coordinates coordinates, RecordFields& fields,
                      bool& pixMap, int32_t& bytesRead);

}  // namespace pict

#endif
