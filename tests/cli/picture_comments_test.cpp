// Picture comments that change what is drawn (text turned by TextBegin and
// TextCenter, PostScript code hidden, fractional line widths), Origin, and
// the outline and shadow text styles, rendered by `pict convert`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

NetpbmImage Render(const std::string& name, const Bytes& picture, const std::vector<std::string>& extra = {}) {
  const std::string path = WriteTempFile(name + ".pict", picture);
  const std::string out = TempDir() + "/" + name + ".ppm";
  std::vector<std::string> args = {"convert", path, out};
  args.insert(args.end(), extra.begin(), extra.end());
  const RunResult run = RunPict(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  EXPECT_TRUE(ReadNetpbm(out, &image)) << out;
  return image;
}

int DarkIn(const NetpbmImage& image, int left, int top, int right, int bottom) {
  int dark = 0;
  for (int y = top; y < bottom && y < image.height; ++y)
    for (int x = left; x < right && x < image.width; ++x) dark += image.Pixel(x, y)[0] < 128;
  return dark;
}

PictureBuilder Frame(int height, int width) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, height, width);
  return p;
}

void Text(PictureBuilder& p, int v, int h, const std::string& text) {
  p.Op(0x28).U16(v).U16(h).U8(static_cast<uint32_t>(text.size())).Raw(Bytes(text.begin(), text.end()));
}

TEST(Origin, MovesWhatIsDrawnAfterIt) {
  PictureBuilder p = Frame(20, 30);
  p.Op(0x0C).U16(10).U16(5);  // Origin dh 10, dv 5
  p.Op(0x31).Rect(5, 10, 15, 20);
  const NetpbmImage image = Render("origin", p.EndPic().bytes());
  EXPECT_EQ(image.Pixel(5, 5), (std::vector<uint8_t>{0, 0, 0})) << "the rectangle moved to (0, 0)-(10, 10)";
  EXPECT_EQ(image.Pixel(15, 10), (std::vector<uint8_t>{255, 255, 255})) << "not where its numbers say";
}

// "WWWW" from (10, 30): along row 10 to the right, or, turned 90 degrees
// clockwise about its own position, down column 30.
TEST(PictureComments, TextBeginTurnsTheTextAboutItsCentre) {
  for (const bool turned : {false, true}) {
    PictureBuilder p = Frame(60, 60);
    p.Op(0x0D).U16(12);
    if (turned) {
      p.Op(0xA1).U16(150).U16(6).U8(0).U8(0).U16(90).U16(0);  // TextBegin, 90 degrees
      p.Op(0xA1).U16(154).U16(8).U32(0).U32(0);               // TextCenter: the text's position
    }
    Text(p, 10, 30, "WWWW");
    if (turned) p.Op(0xA0).U16(151);  // TextEnd
    const NetpbmImage image = Render(turned ? "text-turned" : "text-level", p.EndPic().bytes());
    // Turned clockwise, the glyphs' tops face to the right of the column.
    const int alongTheRow = DarkIn(image, 40, 0, 60, 9);
    const int downTheColumn = DarkIn(image, 29, 12, 42, 60);
    if (turned) {
      EXPECT_EQ(alongTheRow, 0);
      EXPECT_GT(downTheColumn, 20);
    } else {
      EXPECT_GT(alongTheRow, 20);
      EXPECT_EQ(downTheColumn, 0);
    }
  }
}

