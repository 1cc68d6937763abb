// How records store their rows, through fltInfo and fltLoad: rows at the
// width of the bounds with the srcRect's part delivered, packTypes 1 and 2,
// 2-bit pixel maps, and a version-1 text face before the bit map.
#include <gtest/gtest.h>

#include <string>

#include "raster_read/raster_read_helpers.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

// Pixel values of a test image: distinct per row and column.
uint32_t PixelValue(int row, int column, uint32_t mask) {
  return static_cast<uint32_t>(row * 7 + column * 3 + 1) * 0x01030507u & mask;
}

// Indexed pixels of `depth` bits packed into bytes, first pixel highest.
Bytes PackIndexes(const std::vector<uint32_t>& pixels, int depth) {
  Bytes out(static_cast<size_t>((pixels.size() * depth + 7) / 8), 0);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const size_t bit = i * depth;
    out[bit / 8] |= static_cast<uint8_t>(pixels[i] << (8 - depth - bit % 8));
  }
  return out;
}

struct DepthCase {
  const char* name;
  int pixelSize, cmpCount, depth;  // depth: as FileInfo reports it
};

class BoundsWiderThanSrcRect : public testing::TestWithParam<DepthCase> {};

// Bounds 13 pixels wide, srcRect from pixel 3 to 12: rows are stored 13
// wide, and the 9 pixels from the fourth on are the line (at 1 and 4 bits
// they do not start on a byte).
TEST_P(BoundsWiderThanSrcRect, DeliversTheSrcRectPartOfEachRow) {
  KernelLeakCheck leaks;
  const DepthCase& c = GetParam();
  constexpr int kBounds = 13, kLeft = 3, kWidth = 9, kHeight = 3;
  const bool direct = c.depth > 8;
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, kHeight, kWidth);
  PictureBuilder::PixMap pm =
      direct ? DirectPixMap(kBounds, kHeight, c.pixelSize, c.cmpCount) : IndexedPixMap(kBounds, kHeight, c.pixelSize);
  pm.srcTop = 0;
  pm.srcLeft = kLeft;
  pm.srcBottom = kHeight;
  pm.srcRight = kLeft + kWidth;
  pm.dstBottom = kHeight;  // the frame
  pm.dstRight = kWidth;
  if (direct)
    b.DirectRecord(0x9A, pm);
  else
    b.PixMapRecord(0x98, pm);

  std::vector<Bytes> stored, expected;
  for (int r = 0; r < kHeight; ++r) {
    Bytes row, line;
    if (!direct) {
      std::vector<uint32_t> pixels;
      for (int x = 0; x < kBounds; ++x) pixels.push_back(PixelValue(r, x, (1u << c.pixelSize) - 1));
      row = PackIndexes(pixels, c.pixelSize);
      row.resize(static_cast<size_t>(pm.rowBytes), 0);
      line = PackIndexes(std::vector<uint32_t>(pixels.begin() + kLeft, pixels.begin() + kLeft + kWidth), c.depth);
    } else if (c.pixelSize == 16) {
      for (int x = 0; x < kBounds; ++x) {
        const uint32_t v = PixelValue(r, x, 0x7FFF);
        row.insert(row.end(), {uint8_t(v >> 8), uint8_t(v)});
        if (x >= kLeft && x < kLeft + kWidth) line.insert(line.end(), {uint8_t(v), uint8_t(v >> 8)});
      }
    } else {
      // One plane per component (alpha first with four), each 13 wide.
      row.resize(static_cast<size_t>(c.cmpCount * kBounds));
      for (int x = 0; x < kBounds; ++x) {
        const uint32_t v = PixelValue(r, x, 0xFFFFFFFF);
        for (int k = 0; k < c.cmpCount; ++k) row[k * kBounds + x] = static_cast<uint8_t>(v >> (8 * k));
      }
      for (int x = kLeft; x < kLeft + kWidth; ++x) {
        const int first = c.cmpCount - 3;  // the red plane
        line.insert(line.end(),
                    {row[(first + 2) * kBounds + x], row[(first + 1) * kBounds + x], row[first * kBounds + x]});
        if (c.cmpCount == 4) line.push_back(row[x]);
      }
    }
    stored.push_back(row);
    expected.push_back(line);
  }
  b.PackedRows(stored, false, c.pixelSize == 16 ? 2 : 1).EndPic();

  const InfoResult info = RasterInfo(b.bytes());
  ASSERT_EQ(info.status, SUCCESS);
  EXPECT_EQ(info.info.width, kWidth);
  EXPECT_EQ(info.info.bitsPerPixel, c.depth);
  LoadResult load = LoadPicture(b.bytes(), info.info, {.throughFilter = true});
  ASSERT_EQ(load.status, SUCCESS);
  // The bits after the last pixel of a line are padding, whatever they hold.
  const int usedBits = (kWidth * c.depth) % 8;
  if (usedBits != 0)
    for (Bytes& line : load.lines)
      if (!line.empty()) line.back() &= static_cast<uint8_t>(0xFF << (8 - usedBits));
  EXPECT_EQ(load.lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Depths, BoundsWiderThanSrcRect,
                         testing::Values(DepthCase{"Bits1", 1, 1, 1}, DepthCase{"Bits2", 2, 1, 4},
                                         DepthCase{"Bits4", 4, 1, 4}, DepthCase{"Bits8", 8, 1, 8},
                                         DepthCase{"Bits16", 16, 3, 16}, DepthCase{"Bits24", 32, 3, 24},
                                         DepthCase{"Bits32", 32, 4, 32}),
                         [](const testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

// packType 1: rows as in memory, not packed (4 bytes a pixel at 32 bits, the
// first alpha or pad); packType 2: red, green, blue, not packed.
TEST(StoredRowsTest, UnpackedPackTypes) {
  KernelLeakCheck leaks;
  struct Case {
    const char* name;
    int pixelSize, cmpCount, packType, depth;
    Bytes stored;    // one row of two pixels, as the file holds it
    Bytes expected;  // as delivered
  };
  const Case cases[] = {
      {"PackType1Rgb", 32, 3, 1, 24, {0, 10, 20, 30, 0, 40, 50, 60}, {30, 20, 10, 60, 50, 40}},
      {"PackType1Argb", 32, 4, 1, 32, {1, 10, 20, 30, 2, 40, 50, 60}, {30, 20, 10, 1, 60, 50, 40, 2}},
      {"PackType2", 32, 3, 2, 24, {10, 20, 30, 40, 50, 60}, {30, 20, 10, 60, 50, 40}},
      {"PackType1Of16Bits", 16, 3, 1, 16, {0x7C, 0x00, 0x03, 0xE0}, {0x00, 0x7C, 0xE0, 0x03}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, 3, 2);
    PictureBuilder::PixMap pm = DirectPixMap(2, 3, c.pixelSize, c.cmpCount);
    pm.packType = c.packType;
    b.DirectRecord(0x9A, pm).PlainRows(std::vector<Bytes>(3, c.stored)).EndPic();
    const InfoResult info = RasterInfo(b.bytes());
    ASSERT_EQ(info.status, SUCCESS);
    EXPECT_EQ(info.info.bitsPerPixel, c.depth);
    EXPECT_STREQ(info.info.compression, "");  // not packed
    const LoadResult load = LoadPicture(b.bytes(), info.info, {.throughFilter = true});
    ASSERT_EQ(load.status, SUCCESS);
    EXPECT_EQ(load.lines, std::vector<Bytes>(3, c.expected));
  }
}

// A direct pixel map one pixel wide has rows under 8 bytes: QuickDraw
// stores them plain, the pixel as in memory (pad, red, green, blue); other
// writers pack them as planes. Both are read.
TEST(StoredRowsTest, NarrowDirectRowsPlainOrPacked) {
  const Bytes row = {0, 10, 20, 30};
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed planes" : "plain, as in memory");
    KernelLeakCheck leaks;
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, 3, 1);
    b.DirectRecord(0x9A, DirectPixMap(1, 3, 32, 3));
    if (packed) {
      b.PackedRows(std::vector<Bytes>(3, {10, 20, 30}), false);
    } else {
      b.PlainRows(std::vector<Bytes>(3, row));
    }
    b.EndPic();
    const InfoResult info = RasterInfo(b.bytes());
    ASSERT_EQ(info.status, SUCCESS);
    const LoadResult load = LoadPicture(b.bytes(), info.info, {.throughFilter = true});
    ASSERT_EQ(load.status, SUCCESS);
    EXPECT_EQ(load.lines, std::vector<Bytes>(3, {30, 20, 10}));
  }
}

