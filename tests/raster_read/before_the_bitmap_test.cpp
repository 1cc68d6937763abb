// What real pictures hold before their bit map, through fltInfo and fltLoad:
// pixel patterns, QuickTime images with a bit map behind them for readers
// without QuickTime.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "raster_read/raster_read_helpers.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

constexpr int kWidth = 12, kHeight = 3;

// A version-2 picture: `before` is written ahead of one 8-bit PackBitsRect
// of kWidth x kHeight holding `rows`.
Bytes BitMapBehind(const std::function<void(PictureBuilder&)>& before, const std::vector<Bytes>& rows) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, kHeight, kWidth);
  before(b);
  b.PixMapRecord(0x98, IndexedPixMap(kWidth, kHeight, 8)).PackedRows(rows, false).EndPic();
  return b.bytes();
}

// A 64 x 64 pattern of 8 bits whose packed rows alone take more than the
// first read of a pattern (4096 bytes).
void LargePattern(PictureBuilder& b) {
  PictureBuilder::PixMap pm = IndexedPixMap(64, 64, 8);
  std::vector<Bytes> rows;
  for (int r = 0; r < 64; ++r) {
    Bytes row(64);
    for (int i = 0; i < 64; ++i) row[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + r * 13);
    rows.push_back(row);
  }
  b.Op(0x14).PixPatFull(Bytes(8, 0xF0), pm, rows);
}

TEST(BeforeTheBitMapTest, PixelPatternsAndQuickTimeArePassedToTheBitMap) {
  KernelLeakCheck leaks;
  const std::vector<Bytes> rows = PatternRows(kHeight, kWidth, 5);
  struct Case {
    const char* name;
    std::function<void(PictureBuilder&)> before;
  };
  const Case cases[] = {
      {"BkPixPatDither", [](PictureBuilder& b) { b.Op(0x12).PixPatDither(Bytes(8, 0x11), 0xFFFF, 0, 0x8000); }},
      {"PnPixPatPlain1Bit",
       [](PictureBuilder& b) {
         b.Op(0x13).PixPatFull(Bytes(8, 0xAA), IndexedPixMap(8, 8, 1), std::vector<Bytes>(8, Bytes{0x0F, 0}));
       }},
      {"FillPixPatLarge", LargePattern},
      {"ThreePatterns",
       [](PictureBuilder& b) {
         b.Op(0x12).PixPatDither(Bytes(8, 0), 0, 0, 0);
         b.Op(0x13).PixPatFull(Bytes(8, 0), IndexedPixMap(16, 2, 4), PatternRows(2, 8));
         LargePattern(b);
       }},
      {"CompressedQuickTime",
       [](PictureBuilder& b) {
         b.Op(0x8200).U32(6).Raw({'j', 'p', 'e', 'g', 0, 0});
       }},
      {"UncompressedQuickTimeOdd",
       [](PictureBuilder& b) {
         b.Op(0x8201).U32(5).Raw({'r', 'a', 'w', ' ', 0});
       }},
      {"PatternThenQuickTime",
       [](PictureBuilder& b) {
         b.Op(0x12).PixPatDither(Bytes(8, 0x11), 1, 2, 3);
         b.Op(0x8200).U32(4).U32(0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes picture = BitMapBehind(c.before, rows);
    const InfoResult info = RasterInfo(picture);
    ASSERT_EQ(info.status, SUCCESS);
    EXPECT_EQ(info.info.width, kWidth);
    EXPECT_EQ(info.info.height, kHeight);
    EXPECT_EQ(info.info.bitsPerPixel, 8);
    const LoadResult load = LoadPicture(picture, MakeInfo(kWidth, kHeight, 8), {.throughFilter = true});
    ASSERT_EQ(load.status, SUCCESS);
    EXPECT_EQ(load.lines, rows);
  }
}

// Without a bit map behind it the QuickTime image is all the picture holds:
// raster information says so, whatever ends the scan.
TEST(BeforeTheBitMapTest, QuickTimeWithoutABitMapIsUnsupportedCompression) {
  KernelLeakCheck leaks;
  const auto quickTimeThen = [](const std::function<void(PictureBuilder&)>& after) {
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, kHeight, kWidth).Op(0x8201).U32(4).U32(0);
    after(b);
    return b.bytes();
  };
  for (const Bytes& picture : {quickTimeThen([](PictureBuilder& b) { b.EndPic(); }),
                               quickTimeThen([](PictureBuilder& b) { b.Op(0xA1).U16(0).U16(2).U16(0).EndPic(); }),
                               quickTimeThen([](PictureBuilder&) {}),  // cut after the image
                               quickTimeThen([](PictureBuilder& b) { b.Op(0x9000); })}) {
    EXPECT_EQ(LoadPicture(picture, MakeInfo(kWidth, kHeight, 8)).status, ERROR_UNSUPPORTED_COMPRESSION);
  }
}

// A pattern cut by the end of the file, or one that is not a pattern, stops
// the scan as a short read.
TEST(BeforeTheBitMapTest, BrokenPatternsAreShortReads) {
  KernelLeakCheck leaks;
  PictureBuilder whole;
  whole.Preamble().HeaderV2(0, 0, kHeight, kWidth);
  LargePattern(whole);
  for (size_t cut : {whole.size() - 1, whole.size() - 300, whole.size() - 4000}) {
    Bytes picture = whole.bytes();
    picture.resize(cut);
    EXPECT_EQ(LoadPicture(picture, MakeInfo(kWidth, kHeight, 8)).status, ERROR_FILE_READ) << cut;
  }
  PictureBuilder::PixMap depth5 = IndexedPixMap(8, 8, 8);
  depth5.pixelSize = 5;
  const Bytes notAPattern =
      BitMapBehind([&](PictureBuilder& b) { b.Op(0x13).PixPatFull(Bytes(8, 0), depth5, PatternRows(8, 8)); },
                   PatternRows(kHeight, kWidth));
  EXPECT_EQ(LoadPicture(notAPattern, MakeInfo(kWidth, kHeight, 8)).status, ERROR_FILE_READ);
}

}  // namespace
}  // namespace pict_test
