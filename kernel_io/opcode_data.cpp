/*
 * Measures an opcode's data by reading its length fields into the extent and counting what
 * follows, with the file left in front of those remaining bytes. The other two functions give
 * failures a place: one inside the current record, one where the next opcode was expected.
 */
#include "kernel_io/opcode_data.h"

#include "format/big_endian.h"
#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

Status ReadHead(int32_t file, int32_t n, OpcodeExtent& extent) {
  RETURN_IF_FAILED(ReadExact(file, extent.head, n));
  extent.headBytes = n;
  return kSuccess;
}

}  // namespace

Status MeasureOpcodeData(int32_t file, uint16_t opcode, const OpcodeRange& range, int32_t version,
                         OpcodeExtent& extent) {
  extent = OpcodeExtent{};
  switch (range.data) {
    case OpcodeData::kNone:
      return kSuccess;
    case OpcodeData::kFixed:
      extent.restBytes = FixedDataSize(range, version);
      return kSuccess;
    case OpcodeData::kTwiceHighByte:
      extent.restBytes = TwiceHighByteDataSize(opcode);
      return kSuccess;
    case OpcodeData::kSelfSized: {
      RETURN_IF_FAILED(ReadHead(file, 2, extent));
      const uint16_t size = LoadU16Unchecked(extent.head);
      // The size includes its own two bytes: 10 leaves 8 to come, while 0, 1 or 2 leave none
      // instead of a negative count.
      extent.restBytes = size > 2 ? size - 2 : 0;
      return kSuccess;
    }
    case OpcodeData::kLength16:
      RETURN_IF_FAILED(ReadHead(file, 2, extent));
      extent.restBytes = LoadU16Unchecked(extent.head);
      return kSuccess;
    case OpcodeData::kLongComment:
      RETURN_IF_FAILED(ReadHead(file, 4, extent));
      // The first two bytes are the comment's kind, so the length starts at the third.
      extent.restBytes = LoadU16Unchecked(extent.head + 2);
      return kSuccess;
    case OpcodeData::kLength32:
      RETURN_IF_FAILED(ReadHead(file, 4, extent));
      extent.restBytes = LoadU32Unchecked(extent.head);
      return kSuccess;
    case OpcodeData::kCountLast:
      RETURN_IF_FAILED(ReadHead(file, range.size, extent));
      // The count is the last byte of the fixed part: with range.size 5, head[4] holds it.
      extent.restBytes = extent.head[range.size - 1];
      return kSuccess;
    case OpcodeData::kPixelPattern:
    case OpcodeData::kBitMap:
      break;
  }
  return ERROR_INVALID_REQUEST;
}

Status PlacedInOpcode(const Status& status, int32_t opcode, int32_t at) {
  // A byte position already set lies nearer the fault, so it is kept.
  if (!status.codeOnly()) return status.byte < 0 ? status.OfOpcode(opcode).AtByte(at) : status;
  if (status.code != ERROR_FILE_READ) return status;
  return Explained(status, Failure(ERROR_FILE_READ, StatusReason::kEndsInsideOpcode).OfOpcode(opcode).AtByte(at));
}

Status EndsBeforeOpcode(const Status& status, int32_t file, int32_t previous, int32_t previousAt, int32_t at) {
  if (status.code != ERROR_FILE_READ) return status;
  const int32_t size = FileSize(file);
  // A seek past the end shows up only at the next read. In a 100-byte file, an opcode due at 120
  // means the previous one was cut short; one due at 100 means its data was complete.
  if (previousAt >= 0 && size >= 0 && at > size) return InOpcode(status, previous, previousAt);
  return Explained(status, Failure(ERROR_FILE_READ, StatusReason::kEndsWithoutEndOpcode).AtByte(at));
}

}  // namespace pict
