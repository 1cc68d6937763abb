// Images to pictures through the real `pict`: every source kind read row by
// row gives the pixels it holds, and colours reduced to 1, 4 and 8 bits
// through a palette chosen from a sample stay close to the image.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

using Pixels = std::vector<uint8_t>;  // red, green, blue, rows top first

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An 8-bit PNG (RGB, or RGBA when `alpha`) written by libpng, interlaced
// when asked: its rows then come in passes, and the reader holds it whole.
std::string WritePng(const std::string& name, int width, int height, bool alpha, bool interlaced,
                     const Bytes& samples) {
  const std::string path = TempDir() + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    ADD_FAILURE() << "libpng could not write " << path;
    return path;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(height);
  const size_t rowBytes = static_cast<size_t>(width) * (alpha ? 4 : 3);
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(samples.data() + y * rowBytes);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return path;
}

// The picture made of `source`, read back as RGB.
Pixels ThroughAPicture(const std::string& source, const std::vector<std::string>& extra, NetpbmImage* image) {
  const std::string picture = source + ".pict";
  std::vector<std::string> args = {"convert", source, picture};
  args.insert(args.end(), extra.begin(), extra.end());
  const RunResult made = RunPict(args);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  const std::string back = source + ".ppm";
  const RunResult read = RunPict({"convert", picture, back});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_TRUE(ReadNetpbm(back, image));
  return image->samples;
}

struct SourceCase {
  const char* name;
  std::function<std::string()> write;  // the source file
  int width, height;
  Pixels expected;
};

// 3 x 2: black, white, red / green, blue, grey (for the colour kinds).
const Pixels kColours = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128};

// Rows that repeat, then change, then come back (each is mapped anew or
// taken from the row before).
const Pixels kRepeatedRows = {255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255};

std::vector<SourceCase> SourceCases() {
  return {
      {"PlainBits",
       [] { return WriteTempFile("a.pbm", Text("P1\n3 2\n0 1 0\n1 0 1\n")); },
       3,
       2,
       {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0}},
      {"PackedBits",
       [] { return WriteTempFile("a.pbm", Text("P4\n3 2\n\x40\xA0")); },
       3,
       2,
       {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0}},
      {"PlainGreyOfMaxval15",
       [] { return WriteTempFile("a.pgm", Text("P2\n3 1\n15\n0 15 5\n")); },
       3,
       1,
       {0, 0, 0, 255, 255, 255, 85, 85, 85}},
      {"BinaryGreyOfTwoBytes",
       [] {
         return WriteTempFile("a.pgm", Bytes{'P', '5', '\n', '2', ' ', '1', '\n', '6', '5', '5', '3', '5', '\n', 0xFF,
                                             0xFF, 0x80, 0x00});
       },
       2,
       1,
       {255, 255, 255, 128, 128, 128}},
      {"PlainRgb",
       [] {
         return WriteTempFile("a.ppm", Text("P3\n3 2\n255\n0 0 0 255 255 255 255 0 0\n"
                                            "0 255 0 0 0 255 128 128 128\n"));
       },
       3, 2, kColours},
      {"BinaryRgb", [] { return WritePpm(TempDir() + "/a.ppm", 3, 2, kColours); }, 3, 2, kColours},
      {"PamWithAlphaOnWhite",
       [] {
         Bytes pam = Text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
         pam.insert(pam.end(), {255, 0, 0, 255, 0, 0, 0, 0});
         return WriteTempFile("a.pam", pam);
       },
       2,
       1,
       {255, 0, 0, 255, 255, 255}},
      {"RepeatedRows", [] { return WritePpm(TempDir() + "/r.ppm", 2, 4, kRepeatedRows); }, 2, 4, kRepeatedRows},
      {"Png", [] { return WritePng("a.png", 3, 2, false, false, kColours); }, 3, 2, kColours},
      {"InterlacedPng", [] { return WritePng("i.png", 3, 2, false, true, kColours); }, 3, 2, kColours},
  };
}

class SourceKindTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceKindTest, ItsPixelsBecomeThePicture) {
  const SourceCase& c = GetParam();
  NetpbmImage image;
  const Pixels got = ThroughAPicture(c.write(), {}, &image);
  EXPECT_EQ(image.width, c.width);
  EXPECT_EQ(image.height, c.height);
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cli, SourceKindTest, ::testing::ValuesIn(SourceCases()),
                         [](const auto& info) { return info.param.name; });

// A larger interlaced image, whose passes cross many rows, comes back whole.
TEST(SourceKind, InterlacedPngOfManyRows) {
  Bytes rgba(37 * 29 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : i * 7 % 251);
  NetpbmImage image;
  const Pixels got = ThroughAPicture(WritePng("many.png", 37, 29, true, true, rgba), {"--depth", "24"}, &image);
  Pixels expected;
  for (size_t i = 0; i < rgba.size(); ++i)
    if (i % 4 != 3) expected.push_back(rgba[i]);
  EXPECT_EQ(got, expected);
}

// ---- reduced colours ----

struct ReductionCase {
  const char* depth;
  size_t colours;      // at most
  double meanError;    // per sample, at most
  double shiftOfMean;  // of each channel over the image, at most
};

class ReductionTest : public ::testing::TestWithParam<ReductionCase> {};

// A 160 x 120 smooth image with noise, of thousands of colours: the picture
// holds no more colours than its depth has, each sample stays close, and
// error diffusion keeps the image's mean colour.
TEST_P(ReductionTest, StaysCloseToTheImage) {
  const ReductionCase& c = GetParam();
  const int width = 160, height = 120;
  Pixels rgb(static_cast<size_t>(width) * height * 3);
  uint32_t noise = 7;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245 + 12345;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = static_cast<uint8_t>(128 + static_cast<int>(noise >> 27) - 16);
    }
  const std::string source = WritePpm(TempDir() + "/smooth.ppm", width, height, rgb);
  NetpbmImage image;
  const Pixels got = ThroughAPicture(source, {"--depth", c.depth}, &image);
  ASSERT_EQ(got.size(), rgb.size());
  std::set<uint32_t> colours;
  double error = 0;
  double sums[2][3] = {};
  for (size_t i = 0; i < got.size(); i += 3) {
    colours.insert(uint32_t{got[i]} << 16 | uint32_t{got[i + 1]} << 8 | got[i + 2]);
    for (int k = 0; k < 3; ++k) {
      error += std::abs(int{got[i + k]} - int{rgb[i + k]});
      sums[0][k] += rgb[i + k];
      sums[1][k] += got[i + k];
    }
  }
  const double pixels = static_cast<double>(width) * height;
  EXPECT_LE(colours.size(), c.colours);
  EXPECT_GT(colours.size(), c.colours / 2) << "the palette is used";
  EXPECT_LE(error / got.size(), c.meanError);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sums[1][k] / pixels, sums[0][k] / pixels, c.shiftOfMean) << "channel " << k;
}

INSTANTIATE_TEST_SUITE_P(Cli, ReductionTest,
                         ::testing::Values(ReductionCase{"8", 256, 6, 1.5}, ReductionCase{"4", 16, 20, 3},
                                           ReductionCase{"1", 2, 110, 12}),
                         [](const auto& info) { return std::string("Depth") + info.param.depth; });

// A 3000 x 2000 image of noise to 8 and 1 bits: large enough that a
// quantizer reading the whole image would work in its low-memory mode,
// which lost two blocks a run. Under the sanitizer build a leak fails the
// conversion's exit status.
TEST(ReductionLeaks, LargeImageLeavesNothingBehind) {
  const int width = 3000, height = 2000;
  Pixels rgb(static_cast<size_t>(width) * height * 3);
  uint32_t noise = 1;
  for (uint8_t& sample : rgb) {
    noise = noise * 1664525 + 1013904223;
    sample = static_cast<uint8_t>(noise >> 24);
  }
  const std::string source = WritePpm(TempDir() + "/noise.ppm", width, height, rgb);
  for (const char* depth : {"8", "1"}) {
    const RunResult run = RunPict({"convert", source, TempDir() + "/noise" + depth + ".pict", "--depth", depth});
    EXPECT_EQ(run.exitCode, 0) << depth << ": " << run.err;
    EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace pict_test
