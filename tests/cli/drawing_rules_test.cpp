// Small drawings, one for each of QuickDraw's drawing rules, rendered through
// the plug-in (fltInfo and fltLoad, as any host calls them) and through
// `pict convert`, with the pixels inside and outside each shape checked; and
// each drawing written again through its drawing (`pict convert --vector`),
// which must render the same. Bit maps among them are clipped by their mask
// regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "cli/cli_helpers.h"
#include "support/image_encoders.h"
#include "support/picture_builder.h"
#include "support/quicktime_pictures.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

using Rgb = std::array<int, 3>;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

// A pixel that must have a colour, give or take `tolerance` per channel.
struct Probe {
  int x, y;
  Rgb colour;
  const char* what;
};

struct RuleCase {
  const char* name;
  Bytes picture;
  int width, height;  // the image: the frame's size at 72 dpi, or --size
  std::vector<std::string> size;
  std::vector<Probe> probes;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// A version-2 picture of frame (0, 0, height, width) with `body` as its opcodes.
PictureBuilder Picture(int height, int width, int version = 2) {
  PictureBuilder p;
  p.Preamble();
  if (version == 1)
    p.HeaderV1(0, 0, height, width);
  else
    p.HeaderV2(0, 0, height, width);
  return p;
}

Bytes Done(PictureBuilder& p) { return p.EndPic().bytes(); }

Bytes PaintInTheForeground() {
  PictureBuilder p = Picture(40, 60);
  p.Op(0x1A).U16(0xFFFF).U16(0).U16(0);  // RGBFgCol red
  p.Op(0x31).Rect(10, 10, 30, 50);       // paintRect
  return Done(p);
}

Bytes FillWithAPattern() {
  PictureBuilder p = Picture(40, 60);
  p.Op(0x0A).Raw({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});  // FillPat: half the bits
  p.Op(0x34).Rect(10, 10, 30, 50);                                   // fillRect
  return Done(p);
}

Bytes EraseInTheBackground() {
  PictureBuilder p = Picture(40, 60);
  p.Op(0x31).Rect(0, 0, 40, 60);         // paintRect black, the whole frame
  p.Op(0x1B).U16(0).U16(0).U16(0xFFFF);  // RGBBkCol blue
  p.Op(0x32).Rect(10, 10, 30, 50);       // eraseRect
  return Done(p);
}

// invertRect over a picture half black, half white.
Bytes InvertWhatLiesBelow() {
  PictureBuilder p = Picture(40, 60);
  p.Op(0x31).Rect(0, 0, 40, 30);    // paintRect: the left half black
  p.Op(0x33).Rect(10, 10, 30, 50);  // invertRect across both halves
  return Done(p);
}

Bytes FrameInsideTheShape() {
  PictureBuilder p = Picture(40, 60);
  p.Op(0x07).U16(4).U16(4);         // PnSize 4 by 4
  p.Op(0x30).Rect(10, 10, 30, 50);  // frameRect
  return Done(p);
}

Bytes WedgeOfAPaintedArc() {
  PictureBuilder p = Picture(40, 40);
  p.Op(0x61).Rect(0, 0, 40, 40).U16(0).U16(90);  // paintArc from 12 o'clock, a quarter clockwise
  return Done(p);
}

Bytes FramedArc() {
  PictureBuilder p = Picture(40, 40);
  p.Op(0x07).U16(3).U16(3);
  p.Op(0x60).Rect(0, 0, 40, 40).U16(90).U16(90);  // frameArc from 3 o'clock to 6 o'clock
  return Done(p);
}

Bytes RoundedCorners() {
  PictureBuilder p = Picture(40, 60);
  p.Op(0x0B).U16(24).U16(24);     // OvSize
  p.Op(0x41).Rect(0, 0, 40, 60);  // paintRRect
  return Done(p);
}

// An L: rows 0 to 20 from h 0 to 60, rows 20 to 40 from h 0 to 20.
Bytes RegionOfSpans() {
  PictureBuilder p = Picture(40, 60);
  p.Op(0x81).U16(10 + 2 * 13).Rect(0, 0, 40, 60);  // paintRgn
  p.U16(0).U16(0).U16(60).U16(0x7FFF);
  p.U16(20).U16(20).U16(60).U16(0x7FFF);
  p.U16(40).U16(0).U16(20).U16(0x7FFF);
  p.U16(0x7FFF);
  return Done(p);
}

// frameRgn of the same L with a pen of 2: the pixels of the L within 2 of
// its outside.
Bytes FramedRegion() {
  PictureBuilder p = Picture(40, 60);
  p.Op(0x07).U16(2).U16(2);
  p.Op(0x80).U16(10 + 2 * 13).Rect(0, 0, 40, 60);  // frameRgn
  p.U16(0).U16(0).U16(60).U16(0x7FFF);
  p.U16(20).U16(20).U16(60).U16(0x7FFF);
  p.U16(40).U16(0).U16(20).U16(0x7FFF);
  p.U16(0x7FFF);
  return Done(p);
}

// FillPixPat of a full 8 by 8 pattern of one-bit pixels, a checkerboard of
// red and blue: it fills in its pixels, aligned to the picture's origin.
Bytes PixelPatternCheckerboard() {
  PictureBuilder p = Picture(40, 60);
  p.Op(0x14).U16(1).Raw({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
  p.U16(0x8001).Rect(0, 0, 8, 8);  // rowBytes 1, bounds
  p.U16(0).U16(0).U32(0).U32(72u << 16).U32(72u << 16).U16(0).U16(1).U16(1).U16(1).U32(0).U32(0).U32(0);
  p.U32(0).U16(0).U16(1);                                   // colour table: two entries
  p.U16(0).U16(0xFFFF).U16(0).U16(0);                       // 0: red
  p.U16(1).U16(0).U16(0).U16(0xFFFF);                       // 1: blue
  p.Raw({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});  // rows under 8 bytes are plain
  p.Op(0x34).Rect(10, 10, 30, 50);                          // fillRect
  return Done(p);
}

// A pixel pattern of `side` x `side` 8-bit pixels in four quadrants: red at
// the top left, blue at the top right, green at the bottom left and black at
// the bottom right. Larger than 64 a side, and no smaller pattern repeats it.
void QuadrantPattern(PictureBuilder& p, uint32_t opcode, int side) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = side;
  pm.bottom = side;
  pm.right = side;
  pm.palette = {0xFF0000, 0x0000FF, 0x00FF00, 0x000000};
  std::vector<Bytes> rows;
  for (int y = 0; y < side; ++y) {
    Bytes row;
    for (int x = 0; x < side; ++x) row.push_back(static_cast<uint8_t>((x < side / 2 ? 0 : 1) + (y < side / 2 ? 0 : 2)));
    rows.push_back(row);
  }
  p.Op(opcode).PixPatFull(Bytes(8, 0xAA), pm, rows);
}

// FillPixPat of 256 x 256 pixels (a record larger than the writer's work
// buffer): the frame filled in its pixels from the picture's origin.
Bytes LargePixelPattern() {
  PictureBuilder p = Picture(300, 300);
  QuadrantPattern(p, 0x14, 256);
  p.Op(0x34).Rect(0, 0, 300, 300);  // fillRect
  return Done(p);
}

// PnPixPat of 128 x 128 pixels and a pen of 10: a frameRect and a Line
// stroked in the pattern's pixels, aligned to the picture's origin as fills.
Bytes PenPixelPattern() {
  PictureBuilder p = Picture(155, 160);
  QuadrantPattern(p, 0x13, 128);
  p.Op(0x07).U16(10).U16(10);                    // PnSize
  p.Op(0x30).Rect(10, 10, 130, 150);             // frameRect
  p.Op(0x20).U16(140).U16(0).U16(140).U16(100);  // Line along v 140, the pen's rows 140 to 149
  return Done(p);
}

Bytes Version1ForegroundColour() {
  PictureBuilder p = Picture(40, 60, 1);
  p.Op(0x0E).U32(205);              // FgColor redColor
  p.Op(0x31).Rect(10, 10, 30, 50);  // paintRect
  return Done(p);
}

// A frame away from the origin, larger than its one shape: the image is the
// frame, with its margins, not the shape stretched.
Bytes FramedAwayFromTheOrigin() {
  PictureBuilder p;
  p.Preamble().HeaderV2(100, 200, 140, 260);
  p.Op(0x31).Rect(100, 200, 110, 210);  // the frame's top-left corner, 10 by 10
  return Done(p);
}

// A 4 by 4 pixel map of an 8-bit colour table (red, blue, white) placed at
// (10, 10)-(30, 30) of a 60 by 40 frame, a line from (5, 5) to (38, 38) over
// it, and text at (48, 4).
Bytes BitMapLineAndText() {
  PictureBuilder p = Picture(40, 60);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 4;
  pm.bottom = 4;
  pm.right = 4;
  pm.palette = {0xFF0000, 0x0000FF, 0xFFFFFF};
  pm.dstTop = 10;
  pm.dstLeft = 10;
  pm.dstBottom = 30;
  pm.dstRight = 30;
  p.PixMapRecord(0x90, pm).PlainRows({{0, 0, 2, 2}, {0, 0, 2, 2}, {2, 2, 1, 1}, {2, 2, 1, 1}});
  p.Op(0x07).U16(2).U16(2);                  // PnSize 2 x 2
  p.Op(0x20).U16(5).U16(5).U16(37).U16(37);  // Line
  p.Op(0x0D).U16(12);                        // TxSize
  p.Op(0x28).U16(12).U16(48).U8(2).Raw({'M', 'M'}).Align();
  return Done(p);
}

// paintRect of the whole frame after a Clip: to a rectangle, to an empty
// rectangle, to the L of RegionOfSpans, and to a rectangle and then back to
// the frame (a second paintRect in red, which covers everything).
Bytes PaintAfterClip(int top, int left, int bottom, int right) {
  PictureBuilder p = Picture(40, 60);
  p.ClipRect(top, left, bottom, right);
  p.Op(0x31).Rect(0, 0, 40, 60);
  return Done(p);
}

Bytes PaintAfterRegionClip() {
  PictureBuilder p = Picture(40, 60);
  p.Op(0x01).Region(0, 0, 40, 60, {{0, 0, 60}, {20, 20, 60}, {40, 0, 20}});
  p.Op(0x31).Rect(0, 0, 40, 60);
  return Done(p);
}

Bytes ClipLiftedAgain() {
  PictureBuilder p = Picture(40, 60);
  p.ClipRect(10, 10, 20, 20);
  p.Op(0x31).Rect(0, 0, 40, 60);         // black, clipped
  p.ClipRect(0, 0, 40, 60);              // the frame: clips nothing
  p.Op(0x1A).U16(0xFFFF).U16(0).U16(0);  // RGBFgCol red
  p.Op(0x31).Rect(30, 0, 40, 60);        // the bottom rows in red, unclipped
  return Done(p);
}

struct Destination {
  int top, left, bottom, right;
};

// A red 10 by 10 pixel map as a PackBitsRgn at `destination` of a frame of
// `width` by `height`, drawn through the mask region that `region` writes.
template <typename Region>
Bytes MaskedBitMap(int height, int width, Destination destination, Region&& region) {
  PictureBuilder p = Picture(height, width);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 10;
  pm.bottom = 10;
  pm.right = 10;
  pm.palette = {0xFF0000};
  pm.dstTop = destination.top;
  pm.dstLeft = destination.left;
  pm.dstBottom = destination.bottom;
  pm.dstRight = destination.right;
  p.PixMapRecord(0x99, pm);
  region(p);
  p.PackedRows(std::vector<Bytes>(10, Bytes(10, 0)), false);
  return Done(p);
}

// The mask: the columns x of every row y with x % 3 == y % 3, 150 rows of
// 250 columns. Every line toggles two thirds of its points: some 50 KB of
// region, more than one record holds, so that it is written again in parts.
Bytes MaskOfManyPoints() {
  return MaskedBitMap(150, 300, {0, 0, 150, 250}, [](PictureBuilder& p) {
    std::vector<std::vector<int>> lines;
    std::vector<int> above;
    for (int y = 0; y <= 150; ++y) {
      std::vector<int> ends;
      for (int x = y % 3; y < 150 && x < 250; x += 3) ends.insert(ends.end(), {x, x + 1});
      std::vector<int> line = {y};
      std::set_symmetric_difference(above.begin(), above.end(), ends.begin(), ends.end(), std::back_inserter(line));
      lines.push_back(line);
      above = ends;
    }
    p.Region(0, 0, 150, 250, lines);
  });
}

// A 60 by 40 pixel map filling the frame, its left half red and its right
// half blue, with a caption over it: a line from (5, 5) to (50, 35) and text.
// Such a picture is a drawing although its bit map covers the frame.
Bytes CaptionOverAWholeBitMap() {
  PictureBuilder p = Picture(40, 60);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 60;
  pm.bottom = 40;
  pm.right = 60;
  pm.palette = {0xFF0000, 0x0000FF};
  Bytes row(60, 0);
  std::fill(row.begin() + 30, row.end(), 1);
  p.PixMapRecord(0x98, pm).PackedRows(std::vector<Bytes>(40, row), false);
  p.Op(0x07).U16(2).U16(2);                  // PnSize 2 x 2
  p.Op(0x20).U16(5).U16(5).U16(35).U16(50);  // Line
  return Done(p);
}

// BitMapLineAndText's picture with its bit map as a QuickTime PNG image of 4
// by 4 pixels, which its matrix scales by 5 and moves to (10, 10).
Bytes QuickTimeLineAndText() {
  PictureBuilder p = Picture(40, 60);
  const uint8_t r[3] = {255, 0, 0}, w[3] = {255, 255, 255}, b[3] = {0, 0, 255};
  Pixels rgb;
  for (const uint8_t* row : {r, r, w, w, r, r, w, w, w, w, b, b, w, w, b, b}) rgb.insert(rgb.end(), row, row + 3);
  QuickTimeFields f;
  f.codec = 0x706E6720;  // 'png '
  f.width = 4;
  f.height = 4;
  f.data = EncodePng(rgb, 4, 4, 3);
  const uint32_t matrix[9] = {Fixed(5), 0, 0, 0, Fixed(5), 0, Fixed(10), Fixed(10), 0x40000000};
  std::copy(std::begin(matrix), std::end(matrix), f.matrix);
  AppendCompressedQuickTime(p, f);
  p.Op(0x07).U16(2).U16(2);                  // PnSize 2 x 2
  p.Op(0x20).U16(5).U16(5).U16(37).U16(37);  // Line
  p.Op(0x0D).U16(12);                        // TxSize
  p.Op(0x28).U16(12).U16(48).U8(2).Raw({'M', 'M'}).Align();
  return Done(p);
}

// A QuickTime image of 4 by 4 pixels alone in a frame of 60 by 40: a drawing,
// since the image does not cover the frame.
Bytes QuickTimeShortOfTheFrame() {
  PictureBuilder p = Picture(40, 60);
  Pixels rgb;
  for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {static_cast<uint8_t>(i < 8 ? 255 : 0), 0, 0});
  QuickTimeFields f;
  f.codec = 0x706E6720;  // 'png '
  f.width = 4;
  f.height = 4;
  f.data = EncodePng(rgb, 4, 4, 3);
  AppendCompressedQuickTime(p, f);
  return Done(p);
}

std::vector<RuleCase> Cases() {
  return {
      {"Paint",
       PaintInTheForeground(),
       60,
       40,
       {},
       {{30, 20, kRed, "inside"}, {5, 5, kWhite, "outside"}, {51, 20, kWhite, "right of it"}}},
      {"FillWithAPattern",
       FillWithAPattern(),
       60,
       40,
       {},
       {{30, 20, kBlack, "a set bit: row 20 is 0xAA, column 30 its bit 1"},
        {31, 20, kWhite, "a clear bit beside it"},
        {30, 21, kWhite, "row 21 is 0x55"},
        {31, 21, kBlack, "its bit 0"},
        {10, 10, kBlack, "the first pixel: the pattern starts at the picture's origin"},
        {5, 5, kWhite, "outside"}}},
      {"Erase",
       EraseInTheBackground(),
       60,
       40,
       {},
       {{30, 20, kBlue, "erased in the background colour"}, {5, 5, kBlack, "the painting around it"}}},
      {"Invert",
       InvertWhatLiesBelow(),
       60,
       40,
       {},
       {{20, 20, kWhite, "black inverted"},
        {40, 20, kBlack, "white inverted"},
        {5, 5, kBlack, "outside, black"},
        {55, 5, kWhite, "outside, white"}}},
      {"Frame",
       FrameInsideTheShape(),
       60,
       40,
       {},
       {{11, 20, kBlack, "the pen inside the left edge"},
        {13, 20, kBlack, "still the pen (4 wide)"},
        {15, 20, kWhite, "past the pen"},
        {8, 20, kWhite, "outside the shape"},
        {30, 28, kBlack, "the pen inside the bottom edge"},
        {30, 31, kWhite, "below the shape"},
        {30, 20, kWhite, "the hollow middle"}}},
      {"Wedge",
       WedgeOfAPaintedArc(),
       40,
       40,
       {},
       {{28, 10, kBlack, "the top-right quarter"}, {10, 10, kWhite, "top-left"}, {28, 30, kWhite, "bottom-right"}}},
      {"Arc",
       FramedArc(),
       40,
       40,
       {},
       {{32, 32, kBlack, "on the arc, between 3 and 6 o'clock"},
        {7, 7, kWhite, "the circle's other side"},
        {20, 20, kWhite, "the centre: an arc covers no area"}}},
      {"RoundedCorner",
       RoundedCorners(),
       60,
       40,
       {},
       {{1, 1, kWhite, "the rounded top-left corner"},
        {58, 38, kWhite, "the rounded bottom-right corner"},
        {30, 20, kBlack, "inside"},
        {1, 20, kBlack, "the middle of the left edge"}}},
      {"Region",
       RegionOfSpans(),
       60,
       40,
       {},
       {{50, 10, kBlack, "the upper band"}, {10, 30, kBlack, "the lower band"}, {50, 30, kWhite, "outside the L"}}},
      {"FramedRegion",
       FramedRegion(),
       60,
       40,
       {},
       {{30, 1, kBlack, "the top edge"},
        {30, 10, kWhite, "inside the upper band"},
        {30, 19, kBlack, "the upper band's bottom edge, where the lower band ends"},
        {1, 30, kBlack, "the left edge of the lower band"},
        {10, 30, kWhite, "inside the lower band"},
        {19, 30, kBlack, "the lower band's right edge"},
        {50, 30, kWhite, "outside the L"}}},
      {"PixelPattern",
       PixelPatternCheckerboard(),
       60,
       40,
       {},
       {{30, 20, kBlue, "row 20 is 0xAA: column 30's pixel is 1, blue"},
        {31, 20, kRed, "column 31's is 0, red"},
        {30, 21, kRed, "row 21 is 0x55"},
        {5, 5, kWhite, "outside"}}},
      {"LargePixelPattern",
       LargePixelPattern(),
       300,
       300,
       {},
       {{10, 10, kRed, "the top-left quadrant"},
        {200, 10, kBlue, "the top-right quadrant"},
        {10, 200, kGreen, "the bottom-left quadrant"},
        {200, 200, kBlack, "the bottom-right quadrant"},
        {266, 10, kRed, "the pattern again from h 256"},
        {10, 266, kRed, "and from v 256"}}},
      {"PenPixelPattern",
       PenPixelPattern(),
       160,
       155,
       {},
       {{100, 15, kBlue, "the frame's top side, in the top-right quadrant"},
        {15, 100, kGreen, "its left side, in the bottom-left quadrant"},
        {100, 125, kBlack, "its bottom side, in the bottom-right quadrant"},
        {145, 30, kRed, "its right side, in the pattern again from h 128"},
        {70, 70, kWhite, "the hollow middle"},
        {30, 145, kRed, "the line, in the pattern again from v 128"},
        {80, 145, kBlue, "the line further on"},
        {130, 145, kWhite, "past the line's end"}}},
      {"Version1FgColor", Version1ForegroundColour(), 60, 40, {}, {{30, 20, kRed, "redColor"}, {5, 5, kWhite, ""}}},
      {"FrameAtTheDefaultSize",
       FramedAwayFromTheOrigin(),
       60,
       40,
       {},
       {{5, 5, kBlack, "the shape in the frame's corner"}, {15, 15, kWhite, "the frame's margin"}}},
      {"BitMapLineAndText",
       BitMapLineAndText(),
       60,
       40,
       {},
       {{17, 12, kRed, "the bit map's top-left quarter, scaled up"},
        {27, 22, kBlue, "its bottom-right quarter"},
        {27, 12, kWhite, "its top-right quarter, white in its colour table"},
        {5, 30, kWhite, "outside the bit map"},
        {20, 20, kBlack, "the line over the bit map"},
        {36, 36, kBlack, "the line beyond it"}}},
      {"QuickTimeImageLineAndText",
       QuickTimeLineAndText(),
       60,
       40,
       {},
       {{17, 12, kRed, "the image's top-left quarter, scaled up by its matrix"},
        {27, 22, kBlue, "its bottom-right quarter"},
        {27, 12, kWhite, "its top-right quarter"},
        {5, 30, kWhite, "outside the image"},
        {12, 4, kWhite, "above the image's place"},
        {20, 20, kBlack, "the line over the image"},
        {36, 36, kBlack, "the line beyond it"}}},
      {"QuickTimeImageShortOfTheFrame",
       QuickTimeShortOfTheFrame(),
       60,
       40,
       {},
       {{1, 1, kRed, "the image's top rows"},
        {2, 3, kBlack, "its bottom rows"},
        {5, 2, kWhite, "right of the image"},
        {30, 20, kWhite, "the frame beyond it"}}},
      {"BitMapMaskedToAnL",
       MaskedBitMap(40, 60, {10, 10, 30, 30},
                    [](PictureBuilder& p) {
                      p.Region(10, 10, 30, 30, {{10, 10, 30}, {20, 20, 30}, {30, 10, 20}});
                    }),
       60,
       40,
       {},
       {{25, 15, kRed, "the mask's upper band"},
        {15, 25, kRed, "its lower band"},
        {25, 25, kWhite, "the destination outside the L"},
        {5, 5, kWhite, "outside the bit map"}}},
      {"BitMapFillingTheFrameMaskedToAnL",
       MaskedBitMap(10, 10, {0, 0, 10, 10},
                    [](PictureBuilder& p) {
                      p.Region(0, 0, 10, 10, {{0, 0, 10}, {5, 5, 10}, {10, 0, 5}});
                    }),
       10,
       10,
       {},
       {{2, 2, kRed, "the mask's upper band"}, {2, 7, kRed, "its lower band"}, {7, 7, kWhite, "the notch"}}},
      {"BitMapMaskedToARectangle",
       MaskedBitMap(40, 60, {10, 10, 30, 30}, [](PictureBuilder& p) { p.Region(15, 15, 25, 25); }),
       60,
       40,
       {},
       {{20, 20, kRed, "inside the mask"},
        {12, 12, kWhite, "the destination outside the mask"},
        {27, 20, kWhite, "right of the mask"}}},
      {"BitMapMaskOfManyPoints",
       MaskOfManyPoints(),
       300,
       150,
       {},
       {{0, 0, kRed, "x % 3 == y % 3"},
        {1, 0, kWhite, "x % 3 != y % 3"},
        {121, 148, kRed, "the last row"},
        {122, 148, kWhite, "beside it"},
        {240, 120, kRed, "far down"},
        {260, 120, kWhite, "right of the destination"}}},
      {"CaptionOverAWholeBitMap",
       CaptionOverAWholeBitMap(),
       60,
       40,
       {},
       {{10, 30, kRed, "the bit map's left half"},
        {50, 10, kBlue, "its right half"},
        {6, 6, kBlack, "the line's start"},
        {36, 26, kBlack, "the line, over the blue half"}}},
      {"ClipToARectangle",
       PaintAfterClip(10, 10, 20, 20),
       60,
       40,
       {},
       {{10, 10, kBlack, "the clip's first pixel"},
        {19, 19, kBlack, "the clip's last pixel"},
        {9, 15, kWhite, "left of the clip"},
        {20, 15, kWhite, "right of the clip"},
        {15, 20, kWhite, "below the clip"},
        {40, 30, kWhite, "far outside"}}},
      {"ClipToAnEmptyRectangle",
       PaintAfterClip(0, 0, 0, 0),
       60,
       40,
       {},
       {{0, 0, kWhite, "nothing shows"}, {30, 20, kWhite, "nothing shows"}, {59, 39, kWhite, "nothing shows"}}},
      {"ClipToARegion",
       PaintAfterRegionClip(),
       60,
       40,
       {},
       {{50, 10, kBlack, "the upper band"}, {10, 30, kBlack, "the lower band"}, {50, 30, kWhite, "outside the L"}}},
      {"ClipLiftedByTheFrame",
       ClipLiftedAgain(),
       60,
       40,
       {},
       {{15, 15, kBlack, "inside the first clip"},
        {5, 5, kWhite, "outside the first clip"},
        {5, 35, kRed, "the second paint, unclipped"},
        {55, 35, kRed, "the second paint, unclipped"}}},
      {"FrameAtAGivenSize",
       FramedAwayFromTheOrigin(),
       120,
       80,
       {"--size", "120x80"},
       {{10, 10, kBlack, "the shape, twice the size"}, {25, 25, kWhite, "the margin"}}},
  };
}

class DrawingRuleTest : public testing::TestWithParam<RuleCase> {};

// The plug-in's own view: fltInfo for the size (the drawing's own, or the
// one asked for), fltLoad rendering the drawing with crisp edges.
struct PluginRender {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> rows;  // blue, green, red

