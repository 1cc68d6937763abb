// The header and the opcode scanner, on pictures built in the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pict_read/opcode_scanner.h"
#include "pict_read/picture_header.h"
#include "platform/kernel/kernel.h"
#include "raster_read/raster_read_helpers.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

struct Scanned {
  pict::Status header;
  pict::Status status;
  pict::BitMapScan scan;
  int32_t position = 0;
};

Scanned Scan(const Bytes& picture) {
  KernelLeakCheck leaks;
  Scanned result;
  const OpenPicture open(picture, "scan");
  const int32_t file = open.handle();
  pict::PictureHeader header;
  result.header = pict::ReadPictureHeader(file, header);
  result.status = result.header;
  if (result.header.ok()) {
    result.scan.imageRect = header.frame;
    result.status = pict::ScanToBitMap(file, header.version, result.scan);
  }
  result.position = KernelFileSeek(file, 0, KERNEL_SEEK_CURRENT);
  return result;
}

// A version-2 picture whose opcodes before an 8-bit PackBitsRect come from
// `before`.
Bytes WithOpcodes(const std::function<void(PictureBuilder&)>& before) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 2, 4);
  before(b);
  b.PixMapRecord(0x98, IndexedPixMap(4, 2, 8)).PackedRows(PatternRows(2, 4), false).EndPic();
  return b.bytes();
}

struct SkipCase {
  const char* name;
  std::function<void(PictureBuilder&)> opcodes;
  int32_t expected;  // status of the scan
  int32_t opcode;    // where it stopped
};

class ScannerSkipTest : public testing::TestWithParam<SkipCase> {};

TEST_P(ScannerSkipTest, StopsWhereTheTableSays) {
  const Scanned s = Scan(WithOpcodes(GetParam().opcodes));
  EXPECT_EQ(s.status.code, GetParam().expected);
  EXPECT_EQ(s.scan.opcode, GetParam().opcode);
}

