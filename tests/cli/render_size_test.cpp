// A drawing that holds a bit map drawn smaller than its pixels renders, by
// default, at the scale that keeps them; --dpi and --size choose otherwise,
// and pict info reports the size a conversion renders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

// A 40 x 30 frame: an 8-bit bit map of `pixels` x `pixels` drawn on its
// 20 x 20 top-left part, and a line across the frame (so that it is a
// drawing).
Bytes ShrunkBitMapPicture(int pixels) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 30, 40);
  PictureBuilder::PixMap pm;
  pm.rowBytes = pixels;
  pm.bottom = pixels;
  pm.right = pixels;
  pm.pixelSize = 8;
  for (int i = 0; i < 256; ++i) pm.palette.push_back(static_cast<uint32_t>(i * 0x010101));
  pm.dstBottom = 20;
  pm.dstRight = 20;
  std::vector<Bytes> rows;
  for (int y = 0; y < pixels; ++y) {
    Bytes row;
    for (int x = 0; x < pixels; ++x) row.push_back(static_cast<uint8_t>((x + y) % 2 ? 255 : 0));
    rows.push_back(row);
  }
  b.PixMapRecord(0x90, pm).PlainRows(rows);
  b.Op(0x20).U16(29).U16(0).U16(29).U16(39);  // Line
  b.EndPic();
  return b.bytes();
}

TEST(DrawingRenderSize, FinerBitMapsSetTheDefaultScale) {
  const std::string in = WriteTempFile("shrunk.pict", ShrunkBitMapPicture(50));  // 2.5 pixels a point
  RunResult info = RunPict({"info", in});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_CONTAINS(info.out, "size:        100 x 75 pixels (as rendered)");
  const std::string out = TempDir() + "/shrunk.ppm";
  RunResult run = RunPict({"convert", in, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  EXPECT_EQ(image.width, 100);
  EXPECT_EQ(image.height, 75);
  // Each of the bit map's pixels is one of the image's: the checkerboard
  // keeps its pixels black and white.
  EXPECT_EQ(image.Pixel(0, 0), Bytes(3, 0));
  EXPECT_EQ(image.Pixel(1, 0), Bytes(3, 255));
  EXPECT_EQ(image.Pixel(48, 21), Bytes(3, 255));

  info = RunPict({"info", "--dpi", "144", in});
  EXPECT_CONTAINS(info.out, "size:        80 x 60 pixels (as rendered)");
  info = RunPict({"info", "--size", "40x30", in});
  EXPECT_CONTAINS(info.out, "size:        40 x 30 pixels (as rendered)");
  run = RunPict({"convert", "--dpi", "72", in, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  EXPECT_EQ(image.width, 40);
  EXPECT_EQ(RunPict({"info", "--dpi", "0", in}).exitCode, 2);
}

TEST(DrawingRenderSize, ABitMapAtItsSizeOrLargerKeepsTheFrame) {
  for (int pixels : {20, 10}) {
    SCOPED_TRACE(pixels);
    const RunResult info = RunPict({"info", WriteTempFile("kept.pict", ShrunkBitMapPicture(pixels))});
    EXPECT_CONTAINS(info.out, "size:        40 x 30 pixels (as rendered)");
  }
}

TEST(DrawingRenderSize, TheScaleStopsAtTheRenderLimit) {
  // 2000 pixels on 20 points: 100 a point would make 4000 x 3000.
  const RunResult info = RunPict({"info", WriteTempFile("huge.pict", ShrunkBitMapPicture(2000))});
  EXPECT_CONTAINS(info.out, "size:        4000 x 3000 pixels (as rendered)");
  const RunResult finer = RunPict({"info", WriteTempFile("huger.pict", ShrunkBitMapPicture(4000))});
  EXPECT_CONTAINS(finer.out, "size:        4096 x 3072 pixels (as rendered)");
}

}  // namespace
}  // namespace pict_test
