#include "pict_read/picture_header.h"

#include <cstring>

#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

constexpr int32_t kStartSize = 12;        // picSize, picFrame, version mark
constexpr int32_t kVersion2MarkSize = 8;  // version data, HeaderOp, header version, reserved
constexpr int32_t kExtendedSize = 16;     // hRes, vRes, srcRect
constexpr int32_t kMarkInStart = kVersionMarkOffset - kPicSizeOffset;

bool IsVersion1Mark(const uint8_t* mark) { return std::memcmp(mark, kVersion1Mark, sizeof kVersion1Mark) == 0; }

bool HasVersion2Marks(const uint8_t* start, const uint8_t* more) {
  return std::memcmp(start + kMarkInStart, kVersion2Mark, sizeof kVersion2Mark) == 0 &&
         std::memcmp(more, kVersion2Header, sizeof kVersion2Header) == 0;
}

}  // namespace

Status ReadPictureHeader(int32_t file, PictureHeader& header, bool* marksMissing) {
  if (marksMissing) *marksMissing = false;
  uint8_t start[kStartSize];
  RETURN_IF_FAILED(SeekTo(file, kPreambleSize));
  RETURN_IF_FAILED(ReadExact(file, start, kStartSize));
  BigEndianReader frameReader(start + 2, 8);
  PictRect picFrame;
  if (!frameReader.ReadRectUnsigned(picFrame)) return ERROR_FILE_READ;

  PictureHeader result;
  result.frame = picFrame;
  if (IsVersion1Mark(start + kMarkInStart)) {
    result.version = 1;
    header = result;
    return kSuccess;
  }
  uint8_t more[kVersion2MarkSize];
  RETURN_IF_FAILED(ReadExact(file, more, kVersion2MarkSize));
  if (!HasVersion2Marks(start, more)) {
    if (marksMissing) *marksMissing = true;
    return ERROR_FILE_READ;
  }
  result.version = 2;
  result.hasResolution = true;
  result.xResolution = kDefaultResolution;
  result.yResolution = kDefaultResolution;
  if (LoadU16Unchecked(more + 4) == kExtendedHeaderVersion) {
    uint8_t extended[kExtendedSize];
    RETURN_IF_FAILED(ReadExact(file, extended, kExtendedSize));
    BigEndianReader reader(extended, kExtendedSize);
    uint32_t hRes = 0, vRes = 0;
    PictRect srcRect;
    if (!reader.ReadU32(hRes) || !reader.ReadU32(vRes) || !reader.ReadRectUnsigned(srcRect)) return ERROR_FILE_READ;
    // Fixed point 16.16: the integer part only.
    result.xResolution = static_cast<int32_t>(hRes >> 16);
    result.yResolution = static_cast<int32_t>(vRes >> 16);
    if (srcRect.left < srcRect.right && srcRect.top < srcRect.bottom) result.frame = srcRect;
  }
  RETURN_IF_FAILED(SeekTo(file, kFirstOpcodeVersion2));
  header = result;
  return kSuccess;
}

Status ReadPictureHeaderLenient(int32_t file, int32_t& version) {
  uint8_t start[kStartSize];
  RETURN_IF_FAILED(SeekTo(file, kPreambleSize));
  RETURN_IF_FAILED(ReadExact(file, start, kStartSize));
  if (IsVersion1Mark(start + kMarkInStart)) {
    version = 1;
    return kSuccess;
  }
  version = 2;
  uint8_t more[kVersion2MarkSize];
  if (KernelFileRead(file, more, kVersion2MarkSize) == kVersion2MarkSize && HasVersion2Marks(start, more))
    return SeekTo(file, kFirstOpcodeVersion2);
  return kSuccess;
}

}  // namespace pict
