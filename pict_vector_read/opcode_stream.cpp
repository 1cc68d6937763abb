#include "pict_vector_read/opcode_stream.h"

#include <cstring>
#include <limits>

#include "format/picture_format.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/opcode_data.h"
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
  if (stream->buffer.size() >= length) return kSuccess;
  stream->data = nullptr;
  RETURN_IF_FAILED(stream->buffer.Allocate(length));
  stream->data = stream->buffer.bytes();
  return kSuccess;
}

// A version-2 opcode starts at an even offset: odd data is followed by a pad.
Status SkipPad(const OpcodeStream& stream, int32_t length) {
  if (stream.version == 2 && length % 2 != 0) return SeekBy(stream.file, 1);
  return kSuccess;
}

// Holds the data of an opcode of measured length: the length fields with
// what follows them, but for a 16-bit length, which the handlers do not
// see. A version-2 record of odd length is followed by a pad byte.
Status HoldMeasured(OpcodeStream* stream, const OpcodeRange& range) {
  OpcodeExtent extent;
  RETURN_IF_FAILED(
      MeasureOpcodeData(stream->file, static_cast<uint16_t>(stream->opcode), range, stream->version, extent));
  const int32_t head = range.data == OpcodeData::kLength16 ? 0 : extent.headBytes;
  // No length the measurer gives for held data (16-bit fields, counts and
  // fixed sizes) passes what an int32 holds.
  const int32_t length = head + static_cast<int32_t>(extent.restBytes);
  if (length > 0) {
    RETURN_IF_FAILED(ReserveData(stream, length));
    uint8_t* held = stream->buffer.bytes();
    if (head > 0) std::memcpy(held, extent.head, static_cast<size_t>(head));
    RETURN_IF_FAILED(ReadExact(stream->file, held + head, length - head));
  }
  stream->length = length;
  const int32_t measured = extent.headBytes + static_cast<int32_t>(extent.restBytes);
  RETURN_IF_FAILED(SkipPad(*stream, measured));
  const int32_t opcodeBytes = stream->version == 1 ? 1 : 2;
  stream->nextAt = stream->opcodeAt + opcodeBytes + measured + (stream->version == 2 ? measured % 2 : 0);
  return kSuccess;
}

// Data that the stream passes without holding it, as the one measurer
// counts it. The length is unsigned: a skip never moves backwards, and one
// beyond what the kernel can address cannot end inside the file. Odd data
// is followed by a pad byte in version 2, as for the records held. A
// QuickTime image's place is noted for its handler.
Status PassData(OpcodeStream* stream, const OpcodeRange& range) {
  OpcodeExtent extent;
  RETURN_IF_FAILED(
      MeasureOpcodeData(stream->file, static_cast<uint16_t>(stream->opcode), range, stream->version, extent));
  const int32_t offset = FilePosition(stream->file);
  if (offset < 0) return ERROR_FILE_READ;
  const int64_t total = extent.headBytes + extent.restBytes;
  const int64_t end = offset + extent.restBytes + (stream->version == 2 ? total % 2 : 0);
  if (end > std::numeric_limits<int32_t>::max())
    return Failure(ERROR_FILE_READ, StatusReason::kDataBeyondFile)
        .OfOpcode(stream->opcode)
        .AtByte(stream->opcodeAt)
        .WithValue(extent.restBytes);
  if (range.vector == VectorRule::kQuickTime) {
    stream->quickTimeOffset = offset;
    stream->quickTimeLength = static_cast<uint32_t>(extent.restBytes);
  }
  if (end != offset) RETURN_IF_FAILED(SeekTo(stream->file, static_cast<int32_t>(end)));
  stream->nextAt = static_cast<int32_t>(end);
  return kSuccess;
}

// A pixel pattern is measured by walking its structure; the handlers get the
// structure and its pixels, not the bytes. The pixels kept count against the
// picture's budget.
Status ReadPixelPattern(OpcodeStream* stream) {
  PixelPattern& pattern = stream->pixelPattern;
  RETURN_IF_FAILED(
      ReadPixelPatternFromFile(stream->file, pattern, &stream->pixelPatternPixels, stream->pixelPatternBudget));
  if (pattern.hasPixels) stream->pixelPatternBudget -= int64_t{pattern.width} * pattern.height;
  return SkipPad(*stream, static_cast<int32_t>(pattern.size));
}

// The current opcode's data, held, passed or decoded as its rule says.
Status ReadOpcodeData(OpcodeStream* stream, const OpcodeRange& range) {
  if (range.vector == VectorRule::kPass || range.vector == VectorRule::kQuickTime) return PassData(stream, range);
  switch (range.data) {
    case OpcodeData::kPixelPattern:
      return ReadPixelPattern(stream);
    case OpcodeData::kBitMap:
      return ReadBitMapRecord(stream);
    case OpcodeData::kLength32:
    case OpcodeData::kTwiceHighByte:  // data that this stream does not hold
      return Failure(ERROR_INVALID_REQUEST, StatusReason::kOpcodeRefused)
          .OfOpcode(stream->opcode)
          .AtByte(stream->opcodeAt);
    default:
      return HoldMeasured(stream, range);
  }
}

}  // namespace

Status OpenOpcodeStream(OpcodeStream* stream, int32_t file) {
  *stream = OpcodeStream{};
  stream->file = file;
  return ReserveData(stream, kInitialStreamCapacity);
}

void ReleaseOpcodeStream(OpcodeStream* stream) { *stream = OpcodeStream{}; }

Status ReadOpcodeStreamHeader(OpcodeStream* stream) {
  // The 512-byte preamble is always assumed. The frame maps the drawing: an
  // extended header gives the rectangle that the drawing's coordinates fill
  // (at the picture's resolution), its size at 72 dpi.
  PictureHeader header;
  RETURN_IF_FAILED(ReadPictureStart(stream->file, header));
  stream->frame = header.SignedFrame();
  stream->version = header.version;
  stream->nextAt = kPreambleSize + header.firstOpcode;
  return kSuccess;
}

Status NextOpcode(OpcodeStream* stream) {
  // Nothing of this call is current until its opcode is read: a short read
  // must not leave the previous opcode looking like the one just met.
  const int32_t previous = stream->opcode;
  const int32_t previousAt = stream->opcodeAt;
  stream->opcode = 0;
  stream->length = 0;
  stream->quickTimeOffset = 0;
  stream->quickTimeLength = 0;
  const int32_t at = stream->nextAt >= 0 ? stream->nextAt : FilePosition(stream->file);
  stream->opcodeAt = at;
  stream->nextAt = -1;  // until the data's measure says
  uint8_t bytes[2];
  const int32_t opcodeBytes = stream->version == 1 ? 1 : 2;
  const Status read = ReadExact(stream->file, bytes, opcodeBytes);
  if (!read.ok()) return EndsBeforeOpcode(read, stream->file, previous, previousAt, at);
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
  if (range.vector == VectorRule::kRefuse) {
    const StatusReason why = stream->opcode == kOpHeader ? StatusReason::kSecondHeader : StatusReason::kOpcodeRefused;
    return Failure(ERROR_INVALID_REQUEST, why).OfOpcode(stream->opcode).AtByte(at);
  }
  return InOpcode(ReadOpcodeData(stream, range), stream->opcode, at);
}

}  // namespace pict
