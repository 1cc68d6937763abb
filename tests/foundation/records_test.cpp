// What the filter writes into FileInfo: the image size formula and the
// compression text within its field.
#include <gtest/gtest.h>

#include <cstring>

#include "format/file_info.h"
#include "format/status.h"

namespace {

TEST(FileInfoFields, ImageSizePadsRowsTo32Bits) {
  struct Case {
    int32_t bpp, width, height, expected;
  } cases[] = {
      {24, 3, 2, 24}, {24, 400, 400, 480000}, {16, 10, 10, 200}, {1, 1, 1, 4},
      {1, 33, 2, 16}, {8, 0, 5, 0},           {8, 5, -1, 0},     {32, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pict::ImageSize(c.bpp, c.width, c.height), c.expected) << c.bpp << " " << c.width << "x" << c.height;
  }
}

TEST(FileInfoFields, CompressionTextEndsBeforeOffset64) {
  FileInfo info;
  std::memset(&info, 0x7E, sizeof info);
  pict::SetCompression(&info, "Run Length");
  EXPECT_STREQ(info.compression, "Run Length");
  EXPECT_EQ(info.compression[11], 0x7E);  // bytes after the NUL are the host's
  pict::SetCompression(&info, "a name far longer than twenty bytes");
  EXPECT_EQ(std::strlen(info.compression), 19u);
  EXPECT_EQ(info.rowOrder, 0x7E7E7E7E);
}

TEST(StatusNames, EveryCodeHasItsName) {
#define PICT_CODE(code) \
  { code, #code }
  const struct {
    int32_t code;
    const char* name;
  } codes[] = {
      PICT_CODE(SUCCESS),
      PICT_CODE(ERROR_NO_MEMORY),
      {pict::END_OF_PICTURE, "END_OF_PICTURE"},
      {pict::PICTURE_IS_DRAWING, "PICTURE_IS_DRAWING"},
      PICT_CODE(ERROR_FILE_WRITE),
      PICT_CODE(ERROR_FILE_READ),
      PICT_CODE(ERROR_INVALID_REQUEST),
      PICT_CODE(ERROR_FILE_OPEN),
      PICT_CODE(ERROR_UNSUPPORTED_COMPRESSION),
      PICT_CODE(ERROR_NO_VECTOR_HANDLE),
      PICT_CODE(ERROR_FILE_ACCESS),
      PICT_CODE(ERROR_BITS_PER_PIXEL),
      PICT_CODE(ERROR_VECTOR_LIBRARY),
  };
#undef PICT_CODE
  for (const auto& c : codes) {
    EXPECT_STREQ(pict::StatusName(c.code), c.name);
    EXPECT_EQ(pict::IsEntryPointCode(c.code), c.code != pict::END_OF_PICTURE && c.code != pict::PICTURE_IS_DRAWING)
        << c.name;
  }
  for (const int32_t notACode : {0, 2, -4, -99, -401}) EXPECT_EQ(pict::StatusName(notACode), nullptr) << notACode;
}

}  // namespace
