// Real pictures that other programs wrote (tests/data/corpus, see its
// SOURCES.md), converted by the real `pict` and checked pixel by pixel: a
// checksum of every sample, and colours that the picture is known to hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

struct KnownPixel {
  int x, y;
  uint32_t rgb;  // 0xRRGGBB
};

struct CorpusCase {
  const char* file;
  int width, height;
  int depth;  // as pict info reports it (32-bit pixels of three components are 24 bits)
  uint32_t crc;
  std::vector<KnownPixel> pixels;
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

class RealPicture : public testing::TestWithParam<CorpusCase> {};

TEST_P(RealPicture, ConvertsToItsPixels) {
  const CorpusCase& c = GetParam();
  const std::string in = std::string(PICT_SOURCE_DIR) + "/tests/data/corpus/" + c.file;
  const std::string out = TempDir() + "/" + c.file + ".ppm";
  const RunResult info = RunPict({"info", in});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find(std::to_string(c.depth) + " bits per pixel"), std::string::npos) << info.out;
  const RunResult run = RunPict({"convert", in, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  ASSERT_EQ(image.width, c.width);
  ASSERT_EQ(image.height, c.height);
  for (const KnownPixel& p : c.pixels) {
    const std::vector<uint8_t> expected = {uint8_t(p.rgb >> 16), uint8_t(p.rgb >> 8), uint8_t(p.rgb)};
    EXPECT_EQ(image.Pixel(p.x, p.y), expected) << "(" << p.x << ", " << p.y << ")";
  }
  EXPECT_EQ(Crc32(image.samples), c.crc) << std::hex << Crc32(image.samples);
}

// The charts hold eight colour bands of eight rows: red, green, blue, black
// (beside the grey steps), yellow, cyan, magenta, white.
std::vector<KnownPixel> ChartBands() {
  const uint32_t bands[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};
  std::vector<KnownPixel> pixels;
  for (int i = 0; i < 8; ++i) pixels.push_back({2, 8 * i + 1, bands[i]});
  return pixels;
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, RealPicture,
    testing::Values(CorpusCase{"VENUS.PCT", 300, 150, 8, 0x88AA10D1, {{0, 0, 0x0326FF}, {299, 149, 0x0220FC}}},
                    CorpusCase{"FLAG_B24.PCT", 124, 124, 24, 0x39FC478A, {{0, 0, 0xF800F8}, {62, 62, 0xF80000}}},
                    CorpusCase{"TRU256.PCT", 256, 64, 24, 0x3EA8EE64, {{0, 0, 0xE00000}, {255, 63, 0x00E0C0}}},
                    CorpusCase{"mire16.pict", 64, 64, 16, 0xF2299C57, ChartBands()},
                    CorpusCase{"mire32.pict", 64, 64, 24, 0x4E8CFCF5, ChartBands()}),
    [](const testing::TestParamInfo<CorpusCase>& info) {
      std::string name = info.param.file;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A chart that a QuickTime writer stored as a JPEG image, with QuickTime's
// notice behind it for readers without QuickTime: the picture is the image,
// delivered line by line, and as a drawing the notice is not drawn over it.
TEST(RealQuickTimePicture, IsItsImageAndNotTheNoticeBehindIt) {
  const std::string in = std::string(PICT_SOURCE_DIR) + "/tests/data/corpus/qt_mire.pict";
  const RunResult info = RunPict({"info", "--objects", in});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("kind:        raster\n  holds:       a QuickTime image (JPEG)\n"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("objects:     1\n    1. image (0, -0) (64, -64) 64 x 64 pixels, 32 bits\n"),
            std::string::npos)
      << info.out;
  const std::string out = TempDir() + "/qt_mire.ppm";
  const RunResult run = RunPict({"convert", in, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 64);
  // The middle of each colour band, within JPEG's loss.
  const KnownPixel bands[] = {{4, 0, 0xFF0000},  {4, 10, 0x00FF00}, {4, 16, 0x0000FF}, {4, 28, 0x000000},
                              {4, 36, 0xFFFF00}, {4, 42, 0x00FFFF}, {4, 49, 0xFF00FF}, {4, 60, 0xFFFFFF}};
  for (const KnownPixel& p : bands) {
    const std::vector<uint8_t> got = image.Pixel(p.x, p.y);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k], (p.rgb >> (16 - 8 * k)) & 0xFF, 12) << "(" << p.x << ", " << p.y << ") channel " << k;
  }
}

}  // namespace
}  // namespace pict_test
