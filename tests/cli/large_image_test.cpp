// A QuickTime PNG of 16384 x 16384 pixels with one rectangle drawn over it
// converts at the frame's capped size: the image is kept reduced and drawn
// through its scale, never held at full size.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "cli/cli_helpers.h"
#include "support/picture_builder.h"
#include "support/quicktime_pictures.h"

namespace pict_test {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A grey PNG of side x side pixels, its left half at 64 and its right half
// at 192, written row by row.
Bytes HalvesPng(int side) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(side), 64);
  std::fill(row.begin() + side / 2, row.end(), 192);
  for (int y = 0; y < side; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(LargeImages, AQuickTimeImageOf16384PixelsASideIsDrawnThroughItsScale) {
  constexpr int kSide = 16384;
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, kSide, kSide);
  QuickTimeFields f;
  f.codec = 0x706E6720;  // 'png '
  f.width = kSide;
  f.height = kSide;
  f.data = HalvesPng(kSide);
  ASSERT_FALSE(f.data.empty());
  AppendCompressedQuickTime(p, f);
  p.Op(0x1A).U16(0xFFFF).U16(0).U16(0);
  p.Op(0x31).Rect(0, 0, 4096, 4096);  // a red square over the top-left sixteenth
  const std::string picture = WriteTempFile("large-quicktime.pict", p.EndPic().bytes());
  const std::string out = TempDir() + "/large-quicktime.ppm";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  ASSERT_EQ(image.width, 4096) << "the frame's size, capped";
  ASSERT_EQ(image.height, 4096);
  EXPECT_EQ(image.Pixel(500, 500), (std::vector<uint8_t>{255, 0, 0})) << "the rectangle";
  EXPECT_EQ(image.Pixel(500, 3000), (std::vector<uint8_t>{64, 64, 64})) << "the image's left half";
  EXPECT_EQ(image.Pixel(3000, 3000), (std::vector<uint8_t>{192, 192, 192})) << "its right half";
}

}  // namespace
}  // namespace pict_test
