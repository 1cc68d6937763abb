// Reading a bit-map record of a drawing into the stream's StreamBitMap.
#ifndef PICT_VECTOR_READ_BIT_MAP_RECORD_H
#define PICT_VECTOR_READ_BIT_MAP_RECORD_H

#include "format/status.h"
#include "pict_vector_read/vector_reader.h"

namespace pict {

// Reads the record of the stream's current opcode (0x90, 0x91, 0x98 to 0x9B)
// from the file's position to its end, pad included, and decodes its rows
// into `stream->bitMap`, with the mask region of the Rgn forms as
// rectangles. ERROR_FILE_READ when the file ends inside the record or a
// region's size is below 10, ERROR_INVALID_REQUEST for a record that no
// bit map can have (a depth other than 1, 2, 4, 8, 16, 32, empty or too
// large bounds, plain rows shorter than their pixels), ERROR_NO_MEMORY.
Status ReadBitMapRecord(OpcodeStream* stream);

}  // namespace pict

#endif