  Rgb Pixel(int x, int y) const {
    const std::vector<uint8_t>& row = rows.at(static_cast<size_t>(y));
    return {row.at(3 * x + 2), row.at(3 * x + 1), row.at(3 * x)};
  }
};

int32_t CollectRow(FileInfo*, BitmapHandle*, const uint8_t* line, int32_t, int32_t, int32_t, void* user) {
  auto* render = static_cast<PluginRender*>(user);
  render->rows.emplace_back(line, line + 3 * render->width);
  return SUCCESS;
}

int32_t RenderThroughThePlugin(const std::string& path, int width, int height, PluginRender* render) {
  const int32_t handle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  if (handle < 0) return ERROR_FILE_OPEN;
  FileInfo info{};
  InfoRequest query{};
  query.fileHandle = handle;
  query.fileInfo = &info;
  query.requestedWidth = width;
  query.requestedHeight = height;
  query.sizeMode = width > 0 ? 1 : 3;  // as asked, or the drawing's own (its frame)
  query.mode = PICT_MODE_RASTER;
  query.xResolution = query.yResolution = 72;
  const int32_t described = Filter().info(&query);
  KernelFileClose(handle);
  if (described != SUCCESS) return described;
  render->width = info.width;
  render->height = info.height;
  LoadRequest request{};
  request.fileName = path.c_str();
  request.fileInfo = &info;
  request.lineCallback = CollectRow;
  request.userData = render;
  request.renderWidth = info.width;
  request.renderHeight = info.height;
  request.renderOption = 1;  // crisp pixel edges
  request.mode = PICT_MODE_RASTER;
  return Filter().load(&request);
}

void ExpectProbes(const RuleCase& c, const std::string& how, auto pixel) {
  for (const Probe& probe : c.probes) {
    const Rgb got = pixel(probe.x, probe.y);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[k], probe.colour[k], 2)
          << how << ": pixel (" << probe.x << ", " << probe.y << "), " << probe.what << ", channel " << k;
    }
  }
}