INSTANTIATE_TEST_SUITE_P(
    Opcodes, ScannerSkipTest,
    testing::Values(
        SkipCase{"Nothing", [](PictureBuilder&) {}, SUCCESS, 0x98},
        SkipCase{"ClipRegionBySize", [](PictureBuilder& b) { b.ClipRect(0, 0, 2, 4); }, SUCCESS, 0x98},
        SkipCase{"LongTextThenPad",
                 [](PictureBuilder& b) {
                   b.Op(0x28).Point(1, 1).U8(4).Raw({'t', 'e', 's', 't'});
                 },
                 SUCCESS, 0x98},
        SkipCase{"DHDVText",
                 [](PictureBuilder& b) {
                   b.Op(0x2B).U8(1).U8(1).U8(3).Raw({'a', 'b', 'c'});
                 },
                 SUCCESS, 0x98},
        SkipCase{"LongComment",
                 [](PictureBuilder& b) {
                   b.Op(0xA1).U16(100).U16(3).Raw({1, 2, 3});
                 },
                 SUCCESS, 0x98},
        SkipCase{"Length16", [](PictureBuilder& b) { b.Op(0xA5).U16(4).U32(0xFFFFFFFF); }, SUCCESS, 0x98},
        SkipCase{"Length32", [](PictureBuilder& b) { b.Op(0x8100).U32(6).Zeros(6); }, SUCCESS, 0x98},
        SkipCase{"RegionOpcodeBySize", [](PictureBuilder& b) { b.Op(0x81).U16(10).Rect(0, 0, 1, 1); }, SUCCESS, 0x98},
        SkipCase{"ReservedFixedSizes",
                 [](PictureBuilder& b) {
                   b.Op(0x0100).U16(0).Op(0x0200).U32(0).Op(0x0BFF).Zeros(22).Op(0x0C00).Zeros(24);
                   b.Op(0x7F00).Zeros(254).Op(0x8000).Op(0x00B0).Op(0x002E).U16(4).Zeros(4).Op(0x0060).Zeros(12);
                 },
                 SUCCESS, 0x98},
        // A self-sized record whose size cannot count its own field does not
        // hold the scan: nothing more is skipped.
        SkipCase{"SelfSizeZero", [](PictureBuilder& b) { b.Op(0x01).U16(0); }, SUCCESS, 0x98},
        SkipCase{"SelfSizeOne", [](PictureBuilder& b) { b.Op(0x84).U16(1); }, SUCCESS, 0x98},
        // Reserved opcodes carry a length that does not count itself.
        SkipCase{"ReservedLengthThenData",
                 [](PictureBuilder& b) {
                   b.Op(0x24).U16(4).U32(0xFFFFFFFF).Op(0x2F).U16(0).Op(0x92).U16(5).Zeros(5);
                   b.Op(0x9C).U16(2).U16(0x00FF);
                 },
                 SUCCESS, 0x98},
        SkipCase{"EndFirst", [](PictureBuilder& b) { b.EndPic(); }, pict::END_OF_PICTURE, 0xFF},
        SkipCase{"Polygon", [](PictureBuilder& b) { b.Op(0x70).U16(10).Rect(0, 0, 1, 1); }, pict::PICTURE_IS_DRAWING,
                 0x70},
        SkipCase{"PixPatCutShort", [](PictureBuilder& b) { b.Op(0x12); }, ERROR_FILE_READ, 0},
        SkipCase{"DitherPixPat",
                 [](PictureBuilder& b) { b.Op(0x13).PixPatDither(Bytes(8, 0x55), 0x1000, 0x2000, 0x3000); }, SUCCESS,
                 0x98},
        SkipCase{"FullPixPatPlainRows",
                 [](PictureBuilder& b) {
                   PictureBuilder::PixMap pm = IndexedPixMap(8, 8, 1);  // rowBytes 2: plain rows
                   b.Op(0x12).PixPatFull(Bytes(8, 0), pm, std::vector<Bytes>(8, Bytes{0x3C, 0x00}));
                 },
                 SUCCESS, 0x98},
        SkipCase{"FullPixPatPackedRowsOddLength",
                 [](PictureBuilder& b) {
                   PictureBuilder::PixMap pm = IndexedPixMap(8, 8, 8);
                   pm.palette = {0xFF0000, 0x00FF00, 0x0000FF};
                   b.Op(0x14).PixPatFull(Bytes(8, 0), pm, PatternRows(8, 8));
                   if (b.size() % 2 == 0) b.U16(0x0000);  // a NOP, then the pad byte after odd data
                 },
                 SUCCESS, 0x98},
        SkipCase{"CompressedQuickTimeThenBitMap", [](PictureBuilder& b) { b.Op(0x8200).U32(4).U32(0); }, SUCCESS, 0x98},
        SkipCase{"UncompressedQuickTimeOddLength",
                 [](PictureBuilder& b) {
                   b.Op(0x8201).U32(3).Raw({1, 2, 3});
                 },
                 SUCCESS, 0x98},
        SkipCase{"QuickTimeLengthPastTheEnd", [](PictureBuilder& b) { b.Op(0x8200).U32(0x7FFFFFF0); },
                 ERROR_UNSUPPORTED_COMPRESSION, 0x8200},
        SkipCase{"LengthPastTheEnd", [](PictureBuilder& b) { b.Op(0xD0).U32(0xFFFFFFF0); }, ERROR_FILE_READ, 0},
        SkipCase{"ReservedLeftToTheDrawing", [](PictureBuilder& b) { b.Op(0x9000); }, pict::PICTURE_IS_DRAWING,
                 0x9000}),
    [](const testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

TEST(ScannerTest, PackBitsRectGivesPixelSizeAndCmpCount) {
  const Bytes picture = WithOpcodes([](PictureBuilder& b) { b.ClipRect(0, 0, 2, 4); });
  const Scanned s = Scan(picture);
  ASSERT_EQ(s.status, pict::kSuccess);
  EXPECT_EQ(s.scan.depthFactor1, 8);
  EXPECT_EQ(s.scan.depthFactor2, 1);
  EXPECT_EQ(s.scan.isPackBitsRect, 1);
  EXPECT_EQ(s.scan.packed, 1);
  EXPECT_EQ(s.scan.hasRegion, 0);
  EXPECT_EQ(s.scan.recordOffset, 552 + 12);  // behind the 12-byte clip record
  EXPECT_EQ(s.position, 552 + 12 + 2 + 34);  // at planeBytes
}

TEST(ScannerTest, DirectRecordsGiveCmpCountAndCmpSize) {
  for (int pixelSize : {16, 32}) {
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, 1, 2).DirectRecord(0x9A, DirectPixMap(2, 1, pixelSize, 3));
    const Scanned s = Scan(b.bytes());
    ASSERT_EQ(s.status, pict::kSuccess);
    EXPECT_EQ(s.scan.depthFactor1 * s.scan.depthFactor2, pixelSize == 16 ? 15 : 24);
    EXPECT_EQ(s.scan.isPackBitsRect, 0);
    EXPECT_EQ(s.position, 552 + 2 + 38);  // planeBytes of a direct record
  }
}

// QuickDraw tells a pixel map from a bit map by rowBytes' high bit alone,
// whatever the fields behind bounds hold.
TEST(ScannerTest, RowBytesHighBitTellsAPixelMapFromABitMap) {
  for (const bool flag : {true, false}) {
    SCOPED_TRACE(flag ? "pixel map" : "bit map");
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, 50, 60);
    // bounds, then what a bit map reads as srcRect
    b.Op(0x98).U16((flag ? 0x8000 : 0) | 4).Rect(0, 0, 2, 4).Rect(3, 5, 7, 9);
    const size_t recordStart = b.size();
    b.Zeros(10).U16(8).U16(1).U16(8).Zeros(16);  // pixelSize 8, cmpCount 1, cmpSize 8
    const Scanned s = Scan(b.bytes());
    ASSERT_EQ(s.status, pict::kSuccess);
    EXPECT_EQ(s.scan.bitMapInVersion2, flag ? 0 : 1);
    EXPECT_EQ(s.scan.depthFactor1 * s.scan.depthFactor2, flag ? 8 : 1);
    if (flag) {
      EXPECT_EQ(s.scan.imageRect.bottom, 50);  // the frame stays the image
      EXPECT_EQ(s.position, static_cast<int32_t>(recordStart) - 18 + 34);
    } else {
      EXPECT_EQ(s.scan.imageRect.top, 3);
      EXPECT_EQ(s.scan.imageRect.right, 9);
      EXPECT_EQ(s.position, static_cast<int32_t>(recordStart) - 18 + 28);
    }
  }
}

TEST(ScannerTest, VersionOneBitMapReadsItsSrcRect) {
  PictureBuilder b;
  b.Preamble().HeaderV1(0, 0, 9, 9).Op(0x11).U8(1).Op(0x01).U16(10).Rect(0, 0, 9, 9);
  b.BitMapRecord(0x90, 2, 1, 2, 5, 10);
  const Scanned s = Scan(b.bytes());
  ASSERT_EQ(s.status, pict::kSuccess);
  EXPECT_EQ(s.scan.opcode, 0x90);
  EXPECT_EQ(s.scan.packed, 0);
  EXPECT_EQ(pict::RectHeight(s.scan.imageRect), 4);
}

TEST(HeaderTest, RefusesBrokenVersionTwoMarks) {
  Bytes picture = WithOpcodes([](PictureBuilder&) {});
  picture[527] = 0x01;  // 00 11 02 FF 0C 01
  EXPECT_EQ(Scan(picture).header.code, ERROR_FILE_READ);
  EXPECT_EQ(Scan(Bytes(520, 0)).header.code, ERROR_FILE_READ);
}

}  // namespace
}  // namespace pict_test