// A four-colour pixel map of 2 bits a pixel is delivered as 4-bit lines
// with its four-entry palette.
TEST(StoredRowsTest, TwoBitPixelMapsAreDeliveredAsFourBits) {
  KernelLeakCheck leaks;
  constexpr int kWidth = 37, kHeight = 4;  // rowBytes 10: packed rows
  PictureBuilder::PixMap pm = IndexedPixMap(kWidth, kHeight, 2);
  pm.palette = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x000000};
  std::vector<Bytes> stored, expected;
  for (int r = 0; r < kHeight; ++r) {
    std::vector<uint32_t> pixels;
    for (int x = 0; x < kWidth; ++x) pixels.push_back(PixelValue(r, x, 3));
    Bytes row = PackIndexes(pixels, 2);
    row.resize(static_cast<size_t>(pm.rowBytes), 0);
    stored.push_back(row);
    expected.push_back(PackIndexes(pixels, 4));
  }
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, kHeight, kWidth).PixMapRecord(0x98, pm).PackedRows(stored, false).EndPic();
  const InfoResult info = RasterInfo(b.bytes());
  ASSERT_EQ(info.status, SUCCESS);
  EXPECT_EQ(info.info.bitsPerPixel, 4);
  EXPECT_EQ(info.info.imageSize, 20 * kHeight);  // 4-bit rows of 37 pixels, in whole 32-bit words
  const LoadResult load = LoadPicture(b.bytes(), info.info, {.throughFilter = true});
  ASSERT_EQ(load.status, SUCCESS);
  EXPECT_EQ(load.lines, expected);
  EXPECT_EQ(load.colorCount, 4);
  EXPECT_EQ(load.palette, (std::vector<uint32_t>{0xFFFFFF, 0xFF0000, 0x00FF00, 0x000000}));
}

