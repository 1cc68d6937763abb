// Text objects: colour and pen size, the text size, then the text at its
// position as a LongText record, continued in DHText records when it is
// longer than one record's count byte holds.
#include <algorithm>
#include <cstring>

#include "format/opcode_table.h"
#include "format/opcodes.h"
#include "format/picture_comments.h"
#include "pict_vector_write/vector_writer.h"

namespace pict {
namespace {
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
static_assert(FixedRecordSize(kOpTxFont) && FixedRecordSize(kOpTxFace));

constexpr int32_t kBoldWeight = 600;

// The classic fonts that stand for the installed faces; any other face is
// given a number of its own and named by FontName.
struct ClassicFont {
  const char* face;
  uint16_t number;
  const char* name;
};

constexpr ClassicFont kClassicFonts[] = {
    {"Liberation Sans", 21, "Helvetica"},
    {"Liberation Serif", 20, "Times"},
    {"Liberation Mono", 22, "Courier"},
};
constexpr uint16_t kOwnFontNumber = 1024;

// FontName, TxFont and TxFace of a text's font record, so that the text reads
// back in its face and style. A text without a font record writes none.
Status WriteFont(VectorWriter& writer, const VectorFontRecord& font, int32_t flags) {
  if (font.size == 0) return kSuccess;
  const size_t faceLength = strnlen(font.font.lfFaceName, sizeof font.font.lfFaceName);
  uint16_t number = kOwnFontNumber;
  const char* name = font.font.lfFaceName;
  size_t nameLength = faceLength;
  for (const ClassicFont& classic : kClassicFonts) {
    if (std::strlen(classic.face) == faceLength && std::memcmp(classic.face, font.font.lfFaceName, faceLength) == 0) {
      number = classic.number;
      name = classic.name;
      nameLength = std::strlen(classic.name);
    }
  }
  if (nameLength > 0) {
    // The length, then the font number and the name as a Pascal string, padded even.
    const int32_t length = 3 + static_cast<int32_t>(nameLength);
    const int32_t record = 4 + length + (length & 1);
    RETURN_IF_FAILED(AppendRecord(writer, record, [&](BigEndianWriter& out) {
      return out.PutU16(kOpFontName) && out.PutU16(static_cast<uint16_t>(length)) && out.PutU16(number) &&
             out.PutU8(static_cast<uint8_t>(nameLength)) && out.PutBytes(name, nameLength) && out.PutZeros(length & 1);
    }));
  }
  RETURN_IF_FAILED(AppendRecord(writer, FixedRecordSize(kOpTxFont), [&](BigEndianWriter& out) {
    return out.PutU16(kOpTxFont) && out.PutU16(nameLength > 0 ? number : 0);
  }));
  uint8_t face = 0;
  if (font.font.lfWeight >= kBoldWeight) face |= kFaceBold;
  if (font.font.lfItalic) face |= kFaceItalic;
  if (font.font.lfUnderline) face |= kFaceUnderline;
  if (flags & VECTOR_TEXT_OUTLINE) face |= kFaceOutline;
  if (flags & VECTOR_TEXT_SHADOW) face |= kFaceShadow;
  // One byte of data and the pad that keeps the next opcode even.
  return AppendRecord(writer, FixedRecordSize(kOpTxFace) + 1,
                      [&](BigEndianWriter& out) { return out.PutU16(kOpTxFace) && out.PutU8(face) && out.PutU8(0); });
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
  RETURN_IF_FAILED(WriteFont(writer, text.font, text.flags));
  // TxMode: srcOr unless the text has a mode of its own.
  const int32_t mode = text.pen.mode == VECTOR_MODE_COPY ? VECTOR_MODE_OR : text.pen.mode;
  if (mode != VECTOR_MODE_OR || writer.textModeWritten) {
    RETURN_IF_FAILED(AppendRecord(writer, 4, [&](BigEndianWriter& out) {
      return out.PutU16(kOpTxMode) && out.PutU16(static_cast<uint16_t>(mode));
    }));
    writer.textModeWritten = mode != VECTOR_MODE_OR;
  }
  // A turned text: TextBegin with its angle (clockwise), turned about its
  // own position (TextCenter 0, 0), then TextEnd.
  const int32_t escapement = text.font.size != 0 ? text.font.font.lfEscapement : 0;
  const int16_t angle = static_cast<int16_t>(-escapement / 10);
  if (angle != 0) {
    RETURN_IF_FAILED(AppendRecord(writer, 2 + 4 + 6, [&](BigEndianWriter& out) {
      return out.PutU16(kOpLongComment) && out.PutU16(kCommentTextBegin) && out.PutU16(kTextBeginBytes) &&
             out.PutU16(0) && out.PutU16(static_cast<uint16_t>(angle)) && out.PutU16(0);
    }));
    RETURN_IF_FAILED(AppendRecord(writer, 2 + 4 + 8, [&](BigEndianWriter& out) {
      return out.PutU16(kOpLongComment) && out.PutU16(kCommentTextCenter) && out.PutU16(kTextCenterBytes) &&
             out.PutU32(0) && out.PutU32(0);
    }));
  }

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
  if (angle != 0) {
    RETURN_IF_FAILED(AppendRecord(
        writer, 4, [&](BigEndianWriter& out) { return out.PutU16(kOpShortComment) && out.PutU16(kCommentTextEnd); }));
  }
  return kSuccess;
}

}  // namespace pict