// "WW" at (10, 40) turned 90 degrees clockwise about its position, then a
// DHText of 30 with "WW": inside the comment it goes on down the column
// (where the turned line goes on); after TextEnd QuickDraw draws it
// unturned at the unturned pen location, along row 10 from h 70. Neither
// lands where the continuation turned about its own place would (down
// column 70).
TEST(PictureComments, TextThatGoesOnFromATurnedTextFollowsItsBaseline) {
  for (const bool insideTheComment : {true, false}) {
    SCOPED_TRACE(insideTheComment ? "inside the comment" : "after TextEnd");
    PictureBuilder p = Frame(80, 100);
    p.Op(0x0D).U16(12);
    p.Op(0xA1).U16(150).U16(6).U8(0).U8(0).U16(90).U16(0);  // TextBegin, 90 degrees
    p.Op(0xA1).U16(154).U16(8).U32(0).U32(0);               // TextCenter: the text's position
    Text(p, 10, 40, "WW");
    if (!insideTheComment) p.Op(0xA0).U16(151);  // TextEnd
    p.Op(0x29).U8(30).U8(2).Raw({'W', 'W'});     // DHText
    if (insideTheComment) p.Op(0xA0).U16(151);
    const NetpbmImage image =
        Render(insideTheComment ? "text-goes-on-turned" : "text-goes-on-level", p.EndPic().bytes());
    EXPECT_GT(DarkIn(image, 36, 12, 54, 34), 20) << "the turned LongText";
    const int downTheColumn = DarkIn(image, 36, 42, 54, 66);
    const int alongTheRow = DarkIn(image, 66, 0, 100, 15);
    EXPECT_EQ(DarkIn(image, 66, 16, 86, 40), 0) << "the continuation turned about its own place";
    if (insideTheComment) {
      EXPECT_GT(downTheColumn, 20);
      EXPECT_EQ(alongTheRow, 0);
    } else {
      EXPECT_EQ(downTheColumn, 0);
      EXPECT_GT(alongTheRow, 20);
    }
  }
}

TEST(PictureComments, TextThatIsPostScriptIsNotDrawn) {
  PictureBuilder p = Frame(40, 60);
  p.Op(0x0D).U16(12);
  p.Op(0xA0).U16(194);  // TextIsPostScript
  Text(p, 15, 2, "0 0 moveto");
  p.Op(0xA0).U16(191);  // PostScriptEnd
  Text(p, 35, 2, "WWWW");
  const NetpbmImage image = Render("postscript-text", p.EndPic().bytes());
  EXPECT_EQ(DarkIn(image, 0, 0, 60, 20), 0) << "the PostScript code";
  EXPECT_GT(DarkIn(image, 0, 20, 60, 40), 20) << "the text after PostScriptEnd";
}

// SetLineWidth of 1/4 scales the one-unit pen: at four times the size the
// line is a pixel thick, not four.
TEST(PictureComments, SetLineWidthGivesAFractionalPen) {
  for (const bool fine : {false, true}) {
    PictureBuilder p = Frame(10, 20);
    if (fine) p.Op(0xA1).U16(182).U16(4).U16(1).U16(4);
    p.Op(0x20).U16(5).U16(2).U16(5).U16(18);  // Line (5, 2) to (5, 18)
    const NetpbmImage image = Render(fine ? "line-fine" : "line-whole", p.EndPic().bytes(), {"--size", "80x40"});
    // The ink across the line, in pixels (its edges may be smooth).
    double ink = 0;
    for (int y = 0; y < image.height; ++y) ink += (255 - image.Pixel(40, y)[0]) / 255.0;
    EXPECT_NEAR(ink, fine ? 1.0 : 4.0, 0.1);
  }
}

