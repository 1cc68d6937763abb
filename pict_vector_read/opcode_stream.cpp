#include "pict_vector_read/opcode_stream.h"

#include <cstring>
#include <limits>

#include "format/picture_format.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/picture_start.h"
#include "kernel_io/pixel_pattern_file.h"
#include "pict_vector_read/bit_map_record.h"

namespace pict {
namespace {

// The stream passes only data that it measures without holding it.
constexpr bool PassedDataIsMeasured() {
  for (const OpcodeRange& range : kOpcodeTable) {
    const bool measured = range.data == OpcodeData::kNone || range.data == OpcodeData::kTwiceHighByte ||
                          range.data == OpcodeData::kLength32;
    if ((range.vector == VectorRule::kPass || range.vector == VectorRule::kQuickTime) && !measured) return false;
  }
  return true;
}
static_assert(PassedDataIsMeasured());

// The buffer grows to exactly `length` bytes; its old contents are dropped.
Status ReserveData(OpcodeStream* stream, int32_t length) {
  if (stream->capacity >= length) return kSuccess;
  if (stream->capacity > 0) KernelFree(stream->data);
  stream->data = nullptr;
  stream->capacity = 0;
  KernelBlock block;
  RETURN_IF_FAILED(block.Allocate(length));
  stream->data = static_cast<uint8_t*>(block.Release());
  stream->capacity = length;
  return kSuccess;
}

// A version-2 opcode starts at an even offset: odd data is followed by a pad.
Status SkipPad(const OpcodeStream& stream, int32_t length) {
  if (stream.version == 2 && length % 2 != 0) return SeekBy(stream.file, 1);
  return kSuccess;
}

// Holds a record of `length` bytes whose first `headerBytes` were already
// read into `header`; the rest comes from the file.
Status ReadRecord(OpcodeStream* stream, const uint8_t* header, int32_t headerBytes, int32_t length) {
  RETURN_IF_FAILED(ReserveData(stream, length));
  if (headerBytes > 0) std::memcpy(stream->data, header, headerBytes);
  RETURN_IF_FAILED(ReadExact(stream->file, stream->data + headerBytes, length - headerBytes));
  stream->length = length;
  return SkipPad(*stream, length);
}

// Reads the 16-bit number that starts a record, kept in `header`.
Status ReadU16Field(const OpcodeStream& stream, uint8_t (&header)[2], uint16_t& value) {
  RETURN_IF_FAILED(ReadExact(stream.file, header, 2));
  BigEndianReader reader(header, 2);
  if (!reader.ReadU16(value)) return ERROR_FILE_READ;
  return kSuccess;
}

Status ReadSelfSized(OpcodeStream* stream) {
  uint8_t header[2];
  uint16_t size = 0;
  RETURN_IF_FAILED(ReadU16Field(*stream, header, size));
  // The size counts its own two bytes; less cannot be a record.
  if (size < 2) return ERROR_FILE_READ;
  return ReadRecord(stream, header, 2, size);
}

Status ReadLengthPrefixed(OpcodeStream* stream) {
  uint8_t header[2];
  uint16_t length = 0;
  RETURN_IF_FAILED(ReadU16Field(*stream, header, length));
  if (length == 0) return kSuccess;
  return ReadRecord(stream, nullptr, 0, length);
}

Status ReadText(OpcodeStream* stream, int32_t headerBytes) {
  uint8_t header[8];
  RETURN_IF_FAILED(ReadExact(stream->file, header, headerBytes));
  const int32_t count = header[headerBytes - 1];
  return ReadRecord(stream, header, headerBytes, headerBytes + count);
}

Status ReadLongComment(OpcodeStream* stream) {
  uint8_t header[4];
  RETURN_IF_FAILED(ReadExact(stream->file, header, 4));
  BigEndianReader reader(header, 4);
  uint16_t kind = 0, size = 0;
  if (!reader.ReadU16(kind) || !reader.ReadU16(size)) return ERROR_FILE_READ;
  return ReadRecord(stream, header, 4, 4 + static_cast<int32_t>(size));
}

// The length is unsigned: a skip never moves backwards, and one beyond what
// the kernel can address cannot end inside the file. Odd data is followed by
// a pad byte in version 2, as for the records held. `offset` and `length`
// receive where the data lies.
Status SkipLong(const OpcodeStream& stream, int32_t& offset, uint32_t& length) {
  uint8_t header[4];
  RETURN_IF_FAILED(ReadExact(stream.file, header, 4));
  BigEndianReader reader(header, 4);
  if (!reader.ReadU32(length)) return ERROR_FILE_READ;
  offset = FilePosition(stream.file);
  if (offset < 0) return ERROR_FILE_READ;
  const uint32_t padded = length + (stream.version == 2 ? length % 2 : 0);
  if (padded < length || padded > static_cast<uint32_t>(std::numeric_limits<int32_t>::max() - offset))
    return ERROR_FILE_READ;
  return SeekTo(stream.file, offset + static_cast<int32_t>(padded));
}

// Data that the stream passes without holding it.
Status PassData(OpcodeStream* stream, const OpcodeRange& range) {
  int32_t offset = 0;
  uint32_t length = 0;
  switch (range.data) {
    case OpcodeData::kTwiceHighByte:  // always even: no pad
      return SeekBy(stream->file, TwiceHighByteDataSize(static_cast<uint16_t>(stream->opcode)));
    case OpcodeData::kLength32:
      RETURN_IF_FAILED(SkipLong(*stream, offset, length));
      if (range.vector == VectorRule::kQuickTime) {
        stream->quickTimeOffset = offset;
        stream->quickTimeLength = length;
      }
      return kSuccess;
    default:  // kNone
      return kSuccess;
  }
}

// A pixel pattern is measured by walking its structure; the handlers get the
// structure, not the bytes.
Status ReadPixelPattern(OpcodeStream* stream) {
  RETURN_IF_FAILED(ReadPixelPatternFromFile(stream->file, stream->pixelPattern));
  return SkipPad(*stream, static_cast<int32_t>(stream->pixelPattern.size));
}

}  // namespace

Status OpenOpcodeStream(OpcodeStream* stream, int32_t file) {
  *stream = OpcodeStream{};
  stream->file = file;
  KernelBlock block;
  RETURN_IF_FAILED(block.Allocate(kInitialStreamCapacity));
  stream->data = static_cast<uint8_t*>(block.Release());
  stream->capacity = kInitialStreamCapacity;
  return kSuccess;
}

void ReleaseOpcodeStream(OpcodeStream* stream) {
  if (stream->data && stream->capacity > 0) KernelFree(stream->data);
  *stream = OpcodeStream{};
}

Status ReadOpcodeStreamHeader(OpcodeStream* stream) {
  // The 512-byte preamble is always assumed. The frame maps the drawing: an
  // extended header gives the rectangle that the drawing's coordinates fill
  // (at the picture's resolution), its size at 72 dpi.
  PictureHeader header;
  RETURN_IF_FAILED(ReadPictureStart(stream->file, header));
  stream->frame = header.SignedFrame();
  stream->version = header.version;
  return kSuccess;
}

Status NextOpcode(OpcodeStream* stream) {
  // Nothing of this call is current until its opcode is read: a short read
  // must not leave the previous opcode looking like the one just met.
  stream->opcode = 0;
  stream->length = 0;
  stream->quickTimeOffset = 0;
  stream->quickTimeLength = 0;
  uint8_t bytes[2];
  const int32_t opcodeBytes = stream->version == 1 ? 1 : 2;
  RETURN_IF_FAILED(ReadExact(stream->file, bytes, opcodeBytes));
  BigEndianReader reader(bytes, opcodeBytes);
  if (opcodeBytes == 1) {
    uint8_t opcode = 0;
    if (!reader.ReadU8(opcode)) return ERROR_FILE_READ;
    stream->opcode = opcode;
  } else {
    uint16_t opcode = 0;
    if (!reader.ReadU16(opcode)) return ERROR_FILE_READ;
    stream->opcode = opcode;
  }
  // The data's layout and the stream's rule come from the one opcode table
  // (format/opcode_table.h).
  const OpcodeRange& range = FindOpcodeRange(static_cast<uint16_t>(stream->opcode));
  if (range.vector == VectorRule::kRefuse) return ERROR_INVALID_REQUEST;
  if (range.vector == VectorRule::kPass || range.vector == VectorRule::kQuickTime) return PassData(stream, range);
  switch (range.data) {
    case OpcodeData::kNone:
      return kSuccess;
    case OpcodeData::kFixed:
      return ReadRecord(stream, nullptr, 0, FixedDataSize(range, stream->version));
    case OpcodeData::kSelfSized:
      return ReadSelfSized(stream);
    case OpcodeData::kLength16:
      return ReadLengthPrefixed(stream);
    case OpcodeData::kCountLast:
      return ReadText(stream, range.size);
    case OpcodeData::kLongComment:
      return ReadLongComment(stream);
    case OpcodeData::kPixelPattern:
      return ReadPixelPattern(stream);
    case OpcodeData::kBitMap:
      return ReadBitMapRecord(stream);
    default:  // data that this stream cannot hold
      return ERROR_INVALID_REQUEST;
  }
}

}  // namespace pict
