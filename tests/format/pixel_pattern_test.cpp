// Pixel patterns (the data of BkPixPat, PnPixPat, FillPixPat): their size,
// their one colour, and data that is cut short or is not a pattern.
#include "format/pixel_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "support/picture_builder.h"

namespace pict_test {
namespace {

const Bytes kBits = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

PictureBuilder::PixMap PatternMap(int pixelSize, int width, int height, int rowBytes, std::vector<uint32_t> palette) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = rowBytes;
  pm.bottom = height;
  pm.right = width;
  pm.pixelSize = pixelSize;
  pm.cmpCount = pixelSize > 8 ? 3 : 1;
  pm.cmpSize = pixelSize == 16 ? 5 : 8;
  pm.pixelType = pixelSize > 8 ? 16 : 0;
  pm.palette = std::move(palette);
  return pm;
}

struct Parsed {
  pict::Status status;
  pict::PixelPattern pattern;
  uint32_t needed = 0;
};

Parsed Parse(const Bytes& data) {
  Parsed p;
  p.status = pict::ParsePixelPattern(data, p.pattern, p.needed);
  return p;
}

struct ColourCase {
  const char* name;
  Bytes data;
  uint8_t red, green, blue;
  int pixelSize;
};

class PixelPatternColourTest : public testing::TestWithParam<ColourCase> {};

// Each pattern is followed by bytes of the next opcode: the size must stop
// at the pattern's own end.
TEST_P(PixelPatternColourTest, GivesItsColourAndItsSize) {
  const ColourCase& c = GetParam();
  Bytes data = c.data;
  data.insert(data.end(), {0x00, 0x98, 0x12, 0x34});
  const Parsed p = Parse(data);
  ASSERT_TRUE(p.status.ok());
  EXPECT_EQ(p.pattern.size, c.data.size());
  EXPECT_EQ(p.pattern.red, c.red);
  EXPECT_EQ(p.pattern.green, c.green);
  EXPECT_EQ(p.pattern.blue, c.blue);
  EXPECT_EQ(p.pattern.pixelSize, c.pixelSize);
  EXPECT_EQ(Bytes(p.pattern.bits, p.pattern.bits + 8), kBits);
}

Bytes Dither() { return PictureBuilder().PixPatDither(kBits, 0x1234, 0xABCD, 0xFF00).bytes(); }

// 8 by 8 at 8 bits: rowBytes 8, so packed rows; half the pixels index 0
// (red), half index 1 (blue).
Bytes HalfRedHalfBlue8() {
  std::vector<Bytes> rows(8, Bytes{0, 0, 0, 0, 1, 1, 1, 1});
  return PictureBuilder().PixPatFull(kBits, PatternMap(8, 8, 8, 8, {0xFF0000, 0x0000FF}), rows).bytes();
}

// 8 by 8 at 1 bit: rowBytes 1, plain rows; a quarter of the pixels black.
Bytes QuarterBlack1() {
  std::vector<Bytes> rows(8, Bytes{0xC0});
  return PictureBuilder().PixPatFull(kBits, PatternMap(1, 8, 8, 1, {0xFFFFFF, 0x000000}), rows).bytes();
}

// 6 by 2 at 2 bits in rows of 2 bytes: the 2 bits of padding after the
// sixth pixel of each row are index 3 and must not count: (0x30 + 0x60 +
// 2 x 0xF0) / 6 = 104.
Bytes Padded2() {
  std::vector<Bytes> rows(2, Bytes{0x1B, 0x3F});  // 0 1 2 3 | 0 3 (pad 3 3)
  return PictureBuilder()
      .PixPatFull(kBits, PatternMap(2, 6, 2, 2, {0x000000, 0x303030, 0x606060, 0xF0F0F0}), rows)
      .bytes();
}

// 4 bits, an index beyond the table's two entries counts as black.
Bytes BeyondTable4() {
  std::vector<Bytes> rows(2, Bytes{0x0F});  // index 0 (white), index 15 (none)
  return PictureBuilder().PixPatFull(kBits, PatternMap(4, 2, 2, 1, {0xFFFFFF, 0x808080}), rows).bytes();
}

// 130 pixels at 16 bits: rowBytes 260, so two-byte counts; pure red
// (0x7C00) and pure green (0x03E0) in halves.
Bytes Wide16() {
  Bytes row;
  for (int i = 0; i < 130; ++i) {
    const uint16_t pixel = i < 65 ? 0x7C00 : 0x03E0;
    row.push_back(static_cast<uint8_t>(pixel >> 8));
    row.push_back(static_cast<uint8_t>(pixel));
  }
  return PictureBuilder().PixPatFull(kBits, PatternMap(16, 130, 2, 260, {0}), {row, row}).bytes();
}

// 2 by 1 at 32 bits (x, R, G, B): rowBytes 8, packed.
Bytes Two32() {
  return PictureBuilder()
      .PixPatFull(kBits, PatternMap(32, 2, 1, 8, {0}), {Bytes{0, 0x10, 0x20, 0x30, 0, 0x30, 0x40, 0x51}})
      .bytes();
}

// No pixels at all: the one-bit pattern's grey (half its bits set).
Bytes Empty8() { return PictureBuilder().PixPatFull(kBits, PatternMap(8, 0, 0, 8, {0xFF0000}), {}).bytes(); }

INSTANTIATE_TEST_SUITE_P(Patterns, PixelPatternColourTest,
                         testing::Values(ColourCase{"Dither", Dither(), 0x12, 0xAB, 0xFF, 0},
                                         ColourCase{"HalfRedHalfBlue8", HalfRedHalfBlue8(), 128, 0, 128, 8},
                                         ColourCase{"QuarterBlack1", QuarterBlack1(), 191, 191, 191, 1},
                                         ColourCase{"Padded2", Padded2(), 104, 104, 104, 2},
                                         ColourCase{"BeyondTable4", BeyondTable4(), 128, 128, 128, 4},
                                         ColourCase{"Wide16", Wide16(), 128, 128, 0, 16},
                                         ColourCase{"Two32", Two32(), 0x20, 0x30, 0x41, 32},
                                         ColourCase{"Empty8", Empty8(), 128, 128, 128, 8}),
                         [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// Every prefix of a pattern is cut short: the parser asks for more than it
// was given and never for more than the whole, and a caller that gives what
// was asked for reaches the end.
TEST(PixelPatternTest, EveryPrefixAsksForMoreUpToTheWhole) {
  for (const Bytes& whole : {HalfRedHalfBlue8(), QuarterBlack1(), Wide16(), Dither()}) {
    for (size_t n = 0; n < whole.size(); ++n) {
      const Parsed p = Parse(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
      ASSERT_EQ(p.status.code, ERROR_FILE_READ) << n;
      ASSERT_GT(p.needed, n) << n;
      ASSERT_LE(p.needed, whole.size()) << n;
    }
    size_t given = 0, calls = 0;
    for (;; ++calls) {
      const Parsed p = Parse(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(given)));
      if (p.status.ok()) break;
      given = p.needed;
    }
    EXPECT_EQ(given, whole.size());
    EXPECT_LE(calls, 4u + 2u * 8u);  // head, pixel map, table head, entries, two steps a row
  }
}

// Data that cannot be a pattern is refused at once (needed 0), whatever
// follows it.
TEST(PixelPatternTest, MalformedPixelMapsAreRefused) {
  struct Case {
    const char* name;
    PictureBuilder::PixMap pm;
  };
  PictureBuilder::PixMap depth3 = PatternMap(8, 8, 8, 8, {0});
  depth3.pixelSize = 3;
  PictureBuilder::PixMap narrowRows = PatternMap(8, 9, 8, 8, {0});  // 9 pixels in 8 bytes
  PictureBuilder::PixMap upsideDown = PatternMap(8, 8, 8, 8, {0});
  upsideDown.top = 9;
  for (const Case& c : {Case{"depth3", depth3}, Case{"narrowRows", narrowRows}, Case{"upsideDown", upsideDown}}) {
    Bytes data = PictureBuilder().PixPatFull(kBits, c.pm, {}).bytes();
    data.resize(data.size() + 4096, 0);
    const Parsed p = Parse(data);
    EXPECT_EQ(p.status.code, ERROR_FILE_READ) << c.name;
    EXPECT_EQ(p.needed, 0u) << c.name;
  }
}

// A PackBits group that would run past its row is cut at the row's end;
// the count alone decides where the row's bytes end.
TEST(PixelPatternTest, PackedGroupsAreCutAtTheRowEnd) {
  PictureBuilder b;
  b.PixPatFull(kBits, PatternMap(8, 8, 1, 8, {0x000000, 0xFFFFFF}), {});
  b.PackedRow({0x81, 0x01, 0x00, 0x00}, false);  // a run of 128 ones, then a stray literal
  const Parsed p = Parse(b.bytes());
  ASSERT_TRUE(p.status.ok());
  EXPECT_EQ(p.pattern.size, b.size());
  EXPECT_EQ(p.pattern.red, 255);
}

}  // namespace
// A pattern's colour table places its colours as a bit map's does: by the
// entries' value fields, or in order in a device's table.
TEST(PixelPatternTest, ColourTableEntriesArePlacedByTheirValues) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "device table" : "value fields");
    PictureBuilder::PixMap pm = PatternMap(8, 8, 8, 8, {0xFF0000, 0x0000FF});
    pm.values = {1, 0};  // red is value 1, blue value 0
    pm.ctFlags = device ? 0x8000 : 0;
    const Parsed p = Parse(PictureBuilder().PixPatFull(kBits, pm, std::vector<Bytes>(8, Bytes(8, 0))).bytes());
    ASSERT_EQ(p.status, pict::kSuccess);
    EXPECT_EQ(p.pattern.red, device ? 255 : 0);
    EXPECT_EQ(p.pattern.blue, device ? 0 : 255);
  }
}

}  // namespace pict_test
