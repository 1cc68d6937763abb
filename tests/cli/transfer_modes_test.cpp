// QuickDraw's transfer modes on the pixels below, rendered by `pict convert`
// at 1:1: a table of pen modes (PnMode) painting over two colours, the
// highlight of HiliteMode, and text and lines in their modes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cli/cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

using Rgb = std::array<int, 3>;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBelow{64, 128, 192};  // the left half's colour; the right half is white

NetpbmImage Render(const std::string& name, const Bytes& picture) {
  const std::string path = WriteTempFile(name + ".pict", picture);
  const std::string out = TempDir() + "/" + name + ".ppm";
  const RunResult run = RunPict({"convert", path, out});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  EXPECT_TRUE(ReadNetpbm(out, &image)) << out;
  return image;
}

Rgb At(const NetpbmImage& image, int x, int y) {
  const std::vector<uint8_t> p = image.Pixel(x, y);
  return {p[0], p[1], p[2]};
}

void Rgb16(PictureBuilder& p, uint32_t opcode, const Rgb& c) {
  p.Op(opcode).U16(c[0] * 257).U16(c[1] * 257).U16(c[2] * 257);
}

// A 20 by 10 frame: its left half kBelow, its right half white; then a
// paintRect of the whole frame in (192, 64, 32) with PnMode `mode` and
// OpColor (128, 128, 128).
Bytes PaintInMode(int mode) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 10, 20);
  Rgb16(p, 0x1A, kBelow);
  p.Op(0x31).Rect(0, 0, 10, 10);
  Rgb16(p, 0x1A, {192, 64, 32});
  Rgb16(p, 0x1F, {128, 128, 128});  // OpColor
  p.Op(0x08).U16(mode);             // PnMode
  p.Op(0x31).Rect(0, 0, 10, 20);
  return p.EndPic().bytes();
}

