// Conversions of rows wide enough for the block-wise pixel paths of `pict`
// (sixteen pixels and more at a time), at widths around their block edges:
// every pixel must come back as it went in.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli/cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

constexpr int kHeight = 3;
const int kWidths[] = {31, 32, 33, 34, 35, 48, 49, 50, 51, 64, 97, 1001};

// Pixels with runs and literals mixed, distinct in every channel, so that a
// swapped or shifted byte shows.
std::vector<uint8_t> MixedPixels(int width, int height, int channels, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> samples(static_cast<size_t>(width) * height * channels);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = i >= static_cast<size_t>(channels) && random() % 3 == 0 ? samples[i - channels]
                                                                         : static_cast<uint8_t>(random());
  return samples;
}

std::string WriteNetpbm(const std::string& path, const std::string& head, const std::vector<uint8_t>& samples) {
  std::ofstream file(path, std::ios::binary);
  file.write(head.data(), static_cast<std::streamsize>(head.size()));
  file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
  return path;
}

// IN to a picture at `depth` and back to PPM; the PPM's samples.
std::vector<uint8_t> ThroughAPicture(const std::string& in, const std::string& depth, int width) {
  const std::string picture = TempDir() + "/wide.pict";
  const std::string back = TempDir() + "/wide.ppm";
  RunResult run = RunPict({"convert", in, picture, "--depth", depth});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  run = RunPict({"convert", picture, back});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  EXPECT_TRUE(ReadNetpbm(back, &image));
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, kHeight);
  return image.samples;
}

uint8_t OnWhite(uint8_t value, uint8_t alpha) {
  return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

TEST(CliWideRows, RgbRowsComeBackExactly) {
  for (int width : kWidths) {
    const std::vector<uint8_t> rgb = MixedPixels(width, kHeight, 3, static_cast<uint32_t>(width));
    const std::string source = WritePpm(TempDir() + "/wide-source.ppm", width, kHeight, rgb);
    EXPECT_EQ(ThroughAPicture(source, "24", width), rgb) << "width " << width;
  }
}

TEST(CliWideRows, GreyAndAlphaRowsAreWidenedAndLaidOnWhite) {
  for (int width : kWidths) {
    const std::vector<uint8_t> grey = MixedPixels(width, kHeight, 1, static_cast<uint32_t>(width));
    const std::string pgm = WriteNetpbm(
        TempDir() + "/wide-grey.pgm", "P5\n" + std::to_string(width) + " " + std::to_string(kHeight) + "\n255\n", grey);
    std::vector<uint8_t> expected;
    for (uint8_t g : grey) expected.insert(expected.end(), {g, g, g});
    EXPECT_EQ(ThroughAPicture(pgm, "24", width), expected) << "grey, width " << width;

    const std::vector<uint8_t> rgba = MixedPixels(width, kHeight, 4, static_cast<uint32_t>(width) + 1);
    const std::string pam = WriteNetpbm(TempDir() + "/wide-rgba.pam",
                                        "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(kHeight) +
                                            "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                                        rgba);
    expected.clear();
    for (size_t i = 0; i < rgba.size(); i += 4)
      for (int c = 0; c < 3; ++c) expected.push_back(OnWhite(rgba[i + c], rgba[i + 3]));
    EXPECT_EQ(ThroughAPicture(pam, "24", width), expected) << "RGBA, width " << width;
  }
}

}  // namespace
}  // namespace pict_test