TEST_P(DrawingRuleTest, PluginAndPictDrawIt) {
  const RuleCase& c = GetParam();
  const std::string picture = WriteTempFile(std::string(c.name) + ".pict", c.picture);

  PluginRender render;
  const bool asked = !c.size.empty();
  ASSERT_EQ(RenderThroughThePlugin(picture, asked ? c.width : 0, asked ? c.height : 0, &render), SUCCESS);
  ASSERT_EQ(render.width, c.width);
  ASSERT_EQ(render.height, c.height);
  ASSERT_EQ(render.rows.size(), static_cast<size_t>(c.height));
  ExpectProbes(c, "plug-in", [&](int x, int y) { return render.Pixel(x, y); });

  const std::string out = TempDir() + "/" + c.name + ".ppm";
  std::vector<std::string> args = {"convert", picture, out};
  args.insert(args.end(), c.size.begin(), c.size.end());
  const RunResult run = RunPict(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  ASSERT_EQ(image.width, c.width);
  ASSERT_EQ(image.height, c.height);
  ExpectProbes(c, "pict convert", [&](int x, int y) {
    const std::vector<uint8_t> p = image.Pixel(x, y);
    return Rgb{p[0], p[1], p[2]};
  });
}

TEST_P(DrawingRuleTest, WrittenAgainThroughItsDrawingItRendersTheSame) {
  const RuleCase& c = GetParam();
  const std::string picture = WriteTempFile(std::string(c.name) + ".pict", c.picture);
  const std::string again = TempDir() + "/" + c.name + "-again.pict";
  const RunResult run = RunPict({"convert", picture, again, "--vector"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  PluginRender natural, before, after;
  ASSERT_EQ(RenderThroughThePlugin(again, 0, 0, &natural), SUCCESS);
  if (c.size.empty()) {
    EXPECT_EQ(natural.width, c.width) << "the written picture keeps its frame's size";
    EXPECT_EQ(natural.height, c.height);
  }
  ASSERT_EQ(RenderThroughThePlugin(picture, c.width, c.height, &before), SUCCESS);
  ASSERT_EQ(RenderThroughThePlugin(again, c.width, c.height, &after), SUCCESS);
  ASSERT_EQ(after.rows.size(), before.rows.size());
  int differing = 0;
  for (size_t y = 0; y < before.rows.size(); ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (before.Pixel(x, static_cast<int>(y)) != after.Pixel(x, static_cast<int>(y))) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "pixels that differ after the round trip";
  ExpectProbes(c, "written again", [&](int x, int y) { return after.Pixel(x, y); });
}

// The text of BitMapLineAndText at its place: dark pixels in the box its
// glyphs take, right of the bit map, and none in the margin below it.
TEST(MixedPicture, TextBesideTheBitMapIsDrawn) {
  const std::string picture = WriteTempFile("bit-map-line-and-text.pict", BitMapLineAndText());
  const auto darkIn = [](auto pixel, int left, int top, int right, int bottom) {
    int dark = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const Rgb p = pixel(x, y);
        if (p[0] + p[1] + p[2] < 3 * 128) ++dark;
      }
    return dark;
  };
  PluginRender render;
  ASSERT_EQ(RenderThroughThePlugin(picture, 0, 0, &render), SUCCESS);
  const auto plugin = [&](int x, int y) { return render.Pixel(x, y); };
  EXPECT_GT(darkIn(plugin, 48, 2, 60, 13), 5) << "plug-in: the text";
  EXPECT_EQ(darkIn(plugin, 40, 16, 60, 40), 0) << "plug-in: the margin below the text";

  const std::string out = TempDir() + "/bit-map-line-and-text.ppm";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  const auto converted = [&](int x, int y) {
    const std::vector<uint8_t> p = image.Pixel(x, y);
    return Rgb{p[0], p[1], p[2]};
  };
  EXPECT_GT(darkIn(converted, 48, 2, 60, 13), 5) << "pict convert: the text";
  EXPECT_EQ(darkIn(converted, 40, 16, 60, 40), 0) << "pict convert: the margin below the text";
}

INSTANTIATE_TEST_SUITE_P(Rules, DrawingRuleTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// A frame far larger than any useful image is rendered with its longer side
// at 4096 pixels and its shape kept; --size still gives any size asked for.
TEST(DrawingSizeTest, HugeFrameIsScaledDownToItsLongerSideAt4096) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 5000, 10000);
  p.Op(0x31).Rect(0, 0, 2500, 5000);
  const std::string picture = WriteTempFile("huge.pict", Done(p));
  const RunResult info = RunPict({"info", picture});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("size:        4096 x 2048 pixels (as rendered)"), std::string::npos) << info.out;
  const RunResult asked = RunPict({"info", "--size", "9000x100", picture});
  ASSERT_EQ(asked.exitCode, 0) << asked.err;
  EXPECT_NE(asked.out.find("size:        9000 x 100 pixels (as rendered)"), std::string::npos) << asked.out;
}

}  // namespace
}  // namespace pict_test
