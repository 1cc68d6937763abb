// The opcode stream of a vector read: positioned behind the picture header,
// it hands out one drawing opcode at a time with the opcode's data in a
// buffer that grows to exactly the largest record met.
#ifndef PICT_VECTOR_READ_OPCODE_STREAM_H
#define PICT_VECTOR_READ_OPCODE_STREAM_H

#include <cstdint>

#include "format/big_endian.h"
#include "format/opcode_table.h"
#include "format/opcodes.h"
#include "format/status.h"
#include "pict_vector_read/vector_reader.h"

namespace pict {

// What the stream holds for each opcode follows the one opcode table
// (format/opcode_table.h): opcodes of kFixed data hold their bytes;
// kSelfSized the whole record, size field included; kLength16 the bytes after
// the length; kCountLast the header bytes, the count and the characters;
// kLongComment the kind, size and data. kPixelPattern data is walked by its
// structure, which the stream keeps in `pixelPattern` (nothing in the
// buffer) with its pixels in `pixelPatternPixels` while the picture's
// pattern budget lasts; kBitMap records are decoded into `bitMap`. kLength32
// and kTwiceHighByte data is passed over, a QuickTime image's with its place
// noted in `quickTimeOffset` and `quickTimeLength`.
inline constexpr int32_t kInitialStreamCapacity = 1024;

// Clears the stream, takes the handle and allocates the 1024-byte buffer.
Status OpenOpcodeStream(OpcodeStream* stream, int32_t file);
// Frees the buffer and closes the stream (file -1). The handle is the
// caller's and stays open.
void ReleaseOpcodeStream(OpcodeStream* stream);
// Checks the header and positions the file on the first drawing opcode.
Status ReadOpcodeStreamHeader(OpcodeStream* stream);
// Reads the next opcode and its data.
Status NextOpcode(OpcodeStream* stream);

// The current opcode's data, for the handlers; never reaches past it.
inline BigEndianReader OpcodeDataReader(const OpcodeStream& stream) {
  return BigEndianReader(stream.data, stream.length > 0 ? static_cast<size_t>(stream.length) : 0);
}

}  // namespace pict

#endif
