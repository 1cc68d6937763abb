// End-to-end tests of what makes `pict` at home on a desktop and in
// scripts: thumbnails for file managers, standard input and output, and
// messages that name what happened.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

using Pixel = std::vector<uint8_t>;

constexpr int kPackBitsRect = 0x98;

// An 8-bit picture of `width` x `height` whose pixels are `indexOf(x, y)`
// into `palette`.
template <typename IndexOf>
Bytes EightBitPicture(int width, int height, const std::vector<uint32_t>& palette, IndexOf indexOf) {
  std::vector<Bytes> rows(height, Bytes(width));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[y][x] = static_cast<uint8_t>(indexOf(x, y));
  return pict_test::EightBitPicture(palette, {rows});
}

// 300 x 100: red up to column 151, blue from 152, a white top row.
Bytes HalvesPicture() {
  return EightBitPicture(300, 100, {0xFF0000, 0x0000FF, 0xFFFFFF}, [](int x, int y) {
    return y == 0 ? 2 : x < 152 ? 0 : 1;
  });
}

// A drawing of 200 x 100: a red square filled at 20..80.
Bytes RedSquareDrawing() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 100, 200);
  b.Op(0x1A).U16(0xFFFF).U16(0).U16(0);  // RGBFgCol red
  b.Op(0x31).Rect(20, 20, 80, 80);       // paintRect
  return b.EndPic().bytes();
}

// ---- thumbnail ----

TEST(CliThumbnailTest, FitsTheBoxKeepingTheAspectWithTheFreedesktopKeys) {
  const std::string picture = WriteTempFile("halves.pict", HalvesPicture());
  const std::string out = TempDir() + "/thumb.png";
  const RunResult run = RunPict({"thumbnail", "-s", "64", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  RgbImage image;
  ASSERT_TRUE(ReadPngRgb(out, &image));
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 21);  // 100 * 64 / 300, rounded
  // Each output pixel is the mean of the pixels that fall into it.
  EXPECT_EQ(image.Pixel(5, 10), (Pixel{255, 0, 0}));
  EXPECT_EQ(image.Pixel(60, 10), (Pixel{0, 0, 255}));
  // 300 columns into 64: output column 32 holds input columns 150 to 154,
  // two red and three blue.
  EXPECT_EQ(image.Pixel(32, 10), (Pixel{102, 0, 153}));
  // The top output row averages the white row with four red ones.
  EXPECT_EQ(image.Pixel(5, 0), (Pixel{255, 51, 51}));

  struct stat st {};
  ASSERT_EQ(stat(picture.c_str(), &st), 0);
  EXPECT_EQ(PngText(out, "Thumb::URI"), "file://" + picture);
  EXPECT_EQ(PngText(out, "Thumb::MTime"), std::to_string(st.st_mtime));
  EXPECT_EQ(PngText(out, "Thumb::Image::Width"), "300");
  EXPECT_EQ(PngText(out, "Thumb::Image::Height"), "100");
  EXPECT_EQ(PngText(out, "Software").rfind("pict ", 0), 0u);
}

TEST(CliThumbnailTest, SmallPicturesKeepTheirSizeAndDrawingsRenderAtTheBox) {
  const std::string small = WriteTempFile("small.pict", EightBitPicture(4, 2, {0x00FF00}, [](int, int) { return 0; }));
  const std::string smallOut = TempDir() + "/small.png";
  ASSERT_EQ(RunPict({"thumbnail", small, smallOut}).exitCode, 0);
  RgbImage image;
  ASSERT_TRUE(ReadPngRgb(smallOut, &image));
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.Pixel(3, 1), (Pixel{0, 255, 0}));

  // The 200 x 100 drawing into 50 x 50: rendered at 50 x 25, its square at
  // 5..20.
  const std::string drawing = WriteTempFile("drawing.pict", RedSquareDrawing());
  const std::string drawingOut = TempDir() + "/drawing.png";
  const RunResult run = RunPict({"thumbnail", "--size", "50", drawing, drawingOut});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(ReadPngRgb(drawingOut, &image));
  EXPECT_EQ(image.width, 50);
  EXPECT_EQ(image.height, 25);
  EXPECT_EQ(image.Pixel(12, 12), (Pixel{255, 0, 0}));
  EXPECT_EQ(image.Pixel(40, 12), (Pixel{255, 255, 255}));
  EXPECT_EQ(PngText(drawingOut, "Thumb::Image::Width"), "200");
  EXPECT_EQ(PngText(drawingOut, "Thumb::Image::Height"), "100");
}

// ---- standard input and output ----

struct PipeCase {
  const char* name;
  std::vector<std::string> fileRoute;  // IN and OUT are {in} and {out}
  std::vector<std::string> pipeRoute;  // with "-" for either
  bool inputIsImage;
};

