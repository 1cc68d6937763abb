#include "format/picture_header.h"

#include <cstring>

#include "format/picture_format.h"

namespace pict {
namespace {

constexpr size_t kMarkAt = kVersionMarkOffset - kPicSizeOffset;  // 10
constexpr size_t kVersionDataAt = kMarkAt + 2;                   // 12
constexpr size_t kHeaderOpAt = kVersionDataAt + 2;               // 14
constexpr size_t kHeaderDataAt = kHeaderOpAt + 2;                // 16
constexpr size_t kExtendedFieldsAt = kHeaderDataAt + 4;          // hRes, vRes, srcRect

int32_t Signed(int32_t coordinate) { return static_cast<int16_t>(static_cast<uint16_t>(coordinate)); }
PictRect Signed(const PictRect& r) { return {Signed(r.top), Signed(r.left), Signed(r.bottom), Signed(r.right)}; }
bool HasSize(const PictRect& r) { return r.left < r.right && r.top < r.bottom; }

}  // namespace

PictRect PictureHeader::SignedFrame() const {
  if (extended && HasSize(Signed(srcRect))) return Signed(srcRect);
  return Signed(picFrame);
}

HeaderParse ParsePictureHeader(std::span<const uint8_t> bytes, PictureHeader& header) {
  if (bytes.size() < kMarkAt + 2) return HeaderParse::kShort;
  PictureHeader result;
  BigEndianReader frame(bytes.data() + (kPicFrameOffset - kPicSizeOffset), kPictureFrameSize);
  if (!frame.ReadRectUnsigned(result.picFrame)) return HeaderParse::kShort;
  result.frame = result.picFrame;
  const uint8_t* mark = bytes.data() + kMarkAt;
  if (std::memcmp(mark, kVersion1Mark, sizeof kVersion1Mark) == 0) {
    result.version = 1;
    result.firstOpcode = static_cast<int32_t>(kMarkAt + 2);
    header = result;
    return HeaderParse::kPicture;
  }
  if (std::memcmp(mark, kVersion2Mark, sizeof kVersion2Mark) != 0) return HeaderParse::kNotAPicture;
  if (bytes.size() < kHeaderDataAt) return HeaderParse::kShort;
  if (LoadU16Unchecked(bytes.data() + kVersionDataAt) != kVersion2) return HeaderParse::kNotAPicture;
  const uint16_t next = LoadU16Unchecked(bytes.data() + kHeaderOpAt);
  result.version = 2;
  result.hasResolution = true;
  result.xResolution = kDefaultResolution;
  result.yResolution = kDefaultResolution;
  if (next != kOpHeader) {
    // No header data: only a one-byte opcode may follow the version here.
    if (next > 0xFF) return HeaderParse::kNotAPicture;
    result.firstOpcode = static_cast<int32_t>(kHeaderOpAt);
    header = result;
    return HeaderParse::kPicture;
  }
  if (bytes.size() < kPictureHeaderBytes) return HeaderParse::kShort;
  result.hasHeaderOp = true;
  result.firstOpcode = static_cast<int32_t>(kPictureHeaderBytes);
  if (LoadU16Unchecked(bytes.data() + kHeaderDataAt) == kExtendedHeaderVersion) {
    result.extended = true;
    BigEndianReader fields(bytes.data() + kExtendedFieldsAt, 16);
    uint32_t hRes = 0, vRes = 0;
    if (!fields.ReadU32(hRes) || !fields.ReadU32(vRes) || !fields.ReadRectUnsigned(result.srcRect))
      return HeaderParse::kShort;
    // Fixed point 16.16: the integer part only.
    result.xResolution = static_cast<int32_t>(hRes >> 16);
    result.yResolution = static_cast<int32_t>(vRes >> 16);
    if (HasSize(result.srcRect)) result.frame = result.srcRect;
  }
  header = result;
  return HeaderParse::kPicture;
}

}  // namespace pict
