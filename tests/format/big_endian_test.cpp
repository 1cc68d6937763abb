// The bounds-checked reader: a read past the data fails and leaves its
// output alone, and the first failure is remembered, so that a handler can
// read every field and look once.
#include "format/big_endian.h"

#include <gtest/gtest.h>

namespace {

TEST(BigEndianReader, FirstFailureIsRemembered) {
  const uint8_t bytes[] = {0x12, 0x34, 0xFF, 0xF0, 0x00};
  pict::BigEndianReader reader(bytes, sizeof bytes);
  EXPECT_EQ(reader.U16(), 0x1234);
  EXPECT_EQ(reader.S16(), -16);
  EXPECT_TRUE(reader.ok());
  uint16_t untouched = 7;
  EXPECT_FALSE(reader.ReadU16(untouched));  // one byte left
  EXPECT_EQ(untouched, 7);
  EXPECT_FALSE(reader.ok());
  // The byte that is there is not read after the failure: the fields after
  // a short one are no fields.
  EXPECT_EQ(reader.U8(), 0);
  EXPECT_EQ(reader.position(), 4u);
  EXPECT_FALSE(reader.ok());
}

TEST(BigEndianReader, ValuesOfAReaderThatRanOutAreZero) {
  const uint8_t bytes[] = {0x00, 0x01, 0x00, 0x02};
  pict::BigEndianReader reader(bytes, sizeof bytes);
  const pict::PictRect rect = reader.RectSigned();
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 0);
  EXPECT_EQ(reader.U32(), 0u);
  EXPECT_FALSE(reader.ok());
  pict::BigEndianReader whole(bytes, sizeof bytes);
  EXPECT_EQ(whole.U32(), 0x00010002u);
  EXPECT_TRUE(whole.ok());
}

}  // namespace
