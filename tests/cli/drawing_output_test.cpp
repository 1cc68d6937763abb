// What a drawing's SVG and PDF files hold of QuickDraw's port state: the
// clip as a clip path around what it clips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// paintRect of the whole 60 by 40 frame after a Clip to (10, 10, 20, 20).
Bytes ClippedPaint() {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 40, 60);
  p.ClipRect(10, 10, 20, 20);
  p.Op(0x31).Rect(0, 0, 40, 60);
  return p.EndPic().bytes();
}

TEST(DrawingOutput, SvgClipsWhatFollowsAClip) {
  const std::string picture = WriteTempFile("clipped-paint.pict", ClippedPaint());
  const std::string out = TempDir() + "/clipped-paint.svg";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string svg = Text(ReadFileBytes(out));
  const size_t clipPath = svg.find("<clipPath");
  ASSERT_NE(clipPath, std::string::npos) << svg;
  EXPECT_NE(svg.find("M 10 10 L 20 10 L 20 20 L 10 20 Z", clipPath), std::string::npos) << svg;
  // The black paint lies in the group that the clip path clips.
  const size_t group = svg.find("clip-path=\"url(#");
  ASSERT_NE(group, std::string::npos) << svg;
  EXPECT_NE(svg.find("fill:rgb(0%,0%,0%)", group), std::string::npos) << svg;
}

TEST(DrawingOutput, PdfOfAClippedDrawingIsWritten) {
  const std::string picture = WriteTempFile("clipped-paint-pdf.pict", ClippedPaint());
  const std::string out = TempDir() + "/clipped-paint.pdf";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Text(ReadFileBytes(out)).substr(0, 5), "%PDF-");
}

TEST(DrawingOutput, ObjectsListShowsTheClipOfEachObject) {
  const std::string picture = WriteTempFile("clipped-paint-info.pict", ClippedPaint());
  const RunResult run = RunPict({"info", "--objects", picture});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("1. clip rectangle (10, -10) (20, -20)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2. rectangle (0, 0) (60, -40); pen null 1 #000000; brush solid #000000; clip rectangle "
                         "(10, -10) (20, -20)"),
            std::string::npos)
      << run.out;
}

// A 16 x 32 pixel pattern as the fill pattern and as the pen's: a
// paintRect and a frameRect in them.
Bytes PixelPatternPenAndFill() {
  PictureBuilder::PixMap pm;
  pm.rowBytes = 16;
  pm.bottom = 32;
  pm.right = 16;
  pm.palette = {0xFF0000, 0x0000FF};
  std::vector<Bytes> rows(32, Bytes(16, 0));
  for (int y = 0; y < 32; ++y) rows[y][y % 16] = 1;
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 40, 60);
  p.Op(0x14).PixPatFull(Bytes(8, 0xAA), pm, rows);  // FillPixPat
  p.Op(0x13).PixPatFull(Bytes(8, 0x55), pm, rows);  // PnPixPat
  p.Op(0x34).Rect(0, 0, 20, 30);                    // fillRect
  p.Op(0x30).Rect(20, 30, 40, 60);                  // frameRect
  return p.EndPic().bytes();
}

TEST(DrawingOutput, ObjectsListNamesPixelPatternsBySize) {
  const std::string picture = WriteTempFile("pixel-patterns-info.pict", PixelPatternPenAndFill());
  const RunResult run = RunPict({"info", "--objects", picture});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("brush pixel pattern 16x32 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("pen solid square pixel-patterned 16x32 1 "), std::string::npos) << run.out;
}

// Two triangles that share the frame's diagonal: at 1:1 and at a scale of
// 2.37 every pixel of the frame is covered in full, none left light along
// the edge they share.
Bytes AbuttingShapes() {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 40, 60);
  p.Op(0x71).U16(10 + 4 * 4).Rect(0, 0, 40, 60).U16(0).U16(0).U16(0).U16(60).U16(40).U16(60).U16(0).U16(0);
  p.Op(0x71).U16(10 + 4 * 4).Rect(0, 0, 40, 60).U16(0).U16(0).U16(40).U16(60).U16(40).U16(0).U16(0).U16(0);
  return p.EndPic().bytes();
}

TEST(SeamlessFills, AbuttingShapesLeaveNoSeam) {
  const std::string picture = WriteTempFile("abutting.pict", AbuttingShapes());
  for (const std::vector<std::string>& size : {std::vector<std::string>{}, {"--size", "142x95"}}) {
    const std::string out = TempDir() + "/abutting.ppm";
    std::vector<std::string> args = {"convert", picture, out};
    args.insert(args.end(), size.begin(), size.end());
    const RunResult run = RunPict(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    NetpbmImage image;
    ASSERT_TRUE(ReadNetpbm(out, &image));
    int notBlack = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) notBlack += image.Pixel(x, y) != std::vector<uint8_t>{0, 0, 0};
    EXPECT_EQ(notBlack, 0) << image.width << " x " << image.height << ": pixels of a seam";
  }
}

// Runs of the same verb: inverts of one rectangle an odd and an even number
// of times, over a frame half black; a paintRect then paintSameRects in
// other colours, the last one's colour left.
Bytes InvertRun(int times) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 10, 20);
  p.Op(0x31).Rect(0, 0, 10, 10);
  for (int i = 0; i < times; ++i) p.Op(0x33).Rect(0, 5, 10, 15);
  return p.EndPic().bytes();
}