// In a version-1 picture TxFace carries one byte; the bit map behind it is
// read.
TEST(StoredRowsTest, VersionOneTextFaceBeforeTheBitMap) {
  KernelLeakCheck leaks;
  const std::vector<Bytes> rows = {{0xF0, 0x0F}, {0xAA, 0x55}, {0x3C, 0xC3}};
  PictureBuilder b;
  b.Preamble().HeaderV1(0, 0, 3, 16);
  // Read as two bytes, the first face would take the TxSize opcode with it.
  b.Op(0x04).U8(0x01);  // TxFace: bold
  b.Op(0x0D).U16(12);   // TxSize
  b.Op(0x04).U8(0x05);  // TxFace: bold, underlined
  b.BitMapRecord(0x90, 2, 0, 0, 3, 16).PlainRows(rows).EndPic();
  const InfoResult info = RasterInfo(b.bytes());
  ASSERT_EQ(info.status, SUCCESS);
  EXPECT_EQ(info.info.width, 16);
  EXPECT_EQ(info.info.bitsPerPixel, 1);
  const LoadResult load = LoadPicture(b.bytes(), info.info, {.throughFilter = true});
  ASSERT_EQ(load.status, SUCCESS);
  EXPECT_EQ(load.lines, rows);
}

}  // namespace
}  // namespace pict_test
