// The four text opcodes as text objects: LongText at a point, DHText, DVText
// and DHDVText at an offset from the previous text. The height comes from the
// text size and the colour from the outline pen; fonts are not interpreted.
#include <cstring>

#include "kernel_io/kernel_io.h"
#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

constexpr int32_t kTextFlags = 4;
constexpr int32_t kFontRecordSize = 64;
constexpr uint8_t kFontCharSet = 1;
constexpr const char kFontFace[] = "Arial";

constexpr int32_t kDHTextOpcode = 0x29;
constexpr int32_t kDVTextOpcode = 0x2A;

// The characters of a record, as a NUL-terminated copy of the filter's own;
// the caller has checked that the data holds them.
Status CopyText(BigEndianReader& data, uint8_t count, KernelBlock& copy) {
  RETURN_IF_FAILED(copy.Allocate(count + 1));
  if (!data.ReadBytes(copy.bytes(), count)) return ERROR_FILE_READ;
  copy.bytes()[count] = 0;
  return kSuccess;
}

void FillFontRecord(VectorFontRecord& font) {
  font.size = kFontRecordSize;
  font.font.lfCharSet = kFontCharSet;
  std::memcpy(font.font.lfFaceName, kFontFace, sizeof kFontFace);
}

// Fills the object prepared by the caller, adds it and moves the text
// position there whatever the result.
Status AddText(VectorReader* reader, VectorTextObject& text, const VectorPoint& position, char* characters) {
  (void)reader->binding.initObject(&text);
  text.header.size = sizeof text;
  text.header.type = VECTOR_TEXT;
  text.position = position;
  text.text = characters;
  text.flags = kTextFlags;
  text.height = reader->textSize;
  text.pen = reader->outlinePen;
  const Status result = AddToDrawing(reader, VECTOR_TEXT, &text);
  reader->textPosition.x = position.x;
  reader->textPosition.y = position.y;
  return result;
}

}  // namespace

Status HandleLongText(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  int16_t v = 0, h = 0;
  uint8_t count = 0;
  if (!data.ReadS16(v) || !data.ReadS16(h) || !data.ReadU8(count) || count > data.remaining()) return kSuccess;
  KernelBlock characters;
  RETURN_IF_FAILED(CopyText(data, count, characters));

  VectorTextObject text;
  std::memset(&text, 0, sizeof text);
  FillFontRecord(text.font);
  return AddText(reader, text, DrawingPoint(v, h), reinterpret_cast<char*>(characters.bytes()));
}

Status HandleOffsetText(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  const int32_t opcode = reader->stream.opcode;
  uint8_t dh = 0, dv = 0, count = 0;
  if (opcode != kDVTextOpcode && !data.ReadU8(dh)) return kSuccess;
  if (opcode != kDHTextOpcode && !data.ReadU8(dv)) return kSuccess;
  if (!data.ReadU8(count) || count > data.remaining()) return kSuccess;
  // No offset: nothing is drawn and the text position stays.
  if (dh == 0 && dv == 0) return kSuccess;
  KernelBlock characters;
  RETURN_IF_FAILED(CopyText(data, count, characters));

  VectorPoint position{};
  position.x = reader->textPosition.x + dh;
  position.y = reader->textPosition.y - dv;
  position.z = 0.0;
  VectorTextObject text;
  std::memset(&text, 0, sizeof text);  // the font record stays empty
  return AddText(reader, text, position, reinterpret_cast<char*>(characters.bytes()));
}

}  // namespace pict
