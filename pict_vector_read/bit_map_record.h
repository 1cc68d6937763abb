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

// Reads a mask region from the file's position (its size field first), as
// QuickDraw applies it in destination coordinates: a rectangular region (size
// 10) is its bounding box, which masks nothing when it holds the whole
// `destination`. ERROR_FILE_READ when the file ends inside it or its size is
// below 10, ERROR_NO_MEMORY.
Status ReadMaskRegion(int32_t file, const PictRect& destination, ImageMask& mask);
// Adds `image` (pixels, place and mode filled in) to the reader's drawing:
// the colours of the reader's state, its invisible pen, and the mask's
// rectangles as its clip.
Status AddImageObject(VectorReader* reader, const ImageMask& mask, VectorImageObject& image);

}  // namespace pict

#endif
