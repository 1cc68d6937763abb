#include "pict_read/picture_header.h"

#include <algorithm>

#include "kernel_io/kernel_io.h"
#include "kernel_io/picture_start.h"

namespace pict {
namespace {

constexpr int32_t kStartSize = 12;         // picSize, picFrame, version mark
constexpr int32_t kLenientMarksSize = 20;  // ... and the 8 bytes of version-2 marks

}  // namespace

Status ReadPictureHeader(int32_t file, PictureHeader& header, bool* marksMissing) {
  HeaderParse parse = HeaderParse::kShort;
  const Status read = ReadPictureStart(file, header, &parse);
  if (marksMissing) *marksMissing = parse == HeaderParse::kNotAPicture;
  return read;
}

Status ReadPictureHeaderLenient(int32_t file, int32_t& version) {
  PictureHeader header;
  HeaderParse parse = HeaderParse::kShort;
  if (ReadPictureStart(file, header, &parse).ok()) {
    version = header.version;
    return kSuccess;
  }
  // Not a header the strict reading takes: version 2 all the same, read on
  // from behind the marks' place, or the end of the file before it.
  const int32_t size = FileSize(file);
  if (size < kPreambleSize + kStartSize) return Failure(ERROR_FILE_READ, StatusReason::kHeaderCutShort).WithValue(size);
  version = 2;
  return SeekTo(file, kPreambleSize + std::min(size - kPreambleSize, kLenientMarksSize));
}

}  // namespace pict
