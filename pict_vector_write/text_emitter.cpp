// Text objects: colour and pen size, the text size, then the text at its
// position as a LongText record, continued in DHText records when it is
// longer than one record's count byte holds.
#include <algorithm>
#include <cstring>

#include "format/opcode_table.h"
#include "pict_vector_write/vector_writer.h"

namespace pict {
namespace {

constexpr uint16_t kOpTxSize = 0x000D;
constexpr uint16_t kOpLongText = 0x0028;
constexpr uint16_t kOpDHText = 0x0029;
static_assert(FixedRecordSize(kOpTxSize));
constexpr int32_t kTextUsesBrushColour = 0x20;

// A text record of `head` bytes before its characters, padded to an even
// length so that the next opcode starts at an even offset.
template <typename PutHead>
Status WriteTextRecord(VectorWriter& writer, int32_t head, const char* bytes, int32_t count, PutHead&& putHead) {
  const int32_t length = head + count;
  const int32_t padded = length + (length & 1);
  return AppendRecord(writer, padded, [&](BigEndianWriter& out) {
    return putHead(out) && out.PutU8(static_cast<uint8_t>(count)) && out.PutBytes(bytes, count) &&
           out.PutZeros(padded - length);
  });
}

}  // namespace

Status WriteTextSize(VectorWriter& writer, int32_t size) {
  return AppendRecord(writer, FixedRecordSize(kOpTxSize), [&](BigEndianWriter& out) {
    return out.PutU16(kOpTxSize) && out.PutU16(static_cast<uint16_t>(size));
  });
}

Status WriteText(VectorWriter& writer, const VectorTextObject& text) {
  int32_t size = TruncateTo16(text.height);
  if (size < 0) size = TruncateTo16(-text.height);
  if (text.flags & kTextUsesBrushColour) RETURN_IF_FAILED(WriteBrushColor(writer, text.brush));
  RETURN_IF_FAILED(WritePen(writer, text.pen));
  RETURN_IF_FAILED(WriteTextSize(writer, size));

  const char* bytes = text.text ? text.text : "";
  const size_t length = std::strlen(bytes);
  const PicturePoint position = MapPoint(writer, text.position);
  int32_t count = static_cast<int32_t>(std::min<size_t>(length, kMaxTextRecordBytes));
  RETURN_IF_FAILED(WriteTextRecord(writer, 7, bytes, count, [&](BigEndianWriter& out) {
    return out.PutU16(kOpLongText) && out.PutU16(static_cast<uint16_t>(position.v)) &&
           out.PutU16(static_cast<uint16_t>(position.h));
  }));
  // The rest goes on in DHText records with dh 0: a DHText is placed at the
  // pen location that the previous text left, so the pieces join up.
  for (size_t done = static_cast<size_t>(count); done < length; done += static_cast<size_t>(count)) {
    count = static_cast<int32_t>(std::min<size_t>(length - done, kMaxTextRecordBytes));
    RETURN_IF_FAILED(WriteTextRecord(writer, 4, bytes + done, count,
                                     [](BigEndianWriter& out) { return out.PutU16(kOpDHText) && out.PutU8(0); }));
  }
  return kSuccess;
}

}  // namespace pict
