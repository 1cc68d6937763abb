// `pict convert IMAGE OUT.pict`: the real program reads PNG and Netpbm
// sources, hands them to the filter at the depth asked for (or the smallest
// exact one), and the picture loads back through the plug-in with the
// source's pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "raster_write/image_files.h"
#include "raster_write/save_host.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

using Rgb = std::vector<uint32_t>;  // 0xRRGGBB, top line first

uint8_t OnWhite(int value, int alpha) {
  return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}
uint8_t Scale(int value, int maxval) { return static_cast<uint8_t>((value * 255 + maxval / 2) / maxval); }
uint32_t Grey(uint8_t v) { return v * 0x010101u; }
uint32_t MakeRgb(int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }

// The colours of a loaded picture, whatever its depth.
Rgb LoadedColours(const LoadedPicture& picture) {
  Rgb out;
  const int32_t depth = picture.info.bitsPerPixel;
  for (const Bytes& line : picture.lines) {
    for (int32_t x = 0; x < picture.info.width; ++x) {
      if (depth == 24) {
        out.push_back(MakeRgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]));
      } else if (depth == 32) {
        out.push_back(MakeRgb(line[4 * x + 2], line[4 * x + 1], line[4 * x]));
      } else if (depth == 16) {
        const int pixel = line[2 * x] | line[2 * x + 1] << 8;
        auto expand = [](int c) { return c << 3 | c >> 2; };
        out.push_back(MakeRgb(expand(pixel >> 10 & 31), expand(pixel >> 5 & 31), expand(pixel & 31)));
      } else {
        const int perByte = 8 / depth;
        const int index = line[x / perByte] >> (8 - depth * (x % perByte + 1)) & ((1 << depth) - 1);
        out.push_back(index < static_cast<int>(picture.palette.size()) ? picture.palette[index] : 0xDEAD);
      }
    }
  }
  return out;
}

struct Converted {
  ProgramRun run;
  LoadedPicture picture;
};

Converted Convert(const std::string& sourceName, const Bytes& source, std::vector<std::string> extra = {}) {
  const std::string in = WriteTempFile(sourceName, source);
  const std::string out = TempDir() + "/out.pict";
  std::vector<std::string> args = {"convert", in, out};
  args.insert(args.end(), extra.begin(), extra.end());
  Converted result;
  result.run = RunPict(args);
  if (result.run.exitCode == 0) result.picture = LoadThroughThePlugin(out);
  return result;
}

struct SourceCase {
  std::string name;
  std::string fileName;
  Bytes file;
  int width;
  Rgb expected;
};

class SourceKinds : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceKinds, SaveAt24BitsWithTheSourcesPixels) {
  KernelLeakCheck leaks;
  const SourceCase& c = GetParam();
  const Converted converted = Convert(c.fileName, c.file, {"--depth", "24"});
  ASSERT_EQ(converted.run.exitCode, 0) << converted.run.err;
  ASSERT_EQ(converted.picture.loadResult, SUCCESS);
  EXPECT_EQ(converted.picture.info.width, c.width);
  // Rows of two pixels are four planes (the first zero), which load as 32 bits.
  EXPECT_EQ(converted.picture.info.bitsPerPixel, StoredPlanes(c.width) == 4 ? 32 : 24);
  EXPECT_EQ(LoadedColours(converted.picture), c.expected);
}

