// `pict convert` to PNG end to end: its PNGs hold the pixels of its PPMs at
// every level and number of threads, and its options are checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

// Pictures of 24 and 8 bits through `pict`: the PNG at each level and number
// of threads has the pixels of the PPM, and the 8-bit picture's PNG stays
// indexed.
TEST(PngOutputTest, PictToPngHasThePpmsPixelsAtEveryLevelAndThreads) {
  const int width = 700, height = 330;
  Bytes photo(static_cast<size_t>(width) * height * 3), few(photo.size());
  uint32_t state = 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        state = state * 1664525u + 1013904223u;
        const size_t at = (static_cast<size_t>(y) * width + x) * 3 + c;
        // Noisy shade above, flat shapes below: both kinds of band.
        photo[at] = static_cast<uint8_t>(y < 160 ? x / 3 + y + c * 40 + (state >> 28) : (x / 90 + y / 50) * 23 + c);
        few[at] = static_cast<uint8_t>(((x / 30 + y / 20 + c) % 6) * 40);
      }
  const std::string dir = TempDir();
  struct Source {
    const char* name;
    const Bytes* rgb;
    const char* depth;
    int colourType;
  };
  for (const Source& source : {Source{"photo", &photo, "24", 2}, Source{"few", &few, "8", 3}}) {
    const std::string ppm = WritePpm(dir + "/" + source.name + ".ppm", width, height, *source.rgb);
    const std::string picture = dir + "/" + source.name + ".pict";
    ASSERT_EQ(RunPict({"convert", ppm, picture, "--depth", source.depth}).exitCode, 0);
    const std::string back = dir + "/" + source.name + ".back.ppm";
    ASSERT_EQ(RunPict({"convert", picture, back}).exitCode, 0);
    NetpbmImage expected;
    ASSERT_TRUE(ReadNetpbm(back, &expected));
    ASSERT_EQ(expected.samples, *source.rgb);
    for (const char* level : {"1", "6", "8", "9"})
      for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string(source.name) + " --png-level " + level + " -j " + jobs);
        const std::string png = dir + "/" + source.name + ".png";
        const RunResult run = RunPict({"convert", picture, png, "--png-level", level, "-j", jobs});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        PngFacts facts;
        ASSERT_TRUE(ReadPngFacts(png, &facts));
        EXPECT_EQ(facts.colourType, source.colourType);
        RgbImage decoded;
        ASSERT_TRUE(ReadPngRgb(png, &decoded));
        EXPECT_EQ(decoded.rgb, expected.samples);
      }
  }
}

TEST(PngOutputTest, PngLevelOutsideOneToNineIsAUsageError) {
  for (const char* level : {"0", "10", "fast"}) {
    const RunResult run = RunPict({"convert", "a.pict", "b.png", "--png-level", level});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--png-level wants a level from 1 (fastest) to 9 (smallest)"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace pict_test