std::vector<uint8_t> PixelOf(const std::string& name, const Bytes& picture, int x, int y) {
  const std::string path = WriteTempFile(name + ".pict", picture);
  const std::string out = TempDir() + "/" + name + ".ppm";
  const RunResult run = RunPict({"convert", path, out});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  if (!ReadNetpbm(out, &image)) return {};
  return image.Pixel(x, y);
}

TEST(RunsOfOneVerb, InvertsCancelInPairs) {
  const std::vector<uint8_t> black{0, 0, 0}, white{255, 255, 255};
  EXPECT_EQ(PixelOf("invert-3", InvertRun(3), 7, 5), white) << "black inverted three times";
  EXPECT_EQ(PixelOf("invert-3b", InvertRun(3), 12, 5), black) << "white inverted three times";
  EXPECT_EQ(PixelOf("invert-4", InvertRun(4), 7, 5), black) << "black inverted four times";
  EXPECT_EQ(PixelOf("invert-4b", InvertRun(4), 12, 5), white) << "white inverted four times";
  EXPECT_EQ(PixelOf("invert-4c", InvertRun(4), 2, 5), black) << "outside the inverts";
}

TEST(RunsOfOneVerb, TheLastPaintOfTheSameShapeShows) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 10, 20);
  p.Op(0x1A).U16(0xFFFF).U16(0).U16(0);
  p.Op(0x31).Rect(2, 2, 8, 8);
  for (int i = 0; i < 50; ++i) p.Op(0x39);
  p.Op(0x1A).U16(0).U16(0).U16(0xFFFF);
  p.Op(0x39);
  p.Op(0x1A).U16(0).U16(0xFFFF).U16(0);
  p.Op(0x38);  // frameSameRect in green: a stroke, drawn over the blue
  const Bytes picture = p.EndPic().bytes();
  EXPECT_EQ(PixelOf("same-rects", picture, 5, 5), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(PixelOf("same-rects-frame", picture, 2, 5), (std::vector<uint8_t>{0, 255, 0}));
  EXPECT_EQ(PixelOf("same-rects-out", picture, 12, 5), (std::vector<uint8_t>{255, 255, 255}));
}

// A full-frame invertRect of a 4096 frame as SVG: black paint over the paper,
// no image of the page.
TEST(RunsOfOneVerb, SvgOfAFullFrameInvertHoldsNoImage) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 4096, 4096);
  p.Op(0x33).Rect(0, 0, 4096, 4096);
  const std::string picture = WriteTempFile("full-invert.pict", p.EndPic().bytes());
  const std::string out = TempDir() + "/full-invert.svg";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string svg = Text(ReadFileBytes(out));
  EXPECT_EQ(svg.find("<image"), std::string::npos);
  EXPECT_LT(svg.size(), 2000u);
  EXPECT_NE(svg.find("fill:rgb(0%,0%,0%)"), std::string::npos) << svg;
}

// paintRgn of a region whose line v toggles h = 2v and 2v + 1: band v has
// v + 1 spans, `rows` lines make rows (rows - 1) / 2 of them from 8 bytes a
// line.
Bytes GrowingRegion(int rows) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, rows, 2 * rows);
  p.Op(0x81).U16(10 + 8 * rows + 2).Rect(0, 0, rows, 2 * rows);
  for (int v = 0; v < rows; ++v) p.U16(v).U16(2 * v).U16(2 * v + 1).U16(0x7FFF);
  p.U16(0x7FFF);
  return p.EndPic().bytes();
}

TEST(Regions, KeptAsTheirSpansWhateverTheirRectangles) {
  const std::string picture = WriteTempFile("growing-region.pict", GrowingRegion(100));
  const RunResult info = RunPict({"info", "--objects", picture});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("1. region 812 bytes, 4950 spans; pen null 1 #000000; brush solid #000000"),
            std::string::npos)
      << info.out;
  const std::string out = TempDir() + "/growing-region.ppm";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  // Row 50 holds the spans [0, 1), [2, 3) ... [100, 101): even columns black.
  EXPECT_EQ(image.Pixel(0, 50), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(image.Pixel(1, 50), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(image.Pixel(100, 50), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(image.Pixel(102, 50), (std::vector<uint8_t>{255, 255, 255}));
}

// 600 lines of 8 bytes make 179,700 spans: more than a render allows, said so.
TEST(Regions, ARegionOfMoreSpansThanARenderAllowsIsTooMuchWork) {
  const std::string picture = WriteTempFile("huge-region.pict", GrowingRegion(600));
  const RunResult info = RunPict({"info", picture});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("a drawing with 1 object"), std::string::npos) << info.out;
  const RunResult run = RunPict({"convert", picture, TempDir() + "/huge-region.png"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("too much work"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("memory"), std::string::npos) << run.err;
  const RunResult thumbnail = RunPict({"thumbnail", picture, TempDir() + "/huge-region-thumb.png"});
  EXPECT_EQ(thumbnail.exitCode, 1);
  EXPECT_NE(thumbnail.err.find("too much work"), std::string::npos) << thumbnail.err;
}

}  // namespace
}  // namespace pict_test