std::vector<SourceCase> SourceCases() {
  std::vector<SourceCase> cases;
  // Binary PPM, 8 and 16 bits a sample.
  cases.push_back({"Ppm",
                   "a.ppm",
                   NetpbmFile("P6\n# made by hand\n2 2\n255\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252}),
                   2,
                   {0x010203, 0x040506, 0x070809, 0xFAFBFC}});
  cases.push_back({"Ppm16",
                   "b.ppm",
                   NetpbmFile("P6 1 1 65535\n", {0xFF, 0xFF, 0x80, 0x00, 0x01, 0x00}),
                   1,
                   {MakeRgb(255, Scale(0x8000, 65535), Scale(0x0100, 65535))}});
  cases.push_back({"PlainPpm",
                   "c.ppm",
                   NetpbmFile("P3\n2 1\n15\n15 0 7  1 2 3\n", {}),
                   2,
                   {MakeRgb(255, 0, Scale(7, 15)), MakeRgb(Scale(1, 15), Scale(2, 15), Scale(3, 15))}});
  cases.push_back({"Pgm", "d.pgm", NetpbmFile("P5\n3 1\n255\n", {0, 128, 255}), 3, {Grey(0), Grey(128), Grey(255)}});
  cases.push_back({"PlainPgmWithComments",
                   "e.pgm",
                   NetpbmFile("P2\n# comment\n2 1 # width height\n100\n0 50\n", {}),
                   2,
                   {Grey(0), Grey(Scale(50, 100))}});
  cases.push_back({"Pbm",
                   "f.pbm",
                   NetpbmFile("P4\n10 1\n", {0xA0, 0x40}),
                   10,
                   {0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0}});
  cases.push_back({"PlainPbm", "g.pbm", NetpbmFile("P1\n3 1\n101\n", {}), 3, {0, 0xFFFFFF, 0}});
  cases.push_back({"PamRgbAlphaOnWhite",
                   "h.pam",
                   NetpbmFile("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                              {200, 100, 0, 255, 200, 100, 0, 128}),
                   2,
                   {MakeRgb(200, 100, 0), MakeRgb(OnWhite(200, 128), OnWhite(100, 128), OnWhite(0, 128))}});
  cases.push_back({"PamGreyscale16",
                   "i.pam",
                   NetpbmFile("P7\nWIDTH 1\nHEIGHT 2\nDEPTH 1\nMAXVAL 1000\nTUPLTYPE GRAYSCALE\nENDHDR\n",
                              {0x01, 0xF4, 0x03, 0xE8}),
                   1,
                   {Grey(Scale(500, 1000)), Grey(255)}});
  cases.push_back({"PamBlackAndWhite",
                   "j.pam",
                   NetpbmFile("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n", {0, 1}),
                   2,
                   {0, 0xFFFFFF}});

  PngContents rgb;
  rgb.width = 2;
  rgb.height = 1;
  rgb.rows = {{10, 20, 30, 40, 50, 60}};
  cases.push_back({"PngRgb", "k.png", PngFile(rgb), 2, {0x0A141E, 0x28323C}});
  PngContents rgba16;
  rgba16.width = 1;
  rgba16.height = 1;
  rgba16.bitDepth = 16;
  rgba16.colourType = 6;
  rgba16.rows = {{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF}};
  cases.push_back({"PngRgba16", "l.png", PngFile(rgba16), 1, {MakeRgb(255, 0, 0x80)}});
  PngContents palette;
  palette.width = 3;
  palette.height = 1;
  palette.colourType = 3;
  palette.plte = {255, 0, 0, 0, 0, 255, 0, 0, 0};
  palette.trns = {255, 0};  // entry 1 fully transparent: white
  palette.rows = {{0, 1, 2}};
  cases.push_back({"PngPaletteWithTransparency", "m.png", PngFile(palette), 3, {0xFF0000, 0xFFFFFF, 0x000000}});
  PngContents grey2;
  grey2.width = 4;
  grey2.height = 1;
  grey2.bitDepth = 2;
  grey2.colourType = 0;
  grey2.rows = {{0x1B}};  // 0, 1, 2, 3
  cases.push_back({"PngGrey2Bits", "n.png", PngFile(grey2), 4, {Grey(0), Grey(85), Grey(170), Grey(255)}});
  PngContents greyAlpha;
  greyAlpha.width = 1;
  greyAlpha.height = 1;
  greyAlpha.colourType = 4;
  greyAlpha.rows = {{0, 64}};
  cases.push_back({"PngGreyAlpha", "o.png", PngFile(greyAlpha), 1, {Grey(OnWhite(0, 64))}});
  // Interlaced: 9 by 9 pixels reach every one of the seven passes, at 8 and
  // at 1 bit a sample; the pixels come back in place.
  PngContents interlaced;
  interlaced.width = 9;
  interlaced.height = 9;
  PngContents interlacedGrey1 = interlaced;
  interlacedGrey1.bitDepth = 1;
  interlacedGrey1.colourType = 0;
  Rgb interlacedColours, interlacedGreys;
  for (int y = 0; y < 9; ++y) {
    Bytes row, bits(2, 0);
    for (int x = 0; x < 9; ++x) {
      const int r = 20 * x + 5, g = 25 * y + 3, b = (7 * x + 11 * y) % 256;
      row.insert(row.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
      interlacedColours.push_back(MakeRgb(r, g, b));
      const bool white = (x * x + 3 * y) % 5 < 2;
      if (white) bits[x / 8] |= 0x80 >> (x % 8);
      interlacedGreys.push_back(white ? 0xFFFFFF : 0);
    }
    interlaced.rows.push_back(row);
    interlacedGrey1.rows.push_back(bits);
  }
  interlaced.interlaced = interlacedGrey1.interlaced = true;
  cases.push_back({"PngInterlacedRgb", "p.png", PngFile(interlaced), 9, interlacedColours});
  cases.push_back({"PngInterlacedGrey1Bit", "q.png", PngFile(interlacedGrey1), 9, interlacedGreys});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Images, SourceKinds, testing::ValuesIn(SourceCases()),
                         [](const testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

// A P6 file whose pixels are the given colours, `width` a line.
Bytes PpmOf(const Rgb& colours, int width) {
  Bytes data;
  for (uint32_t c : colours) data.insert(data.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  const int height = static_cast<int>(colours.size()) / width;
  return NetpbmFile("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n", data);
}

struct DepthCase {
  std::string name;
  int colours;
  bool fiveBitExact;
  int32_t depth;
};

class SmallestExactDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(SmallestExactDepth, KeepsEveryPixel) {
  const DepthCase& c = GetParam();
  Rgb image;
  for (int i = 0; i < 400; ++i) {
    const int k = i * 7 % c.colours;
    const int r = c.fiveBitExact ? (k % 32) << 3 | (k % 32) >> 2 : k % 256;
    const int g = c.fiveBitExact ? (k / 32 % 32) << 3 | (k / 32 % 32) >> 2 : 255 - k % 256;
    image.push_back(MakeRgb(r, g, k / 256 * (c.fiveBitExact ? 255 : 40)));
  }
  const Converted converted = Convert("colours.ppm", PpmOf(image, 40));
  ASSERT_EQ(converted.run.exitCode, 0) << converted.run.err;
  ASSERT_EQ(converted.picture.loadResult, SUCCESS);
  EXPECT_EQ(converted.picture.info.bitsPerPixel, c.depth);
  EXPECT_EQ(LoadedColours(converted.picture), image);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, SmallestExactDepth,
    testing::Values(DepthCase{"TwoColours", 2, false, 1}, DepthCase{"SixteenColours", 16, false, 4},
                    DepthCase{"SeventeenColours", 17, false, 8}, DepthCase{"TwoHundredFiftySixColours", 256, false, 8},
                    DepthCase{"FiveBitColours", 300, true, 16}, DepthCase{"ManyColours", 300, false, 24}),
    [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

TEST(PictConvert, BlackAndWhiteGetsWhiteAtIndexZero) {
  // P4 stores 1 for black: the picture's bits are the same bits.
  const Converted converted = Convert("bw.pbm", NetpbmFile("P4\n12 2\n", {0xF0, 0x30, 0x0F, 0xC0}));
  ASSERT_EQ(converted.run.exitCode, 0) << converted.run.err;
  ASSERT_EQ(converted.picture.info.bitsPerPixel, 1);
  EXPECT_EQ(converted.picture.palette, (std::vector<uint32_t>{0xFFFFFF, 0x000000}));
  EXPECT_EQ(converted.picture.lines, (std::vector<Bytes>{{0xF0, 0x30}, {0x0F, 0xC0}}));
}

Rgb Gradient(int width, int height) {
  Rgb image;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.push_back(MakeRgb(x * 255 / (width - 1), y * 255 / (height - 1), (x * y) % 256));
  return image;
}

double MeanDifference(const Rgb& a, const Rgb& b) {
  double total = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift : {0, 8, 16}) total += std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
  return total / (3.0 * a.size());
}

TEST(PictConvert, ManyColoursAreReducedToThePalettesDepth) {
  const Rgb image = Gradient(64, 48);
  // Dithering trades per-pixel error for the look of the whole; the bounds
  // sit well below what a wrong or one-colour palette gives (above 100).
  struct Reduction {
    int32_t depth;
    double largestMeanDifference;
  };
  for (const Reduction& r : {Reduction{8, 12.0}, Reduction{4, 36.0}, Reduction{1, 75.0}}) {
    SCOPED_TRACE(std::to_string(r.depth) + " bits");
    const Converted converted = Convert("gradient.ppm", PpmOf(image, 64), {"--depth", std::to_string(r.depth)});
    ASSERT_EQ(converted.run.exitCode, 0) << converted.run.err;
    ASSERT_EQ(converted.picture.info.bitsPerPixel, r.depth);
    EXPECT_LE(converted.picture.palette.size(), size_t{1} << r.depth);
    EXPECT_GE(converted.picture.palette.size(), 2u);
    EXPECT_LT(MeanDifference(LoadedColours(converted.picture), image), r.largestMeanDifference);
  }
}

TEST(PictConvert, SixteenBitsTakeTheNearestFiveBitValue) {
  const Rgb image = Gradient(50, 20);
  const Converted converted = Convert("gradient.ppm", PpmOf(image, 50), {"--depth", "16"});
  ASSERT_EQ(converted.run.exitCode, 0) << converted.run.err;
  const Rgb loaded = LoadedColours(converted.picture);
  ASSERT_EQ(loaded.size(), image.size());
  for (size_t i = 0; i < image.size(); ++i)
    for (int shift : {0, 8, 16})
      ASSERT_LE(std::abs(int(loaded[i] >> shift & 0xFF) - int(image[i] >> shift & 0xFF)), 4) << "pixel " << i;
}

struct FailureCase {
  std::string name;
  std::string fileName;
  Bytes file;
  std::vector<std::string> extra;
  int exitCode;
  std::string message;  // part of what stderr says
};

class ConvertFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(ConvertFailures, SayWhyAndExitNonZero) {
  const FailureCase& c = GetParam();
  const std::string in = c.file.empty() ? TempDir() + "/" + c.fileName : WriteTempFile(c.fileName, c.file);
  std::vector<std::string> args = {"convert", in, TempDir() + "/out.pict"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const ProgramRun run = RunPict(args);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  if (c.exitCode == 1) {
    EXPECT_NE(run.err.find(c.fileName), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertFailures,
    testing::Values(
        FailureCase{"MissingSource", "missing.png", {}, {}, 1, "cannot open"},
        FailureCase{"NotAnImage",
                    "notes.txt",
                    Bytes{'h', 'e', 'l', 'l', 'o', '\n'},
                    {},
                    1,
                    "not a PNG, PPM, PGM, PBM or PAM image"},
        FailureCase{"CutShortPpm", "short.ppm", NetpbmFile("P6\n4 4\n255\n", {1, 2, 3}), {}, 1, "ends early"},
        FailureCase{
            "CutShortPng", "short.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, {}, 1, "PNG"},
        FailureCase{"AbsurdSize", "huge.ppm", NetpbmFile("P6\n100000 100000\n255\n", {0}), {}, 1, "too large"},
        FailureCase{"BadMaxval", "maxval.pgm", NetpbmFile("P5\n1 1\n70000\n", {0}), {}, 1, "maxval"},
        FailureCase{"DepthThatCannotBeWritten",
                    "a.ppm",
                    NetpbmFile("P6\n1 1\n255\n", {1, 2, 3}),
                    {"--depth", "2"},
                    2,
                    "--depth"},
        FailureCase{"RowTooWideForTheRecord",
                    "wide.pgm",
                    NetpbmFile("P5\n8192 1\n255\n", Bytes(8192, 7)),
                    {"--depth", "24"},
                    1,
                    "ERROR_INVALID_REQUEST"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(PictConvert, OutputThatCannotBeCreatedIsFileAccess) {
  const std::string in = WriteTempFile("a.ppm", NetpbmFile("P6\n1 1\n255\n", {1, 2, 3}));
  const ProgramRun run = RunPict({"convert", in, TempDir() + "/missing/folder/out.pict"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("ERROR_FILE_ACCESS"), std::string::npos) << run.err;
}

TEST(PictConvert, FullDiskIsFileWrite) {
  // A file size limit makes writes past 20 KiB fail as on a full disk (the
  // signal that would end the program is ignored).
  const std::string in = WriteTempFile("big.ppm", PpmOf(Gradient(200, 200), 200));
  const std::string out = TempDir() + "/out.pict";
  const ProgramRun run = RunPict({"convert", in, out, "--depth", "24"}, "trap '' XFSZ; ulimit -f 40");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("ERROR_FILE_WRITE"), std::string::npos) << run.err;
  // What fitted under the limit went to a temporary file, which is removed:
  // no truncated picture stands under the output's name.
  EXPECT_NE(access(out.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace pict_test
