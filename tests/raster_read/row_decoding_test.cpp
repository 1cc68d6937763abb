// The row decoder, the read buffer and the packed row counts on their own.
#include <gtest/gtest.h>

#include <string>

#include "bit_map_rows/read_buffer.h"
#include "format/packbits.h"
#include "platform/kernel/kernel.h"
#include "raster_read/raster_read_helpers.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

struct UnpackCase {
  const char* name;
  Bytes packed;
  size_t rowBytes;
  bool items16;
  Bytes expected;
};

class UnpackBitsRowTest : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackBitsRowTest, DecodesTheRow) {
  const UnpackCase& c = GetParam();
  // Guard bytes around the row show that nothing is written past it.
  Bytes out(c.rowBytes + 2, 0xEE);
  pict::UnpackBitsRow(c.packed, std::span<uint8_t>(out.data() + 1, c.rowBytes), c.items16);
  EXPECT_EQ(Bytes(out.begin() + 1, out.end() - 1), c.expected);
  EXPECT_EQ(out.front(), 0xEE);
  EXPECT_EQ(out.back(), 0xEE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackBitsRowTest,
    testing::Values(
        UnpackCase{"RunThenLiteral", {0xFE, 0xAA, 0x02, 0x01, 0x02, 0x03}, 6, false, {0xAA, 0xAA, 0xAA, 1, 2, 3}},
        UnpackCase{"PixelRun16", {0xFF, 0x12, 0x34}, 4, true, {0x12, 0x34, 0x12, 0x34}},
        UnpackCase{"Literal16", {0x01, 1, 2, 3, 4}, 4, true, {1, 2, 3, 4}},
        UnpackCase{"Flag80IsARunOf129", {0x80, 0x55}, 10, false, Bytes(10, 0x55)},
        UnpackCase{"ShortPackedRowIsZeroFilled", {0x00, 0x07}, 5, false, {7, 0, 0, 0, 0}},
        UnpackCase{"LiteralCutAtRowEnd", {0x04, 1, 2, 3, 4, 5, 0xFE, 9}, 3, false, {1, 2, 3}},
        UnpackCase{"RunCutAtRowEnd", {0x81, 0x33}, 5, false, Bytes(5, 0x33)},
        UnpackCase{"LiteralCutByEndOfPackedBytes", {0x05, 1, 2}, 6, false, {1, 2, 0, 0, 0, 0}},
        UnpackCase{"RunWithoutItemIsZero", {0x01, 8, 9, 0xFD}, 5, false, {8, 9, 0, 0, 0}},
        UnpackCase{"OddRowCutsAPixelRun", {0xFE, 0xAB, 0xCD}, 5, true, {0xAB, 0xCD, 0xAB, 0xCD, 0xAB}},
        UnpackCase{"EmptyPackedRow", {}, 3, false, {0, 0, 0}}),
    [](const testing::TestParamInfo<UnpackCase>& info) { return std::string(info.param.name); });

TEST(UnpackBitsRowTest, RoundTripsTheReferenceEncoder) {
  for (int itemSize : {1, 2}) {
    for (const Bytes& row : PatternRows(4, 600)) {
      Bytes flat = row;
      for (size_t i = 100; i < 400; ++i) flat[i] = 7;  // long runs between literals
      const Bytes packed = PackBitsReference(flat, itemSize);
      Bytes out(flat.size());
      EXPECT_EQ(pict::UnpackBitsRow(packed, out, itemSize == 2), packed.size());
      EXPECT_EQ(out, flat) << "item size " << itemSize;
    }
  }
}

// A read buffer over an in-memory file with a small block, so that refills
// happen inside the bytes under test.
class ReadBufferTest : public testing::Test {
 protected:
  void Open(const Bytes& bytes, int32_t blockSize) {
    ASSERT_EQ(KernelRegisterMemoryFile("read-buffer.bin", bytes.data(), static_cast<int32_t>(bytes.size())), SUCCESS);
    file_ = KernelFileOpen("read-buffer.bin", KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
    ASSERT_GE(file_, 0);
    block_.resize(blockSize);
    buffer_ = {file_, block_.data(), 0, 0};
    pict::ReadBufferFill(buffer_, blockSize);
  }
  void TearDown() override {
    if (file_ >= 0) KernelFileClose(file_);
    (void)KernelRegisterMemoryFile("read-buffer.bin", nullptr, 0);
  }
  int32_t file_ = -1;
  Bytes block_;
  pict::ReadBuffer buffer_;
};

TEST_F(ReadBufferTest, TwoByteCountResynchronises) {
  // 16-bit row of 150 pixels: 300 unpacked bytes. 0x0500 is above 600 and is
  // refused; 0x0010 is taken.
  Open({0x05, 0x00, 0x10, 0xAA}, 2);
  int32_t count = 0;
  ASSERT_EQ(pict::ReadPackedCount(buffer_, 300, 2, count), pict::kSuccess);
  EXPECT_EQ(count, 16);
  uint8_t next = 0;
  ASSERT_EQ(pict::ReadBufferBytes(buffer_, &next, 1, false), pict::kSuccess);
  EXPECT_EQ(next, 0xAA);
}

TEST_F(ReadBufferTest, CountWidthFollowsTheCountWidthRowBytes) {
  EXPECT_EQ(pict::CountWidthFor(250), 1);  // 8 bits, width 250; 24 bits, width 62 is 248
  EXPECT_EQ(pict::CountWidthFor(251), 2);  // 8 bits, width 251
  EXPECT_EQ(pict::CountWidthFor(252), 2);  // 24 bits, width 63
}

TEST_F(ReadBufferTest, ByteThatEndsTheFileIsAFailedRead) {
  Open({1, 2}, 8);
  uint8_t byte = 0;
  EXPECT_EQ(pict::ReadBufferByte(buffer_, byte), pict::kSuccess);
  EXPECT_EQ(pict::ReadBufferByte(buffer_, byte), ERROR_FILE_READ);
  EXPECT_EQ(byte, 2);  // delivered all the same
}

TEST_F(ReadBufferTest, BytesAcrossRefillsAndPastTheEnd) {
  Bytes data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  Open(data, 7);
  Bytes out(60);
  ASSERT_EQ(pict::ReadBufferBytes(buffer_, out.data(), 60, false), pict::kSuccess);
  EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 60));
  ASSERT_EQ(pict::ReadBufferBytes(buffer_, nullptr, 30, true), pict::kSuccess);
  Bytes rest(10);
  ASSERT_EQ(pict::ReadBufferRow(buffer_, rest.data(), 10), pict::kSuccess);
  EXPECT_EQ(rest, Bytes(data.begin() + 90, data.end()));
  EXPECT_EQ(pict::ReadBufferBytes(buffer_, out.data(), 1, false), ERROR_FILE_READ);
  EXPECT_EQ(pict::ReadBufferRow(buffer_, out.data(), 1), ERROR_FILE_READ);
}

TEST_F(ReadBufferTest, LastBytesOfTheFileAreASuccess) {
  Open({1, 2, 3}, 2);
  Bytes out(3);
  EXPECT_EQ(pict::ReadBufferBytes(buffer_, out.data(), 3, false), pict::kSuccess);
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace pict_test
