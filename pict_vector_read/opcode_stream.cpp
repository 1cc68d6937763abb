#include "pict_vector_read/opcode_stream.h"

#include <array>
#include <cstring>
#include <limits>

#include "format/picture_format.h"
#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

using Rule = OpcodeRule;

// The data of every one-byte opcode, as ranges. Drawing opcodes keep their
// data in the buffer for the handlers; the rest is read the same way and
// dropped by the interpreter, except the long reserved records (skipped) and
// the opcodes whose data cannot be measured without reading it as pixels or
// patterns (refused).
struct VectorOpcodeRange {
  uint8_t first;
  uint8_t last;
  OpcodeData data;
};

constexpr OpcodeData None() { return {Rule::kNoData, 0}; }
constexpr OpcodeData Fixed(uint8_t n) { return {Rule::kFixed, n}; }
constexpr OpcodeData SelfSized() { return {Rule::kSelfSized, 0}; }
constexpr OpcodeData LengthPrefixed() { return {Rule::kLength16, 0}; }
constexpr OpcodeData Text(uint8_t headerBytes) { return {Rule::kCountLast, headerBytes}; }
constexpr OpcodeData LongComment() { return {Rule::kLongComment, 0}; }
constexpr OpcodeData Skip32() { return {Rule::kLength32, 0}; }
constexpr OpcodeData Refused() { return {Rule::kRefused, 0}; }

constexpr VectorOpcodeRange kVectorOpcodeRanges[] = {
    {0x00, 0x00, None()},            // NOP
    {0x01, 0x01, SelfSized()},       // Clip region
    {0x02, 0x02, Fixed(8)},          // BkPat
    {0x03, 0x03, Fixed(2)},          // TxFont
    {0x04, 0x04, Fixed(1)},          // TxFace
    {0x05, 0x05, Fixed(2)},          // TxMode
    {0x06, 0x07, Fixed(4)},          // SpExtra, PnSize
    {0x08, 0x08, Fixed(2)},          // PnMode
    {0x09, 0x0A, Fixed(8)},          // PnPat, FillPat
    {0x0B, 0x0C, Fixed(4)},          // OvSize, Origin
    {0x0D, 0x0D, Fixed(2)},          // TxSize
    {0x0E, 0x0F, Fixed(4)},          // FgColor, BkColor
    {0x10, 0x10, Fixed(8)},          // TxRatio
    {0x11, 0x11, Fixed(1)},          // VersionOp
    {0x12, 0x14, Refused()},         // BkPixPat, PnPixPat, FillPixPat
    {0x15, 0x16, Fixed(2)},          // PnLocHFrac, ChExtra
    {0x17, 0x19, None()},            // reserved
    {0x1A, 0x1B, Fixed(6)},          // RGBFgCol, RGBBkCol
    {0x1C, 0x1C, None()},            // HiliteMode
    {0x1D, 0x1D, Fixed(6)},          // HiliteColor
    {0x1E, 0x1E, None()},            // DefHilite
    {0x1F, 0x1F, Fixed(6)},          // OpColor
    {0x20, 0x20, Fixed(8)},          // Line
    {0x21, 0x21, Fixed(4)},          // LineFrom
    {0x22, 0x22, Fixed(6)},          // ShortLine
    {0x23, 0x23, Fixed(2)},          // ShortLineFrom
    {0x24, 0x27, LengthPrefixed()},  // reserved: a length, then data
    {0x28, 0x28, Text(5)},           // LongText: v, h, count
    {0x29, 0x2A, Text(2)},           // DHText, DVText: offset, count
    {0x2B, 0x2B, Text(3)},           // DHDVText: dh, dv, count
    {0x2C, 0x2D, LengthPrefixed()},  // fontName, lineJustify
    {0x2E, 0x2F, LengthPrefixed()},  // glyphState, reserved
    {0x30, 0x37, Fixed(8)},          // rectangles
    {0x38, 0x3F, None()},            // rectangles, Same forms
    {0x40, 0x47, Fixed(8)},          // rounded rectangles
    {0x48, 0x4F, None()},            // rounded rectangles, Same forms
    {0x50, 0x57, Fixed(8)},          // ovals
    {0x58, 0x5F, None()},            // ovals, Same forms
    {0x60, 0x67, Fixed(12)},         // arcs: rectangle, start and arc angles
    {0x68, 0x6F, Fixed(4)},          // arcs, Same forms: the angles
    {0x70, 0x74, SelfSized()},       // polygons
    {0x75, 0x77, Refused()},         // reserved polygon opcodes
    {0x78, 0x7F, None()},            // polygons, Same forms
    {0x80, 0x84, SelfSized()},       // regions
    {0x85, 0x87, Refused()},         // reserved region opcodes
    {0x88, 0x8F, None()},            // regions, Same forms
    {0x90, 0x91, Refused()},         // BitsRect, BitsRgn
    {0x92, 0x97, LengthPrefixed()},  // reserved
    {0x98, 0x99, Refused()},         // PackBitsRect, PackBitsRgn
    {0x9A, 0x9B, SelfSized()},       // DirectBitsRect, DirectBitsRgn
    {0x9C, 0x9F, LengthPrefixed()},  // reserved
    {0xA0, 0xA0, Fixed(2)},          // ShortComment
    {0xA1, 0xA1, LongComment()},     // LongComment
    {0xA2, 0xAF, LengthPrefixed()},  // reserved
    {0xB0, 0xCF, None()},            // reserved
    {0xD0, 0xFE, Skip32()},          // reserved
    {0xFF, 0xFF, None()},            // OpEndPic
};