struct ModeCase {
  const char* name;
  int mode;
  Rgb overBelow, overWhite;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class PenModeTest : public testing::TestWithParam<ModeCase> {};

// Written again through the drawing (`convert --vector`): the same pixels.
Bytes WrittenAgain(const std::string& name, const Bytes& picture) {
  const std::string path = WriteTempFile(name + ".pict", picture);
  const std::string again = TempDir() + "/" + name + "-again.pict";
  const RunResult run = RunPict({"convert", path, again, "--vector"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return ReadFileBytes(again);
}

TEST_P(PenModeTest, PaintsWhatTheModeMakesOfThePixelsBelow) {
  const ModeCase& c = GetParam();
  const NetpbmImage image = Render(std::string("mode-") + c.name, PaintInMode(c.mode));
  ASSERT_EQ(image.width, 20);
  EXPECT_EQ(At(image, 2, 5), c.overBelow) << "over (64, 128, 192)";
  EXPECT_EQ(At(image, 17, 5), c.overWhite) << "over white";
  const NetpbmImage again =
      Render(std::string("mode-again-") + c.name, WrittenAgain(std::string("mode-") + c.name, PaintInMode(c.mode)));
  ASSERT_EQ(again.width, 20);
  EXPECT_EQ(At(again, 2, 5), c.overBelow) << "written again, over (64, 128, 192)";
  EXPECT_EQ(At(again, 17, 5), c.overWhite) << "written again, over white";
}

// Source (192, 64, 32), OpColor (128, 128, 128), background white; the
// expected values worked out by hand from QuickDraw's definitions.
INSTANTIATE_TEST_SUITE_P(
    Modes, PenModeTest,
    testing::Values(
        ModeCase{"patCopy", 8, {192, 64, 32}, {192, 64, 32}}, ModeCase{"patOr", 9, {192, 64, 32}, {192, 64, 32}},
        ModeCase{"patXor", 10, {191, 127, 63}, {0, 0, 0}}, ModeCase{"patBic", 11, kWhite, kWhite},
        ModeCase{"notPatCopy", 12, kWhite, kWhite}, ModeCase{"notPatOr", 13, kBelow, kWhite},
        ModeCase{"notPatXor", 14, kBelow, kWhite}, ModeCase{"notPatBic", 15, kBelow, kWhite},
        ModeCase{"blend", 32, {128, 96, 112}, {223, 159, 143}},
        ModeCase{"addPin", 33, {128, 128, 128}, {128, 128, 128}}, ModeCase{"addOver", 34, {0, 192, 224}, {191, 63, 31}},
        ModeCase{"subPin", 35, {128, 128, 160}, {128, 191, 223}},
        ModeCase{"transparent", 36, {192, 64, 32}, {192, 64, 32}}, ModeCase{"addMax", 37, {192, 128, 192}, kWhite},
        ModeCase{"subOver", 38, {128, 64, 160}, {63, 191, 223}}, ModeCase{"adMin", 39, {64, 64, 32}, {192, 64, 32}},
        ModeCase{"hilite", 50, kBelow, {204, 204, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// patOr with a pattern: its set bits paint, its clear bits leave what is
// below; patXor inverts under the set bits alone.
TEST(PatternModes, ClearBitsLeaveThePixelsBelow) {
  for (const auto& [mode, setColour] : {std::pair<int, Rgb>{9, {192, 64, 32}}, {10, {191, 127, 63}}}) {
    PictureBuilder p;
    p.Preamble().HeaderV2(0, 0, 10, 20);
    Rgb16(p, 0x1A, kBelow);
    p.Op(0x31).Rect(0, 0, 10, 20);
    Rgb16(p, 0x1A, {192, 64, 32});
    p.Op(0x09).Raw({0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0});  // PnPat: columns 0-3 of each 8
    p.Op(0x08).U16(mode);
    p.Op(0x31).Rect(0, 0, 10, 20);
    const NetpbmImage image = Render("pattern-mode-" + std::to_string(mode), p.EndPic().bytes());
    EXPECT_EQ(At(image, 1, 1), setColour) << "mode " << mode << ", a set bit";
    EXPECT_EQ(At(image, 9, 1), setColour) << "mode " << mode << ", a set bit of the next repeat";
    EXPECT_EQ(At(image, 5, 1), kBelow) << "mode " << mode << ", a clear bit";
  }
}

void ExpectHighlighted(const NetpbmImage& image);

// HiliteMode then invertRect: the background colour becomes the highlight
// colour (HiliteColor), the highlight colour the background colour, other
// colours stay; without HiliteMode the same verb inverts.
TEST(Highlighting, SwapsTheBackgroundAndTheHighlightColour) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 10, 30);
  Rgb16(p, 0x1A, {200, 30, 40});
  p.Op(0x31).Rect(0, 0, 10, 10);  // red
  Rgb16(p, 0x1A, {255, 255, 0});
  p.Op(0x31).Rect(0, 10, 10, 20);         // yellow: the highlight colour below
  Rgb16(p, 0x1D, {255, 255, 0});          // HiliteColor yellow
  p.Op(0x1C).Op(0x33).Rect(0, 0, 5, 30);  // HiliteMode, invertRect of the top half
  p.Op(0x33).Rect(5, 0, 10, 30);          // invertRect of the bottom half
  const Bytes picture = p.EndPic().bytes();
  for (const bool again : {false, true}) {
    const NetpbmImage image =
        Render(again ? "hilite-again" : "hilite", again ? WrittenAgain("hilite", picture) : picture);
    ExpectHighlighted(image);
  }
}

void ExpectHighlighted(const NetpbmImage& image) {
  EXPECT_EQ(At(image, 5, 2), (Rgb{200, 30, 40})) << "a colour of its own stays";
  EXPECT_EQ(At(image, 15, 2), kWhite) << "the highlight colour becomes the background";
  EXPECT_EQ(At(image, 25, 2), (Rgb{255, 255, 0})) << "the background becomes the highlight colour";
  EXPECT_EQ(At(image, 5, 7), (Rgb{55, 225, 215})) << "inverted, once HiliteMode has been used";
  EXPECT_EQ(At(image, 25, 7), (Rgb{0, 0, 0})) << "inverted white";
}

// Lines in addMax over black and white: the line's colour where it crosses
// black, white where it crosses white (the stripes over text of a picture).
TEST(PenModes, LineInAddMax) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 10, 20);
  p.Op(0x31).Rect(0, 0, 10, 10);  // black left half
  Rgb16(p, 0x1A, {0, 153, 0});
  p.Op(0x07).U16(4).U16(4);
  p.Op(0x08).U16(37);
  p.Op(0x20).U16(3).U16(0).U16(3).U16(16);  // Line (3, 0) to (3, 16): covers rows 3 to 6
  const NetpbmImage image = Render("line-add-max", p.EndPic().bytes());
  EXPECT_EQ(At(image, 4, 4), (Rgb{0, 153, 0}));
  EXPECT_EQ(At(image, 15, 4), kWhite);
  EXPECT_EQ(At(image, 4, 8), (Rgb{0, 0, 0})) << "below the line";
}

// Text in srcBic over black: its glyphs in the background colour.
TEST(TextModes, SrcBicDrawsTheGlyphsInTheBackgroundColour) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 40, 60);
  p.Op(0x31).Rect(0, 0, 40, 60);
  p.Op(0x05).U16(3);   // TxMode srcBic
  p.Op(0x0D).U16(36);  // TxSize
  p.Op(0x28).U16(34).U16(2).U8(2).Raw({'W', 'W'});
  const NetpbmImage image = Render("text-bic", p.EndPic().bytes());
  int white = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) white += At(image, x, y) == kWhite;
  EXPECT_GT(white, 100) << "the glyphs show in white";
}