class CliPipeTest : public ::testing::TestWithParam<PipeCase> {};

// Every route through a pipe writes the bytes of the file route.
TEST_P(CliPipeTest, ByteIdenticalToTheFileRoute) {
  const PipeCase& c = GetParam();
  const std::string in = c.inputIsImage ? WritePpm(TempDir() + "/in.ppm", 2, 1, {10, 20, 30, 200, 100, 0})
                                        : WriteTempFile("in.pict", HalvesPicture());
  // {in} and {out} filled in; `*outPath` is the argument that names the
  // output file, or "" when the output is standard output.
  const auto fill = [&](std::vector<std::string> args, const std::string& out, std::string* outPath) {
    outPath->clear();
    for (std::string& arg : args) {
      if (arg == "{in}") arg = in;
      if (const size_t at = arg.find("{out}"); at != std::string::npos) *outPath = arg.replace(at, 5, out);
    }
    return args;
  };
  std::string fileOut, pipeOut;
  const RunResult file = RunPict(fill(c.fileRoute, TempDir() + "/file-route", &fileOut));
  ASSERT_EQ(file.exitCode, 0) << file.err;
  const RunResult pipe = RunPict(fill(c.pipeRoute, TempDir() + "/pipe-route", &pipeOut), in);
  ASSERT_EQ(pipe.exitCode, 0) << pipe.err;
  const Bytes expected = ReadFileBytes(fileOut);
  ASSERT_FALSE(expected.empty());
  if (pipeOut.empty()) {
    EXPECT_EQ(Bytes(pipe.out.begin(), pipe.out.end()), expected);
  } else {
    EXPECT_EQ(ReadFileBytes(pipeOut), expected);
    EXPECT_TRUE(pipe.out.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliPipeTest,
    ::testing::Values(
        PipeCase{"PngFromStdin", {"convert", "{in}", "{out}.png"}, {"convert", "-", "{out}.png"}, false},
        PipeCase{"PngBothWays", {"convert", "{in}", "{out}.png"}, {"convert", "-", "-", "--format", "png"}, false},
        PipeCase{"PpmToStdout", {"convert", "{in}", "{out}.ppm"}, {"convert", "{in}", "-", "--format", "ppm"}, false},
        PipeCase{"PictureFromAnImageOnStdin",
                 {"convert", "{in}", "{out}.pict"},
                 {"convert", "-", "-", "--format", "pict"},
                 true},
        PipeCase{"ThumbnailToStdout", {"thumbnail", "{in}", "{out}"}, {"thumbnail", "{in}", "-"}, false}),
    [](const auto& info) { return info.param.name; });

// SIGINT while an output for standard output is written: the temporary
// file in $TMPDIR goes with the process.
TEST(CliPipeTest, InterruptLeavesNoTemporaryFile) {
  const std::string drawing = WriteTempFile("drawing.pict", RedSquareDrawing());
  const std::string folder = TempDir() + "/tmp";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  setenv("TMPDIR", folder.c_str(), 1);
  const int ended =
      RunPictAndSignal({"convert", drawing, "-", "--format", "png", "--size", "6000x6000"}, folder, ".pict-", SIGINT);
  if (before) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(ended, SIGINT) << "0: the conversion ended first; -1: no temporary file appeared";
  EXPECT_EQ(rmdir(folder.c_str()), 0) << "the temporary folder is not empty";
}

TEST(CliPipeTest, StandardOutputWantsAFormat) {
  const RunResult run = RunPict({"convert", "x.pict", "-"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_CONTAINS(run.err, "--format names its format");
}

// ---- messages that name what happened ----

// A picture's version-2 header and nothing after it.
Bytes HeaderOnly() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 2, 8);
  return b.bytes();
}

// A 2-bit PackBitsRect picture of 8 x 2 (rows under 8 bytes are plain).
Bytes TwoBitPicture() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 2, 8);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 2;
  pm.bottom = 2;
  pm.right = 8;
  pm.pixelSize = 2;
  pm.cmpSize = 2;
  pm.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  b.PixMapRecord(kPackBitsRect, pm).PlainRows({{0x1B, 0xE4}, {0xE4, 0x1B}});
  return b.EndPic().bytes();
}

// A QuickTime image (opcode 0x8200) whose data is no image, and no bit map.
Bytes QuickTimeOnly() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 10, 10);
  b.Op(0x8200).U32(20).Zeros(20);
  return b.EndPic().bytes();
}

// A drawing that paints with a pixel pattern (a dither of red).
Bytes PixelPatternDrawing() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 20, 20);
  b.Op(0x13).PixPatDither({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 0xFFFF, 0, 0);
  b.Op(0x31).Rect(0, 0, 20, 20);
  return b.EndPic().bytes();
}

