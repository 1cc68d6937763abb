// Pictures that other programs wrote, read through fltInfo and fltLoad: each
// fixture in tests/data/other_writers/ was written by the program its name
// begins with (ImageMagick 6.9.11 `convert`, GraphicsMagick 1.3.40 `gm
// convert`, netpbm 11.01 `ppmtopict`) from the source image beside it, by
// scripts/check_other_writers.py. Each holds a row layout that differs from
// the standard reading, at a width where the rows' ends alone do not tell.
#include "support/other_writers.h"

#include <gtest/gtest.h>

#include <string>

#include "raster_read/raster_read_helpers.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

const std::string kData = OtherWritersData();

// The delivered lines as red, green, blue (, alpha): indexed lines through
// the palette, direct lines from blue, green, red (, alpha).
Bytes LinesAsPixels(const LoadResult& load, int bitsPerPixel, int channels) {
  Bytes out;
  for (const Bytes& line : load.lines) {
    if (bitsPerPixel == 8) {
      for (uint8_t index : line) {
        const uint32_t rgb = index < load.palette.size() ? load.palette[index] : 0;
        out.insert(out.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
      }
      continue;
    }
    const size_t step = static_cast<size_t>(bitsPerPixel / 8);
    for (size_t i = 0; i + step <= line.size(); i += step) {
      out.insert(out.end(), {line[i + 2], line[i + 1], line[i]});
      if (channels == 4) out.push_back(line[i + 3]);
    }
  }
  return out;
}

struct WriterCase {
  const char* picture;
  const char* source;
  int bitsPerPixel;
};

class OtherWritersTest : public testing::TestWithParam<WriterCase> {};

TEST_P(OtherWritersTest, DecodeToTheirSourcePixels) {
  KernelLeakCheck leaks;
  const WriterCase& c = GetParam();
  const Bytes picture = ReadFileBytes(kData + c.picture);
  ASSERT_FALSE(picture.empty()) << c.picture;
  const SourceImage source = ReadSourceImage(kData + c.source);
  const InfoResult info = RasterInfo(picture);
  ASSERT_EQ(info.status, SUCCESS);
  EXPECT_EQ(info.info.width, source.width);
  EXPECT_EQ(info.info.height, source.height);
  ASSERT_EQ(info.info.bitsPerPixel, c.bitsPerPixel);
  const LoadResult load = LoadPicture(picture, info.info, {.throughFilter = true});
  ASSERT_EQ(load.status, SUCCESS);
  ASSERT_EQ(load.lines.size(), static_cast<size_t>(source.height));
  EXPECT_EQ(LinesAsPixels(load, c.bitsPerPixel, source.channels), source.pixels);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OtherWritersTest,
                         testing::Values(
                             // 8 bits, 201 bytes a row: two-byte counts, where the standard reading
                             // takes one byte up to 250.
                             WriterCase{"imagemagick_8bit_201x6.pict", "source_201x6.ppm", 8},
                             WriterCase{"graphicsmagick_8bit_201x6.pict", "source_201x6.ppm", 8},
                             WriterCase{"ppmtopict_8bit_205x6.pict", "source_205x6.ppm", 8},
                             // 32-bit pixels of three planes, 4 x 51 = 204 bytes a row: two-byte
                             // counts, where the standard reading takes one byte up to 4 x 62.
                             WriterCase{"imagemagick_32bit_51x6.pict", "source_51x6.ppm", 24},
                             // Four planes (alpha first), the same counts.
                             WriterCase{"imagemagick_32bit_alpha_51x6.pict", "source_51x6_alpha.pam", 32},
                             WriterCase{"graphicsmagick_32bit_alpha_51x6.pict", "source_51x6_alpha.pam", 32}),
                         [](const testing::TestParamInfo<WriterCase>& info) {
                           std::string name = info.param.picture;
                           name = name.substr(0, name.find('.'));
                           for (char& ch : name)
                             if (ch == '_') ch = 'X';
                           return name;
                         });

}  // namespace
}  // namespace pict_test