// A plain 1-bit bit map (its left 8 columns set) drawn in `mode` over a
// frame of 16 by 4 whose columns 0 to 3 are black.
Bytes BitMapInMode(int mode) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 4, 16);
  p.Op(0x31).Rect(0, 0, 4, 4);
  p.Op(0x90).U16(2).Rect(0, 0, 4, 16).Rect(0, 0, 4, 16).Rect(0, 0, 4, 16).U16(mode);
  for (int row = 0; row < 4; ++row) p.Raw({0xFF, 0x00});
  return p.EndPic().bytes();
}

TEST(BitMapModes, OneBitModesOfABitMapInADrawing) {
  constexpr Rgb kBlack{0, 0, 0};
  struct Case {
    int mode;
    Rgb column1, column5, column12;  // below black / white under set bits, white under clear bits
  };
  for (const Case& c : {Case{1, kBlack, kBlack, kWhite},     // srcOr
                        Case{2, kWhite, kBlack, kWhite},     // srcXor
                        Case{3, kWhite, kWhite, kWhite},     // srcBic
                        Case{5, kBlack, kWhite, kBlack},     // notSrcOr
                        Case{4, kWhite, kWhite, kBlack}}) {  // notSrcCopy
    const NetpbmImage image = Render("bit-map-mode-" + std::to_string(c.mode), BitMapInMode(c.mode));
    EXPECT_EQ(At(image, 1, 1), c.column1) << "mode " << c.mode;
    EXPECT_EQ(At(image, 5, 1), c.column5) << "mode " << c.mode;
    EXPECT_EQ(At(image, 12, 1), c.column12) << "mode " << c.mode;
  }
}

// An 8-bit pixel map of (192, 64, 32) drawn in an arithmetic mode over the
// two colours of PaintInMode, with OpColor (128, 128, 128): exact in raster
// renders, as the pen modes are.
TEST(BitMapModes, ArithmeticModesOfAPixelMapAreExact) {
  for (const ModeCase& c :
       {ModeCase{"blend", 32, {128, 96, 112}, {223, 159, 143}},
        ModeCase{"addPin", 33, {128, 128, 128}, {128, 128, 128}},
        ModeCase{"subOver", 38, {128, 64, 160}, {63, 191, 223}}, ModeCase{"addMax", 37, {192, 128, 192}, kWhite}}) {
    PictureBuilder p;
    p.Preamble().HeaderV2(0, 0, 10, 20);
    Rgb16(p, 0x1A, kBelow);
    p.Op(0x31).Rect(0, 0, 10, 10);
    Rgb16(p, 0x1F, {128, 128, 128});  // OpColor
    PictureBuilder::PixMap pm;
    pm.rowBytes = 20;
    pm.bottom = 10;
    pm.right = 20;
    pm.palette = {0xC04020};
    pm.mode = c.mode;
    p.PixMapRecord(0x98, pm).PackedRows(std::vector<Bytes>(10, Bytes(20, 0)), false);
    const NetpbmImage image = Render(std::string("bit-map-") + c.name, p.EndPic().bytes());
    EXPECT_EQ(At(image, 2, 5), c.overBelow) << c.name << " over (64, 128, 192)";
    EXPECT_EQ(At(image, 17, 5), c.overWhite) << c.name << " over white";
  }
}

}  // namespace
}  // namespace pict_test