struct VectorOpcodeTable {
  std::array<OpcodeData, 256> data{};
  bool complete = false;  // every value named by exactly one range
};

consteval VectorOpcodeTable BuildVectorOpcodeTable() {
  VectorOpcodeTable table;
  std::array<int, 256> named{};
  for (const VectorOpcodeRange& range : kVectorOpcodeRanges) {
    for (int op = range.first; op <= range.last; ++op) {
      table.data[op] = range.data;
      ++named[op];
    }
  }
  table.complete = true;
  for (int count : named) table.complete = table.complete && count == 1;
  return table;
}

constexpr VectorOpcodeTable kVectorOpcodeTable = BuildVectorOpcodeTable();
static_assert(kVectorOpcodeTable.complete, "each one-byte opcode needs exactly one data rule");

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
// the kernel can address cannot end inside the file.
Status SkipLong(const OpcodeStream& stream) {
  uint8_t header[4];
  RETURN_IF_FAILED(ReadExact(stream.file, header, 4));
  BigEndianReader reader(header, 4);
  uint32_t length = 0;
  if (!reader.ReadU32(length)) return ERROR_FILE_READ;
  const int32_t position = FilePosition(stream.file);
  if (position < 0) return ERROR_FILE_READ;
  if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max() - position)) return ERROR_FILE_READ;
  return SeekTo(stream.file, position + static_cast<int32_t>(length));
}

}  // namespace

OpcodeData OpcodeDataOf(uint8_t opcode) { return kVectorOpcodeTable.data[opcode]; }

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
  // The 512-byte preamble is always assumed. The frame maps the drawing.
  RETURN_IF_FAILED(SeekTo(stream->file, kPreambleSize));
  uint8_t start[12];
  RETURN_IF_FAILED(ReadExact(stream->file, start, sizeof start));
  BigEndianReader frame(start + (kPicFrameOffset - kPicSizeOffset), 8);
  if (!frame.ReadRectSigned(stream->frame)) return ERROR_FILE_READ;
  const uint8_t* mark = start + (kVersionMarkOffset - kPicSizeOffset);
  if (std::memcmp(mark, kVersion1Mark, 2) == 0) {
    stream->version = 1;
    return SeekTo(stream->file, kFirstOpcodeVersion1);
  }
  // The version opcode and its version, then HeaderOp and its 24 bytes.
  uint8_t header[28];
  RETURN_IF_FAILED(ReadExact(stream->file, header, 8));
  if (std::memcmp(mark, kVersion2Mark, 2) != 0 || std::memcmp(header, kVersion2Header, 4) != 0) {
    return ERROR_FILE_READ;
  }
  // An extended header gives the rectangle that the drawing's coordinates
  // fill (at the picture's resolution); the frame is its size at 72 dpi.
  BigEndianReader data(header + 4, 24);
  uint16_t headerVersion = 0;
  PictRect source;
  RETURN_IF_FAILED(ReadExact(stream->file, header + 8, 20));
  if (data.ReadU16(headerVersion) && headerVersion == kExtendedHeaderVersion && data.Skip(10) &&
      data.ReadRectSigned(source) && source.right > source.left && source.bottom > source.top) {
    stream->frame = source;
  }
  stream->version = 2;
  return SeekTo(stream->file, kFirstOpcodeVersion2);
}

Status NextOpcode(OpcodeStream* stream) {
  // Nothing of this call is current until its opcode is read: a short read
  // must not leave the previous opcode looking like the one just met.
  stream->opcode = 0;
  stream->length = 0;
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
  if (stream->opcode > 0xFF) return ERROR_INVALID_REQUEST;

  const OpcodeData data = OpcodeDataOf(static_cast<uint8_t>(stream->opcode));
  switch (data.rule) {
    case Rule::kNoData:
      return kSuccess;
    case Rule::kFixed:
      return ReadRecord(stream, nullptr, 0, data.size);
    case Rule::kSelfSized:
      return ReadSelfSized(stream);
    case Rule::kLength16:
      return ReadLengthPrefixed(stream);
    case Rule::kCountLast:
      return ReadText(stream, data.size);
    case Rule::kLongComment:
      return ReadLongComment(stream);
    case Rule::kLength32:
      return SkipLong(*stream);
    default:  // kRefused; the scanner's other kinds are not in this table
      return ERROR_INVALID_REQUEST;
  }
}

}  // namespace pict
