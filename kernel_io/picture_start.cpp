/*
 * Reads the header in one go, lets ParsePictureHeader judge the bytes that came, then seeks to the
 * first opcode.
 */
#include "kernel_io/picture_start.h"

#include "format/picture_format.h"
#include "kernel_io/kernel_io.h"

namespace pict {

Status ReadPictureStart(int32_t file, PictureHeader& header, HeaderParse* parse) {
  uint8_t bytes[kPictureHeaderBytes];
  RETURN_IF_FAILED(SeekTo(file, kPreambleSize));
  // ReadExact would refuse a short read here, yet fewer bytes may still hold a whole header.
  const int32_t got = KernelFileRead(file, bytes, static_cast<int32_t>(sizeof bytes));
  const HeaderParse parsed =
      got < 0 ? HeaderParse::kShort
              : ParsePictureHeader(std::span<const uint8_t>(bytes, static_cast<size_t>(got)), header);
  if (parse) *parse = parsed;
  if (parsed == HeaderParse::kNotAPicture)
    return Failure(ERROR_FILE_READ, StatusReason::kNoVersionMark).AtByte(kVersionMarkOffset);
  if (parsed == HeaderParse::kShort)
    return Failure(ERROR_FILE_READ, StatusReason::kHeaderCutShort).WithValue(FileSize(file));
  // firstOpcode counts from the end of the preamble, not from the file's start.
  return SeekTo(file, kPreambleSize + header.firstOpcode);
}

}  // namespace pict