// An 8-bit picture cut inside its second row.
Bytes CutInTheBitMap() {
  Bytes bytes =
      EightBitPicture(4, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, [](int x, int y) { return y == 0 ? x : 3 - x; });
  bytes.resize(bytes.size() - 4);  // EndPic and the end of the second row
  return bytes;
}

// A grey PNG of 1 x 65535: small, and as tall as a picture may be.
std::string TallPng() {
  const std::string path = TempDir() + "/tall.png";
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = 1;
  png.height = 65535;
  png.format = PNG_FORMAT_GRAY;
  const std::vector<uint8_t> pixels(65535, 0x80);
  png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr);
  return path;
}

struct MessageCase {
  const char* name;
  std::function<std::string()> input;  // the input's path
  std::vector<std::string> args;       // {in} and {out} filled in
  int exitCode;
  std::vector<std::string> words;  // in the messages, in this order
};

std::string Fixture(const char* name, const Bytes& bytes) { return WriteTempFile(name, bytes); }

class CliMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CliMessageTest, ExitStatusAndTheWordsThatNameTheCause) {
  const MessageCase& c = GetParam();
  const std::string in = c.input();
  std::vector<std::string> args = c.args;
  for (std::string& arg : args) {
    if (arg == "{in}") arg = in;
    if (const size_t at = arg.find("{out}"); at != std::string::npos) arg.replace(at, 5, TempDir() + "/out");
  }
  const RunResult run = RunPict(args);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  size_t from = 0;
  for (const std::string& word : c.words) {
    const size_t at = run.err.find(word, from);
    EXPECT_NE(at, std::string::npos) << "missing, in order: " << word << "\nin:\n" << run.err;
    if (at != std::string::npos) from = at + word.size();
  }
  if (c.words.empty()) {
    EXPECT_TRUE(run.err.empty()) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliMessageTest,
    ::testing::Values(
        MessageCase{"NotAPicture",
                    [] { return Fixture("text.pict", Bytes(600, 'A')); },
                    {"convert", "{in}", "{out}.png"},
                    1,
                    {"ERROR_FILE_READ (-7): ", "does not begin with a picture header", "no version mark at byte 522"}},
        MessageCase{"HeaderAndNothingElse",
                    [] { return Fixture("header.pict", HeaderOnly()); },
                    {"info", "{in}"},
                    1,
                    {"ERROR_FILE_READ (-7): ", "the picture ends at byte 552 without its end opcode (OpEndPic"}},
        MessageCase{"QuickTimeImageThatIsNoImage",
                    [] { return Fixture("qt.pict", QuickTimeOnly()); },
                    {"convert", "{in}", "{out}.png"},
                    1,
                    {"ERROR_INVALID_REQUEST (-9): ", "a QuickTime image of 20 bytes, too short for its own description",
                     "(opcode 0x8200 (CompressedQuickTime) at byte 552)"}},
        MessageCase{"CutInTheBitMapIsPartial",
                    [] { return Fixture("cut.pict", CutInTheBitMap()); },
                    {"convert", "{in}", "{out}.png"},
                    3,
                    {"partial image: 1 of 2 rows came", "the bit map stops there"}},
        MessageCase{"TwoBitPictureConverts",
                    [] { return Fixture("two.pict", TwoBitPicture()); },
                    {"convert", "{in}", "{out}.png"},
                    0,
                    {}},
        MessageCase{"PixelPatternDrawingConverts",
                    [] { return Fixture("pattern.pict", PixelPatternDrawing()); },
                    {"convert", "{in}", "{out}.png"},
                    0,
                    {}},
        MessageCase{"RenderSizeBeyondTheKernelsBitmaps",
                    [] { return Fixture("drawing.pict", RedSquareDrawing()); },
                    {"convert", "{in}", "{out}.png", "--size", "30000x30000"},
                    1,
                    {"a drawing rendered at 30000 x 30000 needs 2575 MiB", "choose a smaller --size"}},
        MessageCase{"TallSmallPngIsAnImage", TallPng, {"convert", "{in}", "{out}.pict"}, 0, {}},
        MessageCase{"DrawingSavedToAFullDiskSaysWhy",
                    [] { return Fixture("drawing.pict", RedSquareDrawing()); },
                    {"convert", "{in}", "/dev/full", "--format", "pict", "--vector"},
                    1,
                    {"ERROR_FILE_WRITE (-5): ", "cannot write /dev/full: No space left on device"}},
        MessageCase{"OutputWithoutAFormat",
                    [] { return Fixture("drawing.pict", RedSquareDrawing()); },
                    {"convert", "{in}", "{out}.gif"},
                    2,
                    {"unknown output format"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pict_test
