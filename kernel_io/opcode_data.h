// The one measurer of an opcode's data, for both readers: the fields that
// say how long the data is (a record's own size, a length, a text's count)
// are read from the file, and what follows them is counted. The raster scan
// then seeks over the rest; the vector stream reads it for its handlers.
#ifndef PICT_KERNEL_IO_OPCODE_DATA_H
#define PICT_KERNEL_IO_OPCODE_DATA_H

#include <cstdint>

#include "format/opcode_table.h"
#include "format/status.h"

namespace pict {

struct OpcodeExtent {
  // The length fields read from the file (a record's size, a 16-bit length,
  // a comment's kind and length, a text's point and count, a 32-bit length).
  uint8_t head[8] = {};
  int32_t headBytes = 0;
  // Bytes of data behind them.
  int64_t restBytes = 0;
};

// Reads the length fields of `opcode`'s data from where the file stands
// (behind the opcode) and measures the rest. A record whose size is below
// the two bytes of its own size field holds nothing more, as QuickDraw
// reads it. ERROR_FILE_READ for a short read, ERROR_INVALID_REQUEST for data
// measured by its structure (bit maps, pixel patterns), which is not this
// measurer's.
Status MeasureOpcodeData(int32_t file, uint16_t opcode, const OpcodeRange& range, int32_t version,
                         OpcodeExtent& extent);

// A failure met inside the record of `opcode` at `at`, for either reader: a
// short read (ERROR_FILE_READ) without words of its own becomes the end of
// the file inside that opcode; a failure with words that do not say where
// it lies is given the record's place; anything else passes unchanged.
Status PlacedInOpcode(const Status& status, int32_t opcode, int32_t at);
inline Status InOpcode(const Status& status, int32_t opcode, int32_t at) {
  return status.ok() ? status : PlacedInOpcode(status, opcode, at);
}
// A short read where the opcode at `at` should stand: the picture ends
// without OpEndPic, or, when `at` lies past the end of the file, inside the
// data of the opcode before (`previous` at `previousAt`, -1 for none), which
// was passed by seeking.
Status EndsBeforeOpcode(const Status& status, int32_t file, int32_t previous, int32_t previousAt, int32_t at);

}  // namespace pict

#endif