// fillPoly of a square between PolyBegin, PolySmooth (fill, close) and
// PolyEnd: the smooth curve through the middles of its sides, its corners
// left out; a polygon after PolyIgnore (the square's stand-in) not drawn.
TEST(PictureComments, PolySmoothDrawsTheSmoothCurve) {
  for (const bool smooth : {false, true}) {
    PictureBuilder p = Frame(60, 60);
    if (smooth) {
      p.Op(0xA0).U16(160);                     // PolyBegin
      p.Op(0xA1).U16(164).U16(1).U8(6).U8(0);  // PolySmooth: fill, close
    }
    p.Op(0x74).U16(10 + 5 * 4).Rect(10, 10, 50, 50);  // fillPoly of the square
    for (const auto& [v, h] : {std::pair{10, 10}, {10, 50}, {50, 50}, {50, 10}, {10, 10}}) p.U16(v).U16(h);
    if (smooth) {
      p.Op(0xA0).U16(163);  // PolyIgnore
      p.Op(0x74).U16(10 + 4 * 4).Rect(0, 0, 60, 60);
      for (const auto& [v, h] : {std::pair{0, 0}, {0, 60}, {60, 60}, {60, 0}}) p.U16(v).U16(h);
      p.Op(0xA0).U16(161);  // PolyEnd
    }
    const NetpbmImage image = Render(smooth ? "poly-smooth" : "poly-plain", p.EndPic().bytes());
    EXPECT_EQ(image.Pixel(30, 30)[0], 0) << "the middle";
    EXPECT_EQ(image.Pixel(12, 12)[0], smooth ? 255 : 0) << "a corner of the square";
    EXPECT_EQ(image.Pixel(30, 12)[0], 0) << "near the middle of a side";
    EXPECT_EQ(image.Pixel(3, 3)[0], 255) << "outside: the stand-in after PolyIgnore is not drawn";
  }
}

// TxFace outline (8) and shadow (16): the glyphs' outlines, fewer dark
// pixels than the plain glyphs but some; the shadow more than the outline.
TEST(TextStyles, OutlineAndShadowAreDrawn) {
  int counts[3] = {};
  int i = 0;
  for (const uint32_t face : {0u, 8u, 24u}) {
    PictureBuilder p = Frame(60, 60);
    p.Op(0x0D).U16(48);
    p.Op(0x04).U8(face);
    Text(p, 50, 4, "W");
    counts[i++] = DarkIn(Render("face-" + std::to_string(face), p.EndPic().bytes()), 0, 0, 60, 60);
  }
  EXPECT_GT(counts[1], 20) << "the outline is drawn";
  EXPECT_LT(counts[1], counts[0] * 3 / 4) << "its inside is left as it was";
  EXPECT_GT(counts[2], counts[1]) << "the shadow adds to the outline";
}

// Turned text and its continuation, outline and shadow text and a text
// mode written again through the drawing (`convert --vector`) render as
// they did.
TEST(PictureComments, TextWrittenAgainKeepsItsTurnStyleAndMode) {
  PictureBuilder p = Frame(80, 80);
  p.Op(0x31).Rect(40, 0, 80, 80);  // black lower half, for the mode
  p.Op(0x0D).U16(14);
  p.Op(0xA1).U16(150).U16(6).U8(0).U8(0).U16(30).U16(0);  // TextBegin, 30 degrees
  p.Op(0xA1).U16(154).U16(8).U32(0).U32(0);
  Text(p, 20, 10, "Turn");
  p.Op(0x29).U8(36).U8(2).Raw({'e', 'd'});  // DHText: the turned line goes on
  p.Op(0xA0).U16(151);
  p.Op(0x04).U8(24);  // outline and shadow
  Text(p, 36, 10, "Out");
  p.Op(0x04).U8(0);
  p.Op(0x05).U16(3);  // TxMode srcBic: white glyphs on the black
  Text(p, 70, 10, "Bic");
  const Bytes picture = p.EndPic().bytes();
  const std::string path = WriteTempFile("text-again.pict", picture);
  const std::string again = TempDir() + "/text-again-written.pict";
  const RunResult run = RunPict({"convert", path, again, "--vector"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetpbmImage before = Render("text-again-before", picture);
  const NetpbmImage after = Render("text-again-after", ReadFileBytes(again));
  ASSERT_EQ(before.width, after.width);
  ASSERT_EQ(before.height, after.height);
  int differing = 0;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) differing += before.Pixel(x, y) != after.Pixel(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(DarkIn(before, 0, 0, 80, 38), 20) << "the turned and outlined text is there";
}

}  // namespace
}  // namespace pict_test
