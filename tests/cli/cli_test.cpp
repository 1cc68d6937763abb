// End-to-end tests of the `pict` command: the real program, run on pictures
// made here with the picture builder, checked by its output files, messages
// and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/hostile_pictures.h"
#include "support/image_encoders.h"
#include "support/picture_builder.h"
#include "support/quicktime_pictures.h"

namespace pict_test {
namespace {

// Expects `part` not within `text`, and shows the text when it is.
#define EXPECT_LACKS(text, part) EXPECT_EQ(std::string(text).find(part), std::string::npos) << "in:\n" << (text)

using Pixel = std::vector<uint8_t>;

// A drawing of 200 x 100: a black frame around the whole picture, and a red
// square filled at left 20, top 20, right 80, bottom 80. The fill colour is
// the complement of the background colour (cyan).
PictureBuilder DrawingBuilder(bool preamble) {
  PictureBuilder b;
  if (preamble) b.Preamble();
  b.HeaderV2(0, 0, 100, 200);
  b.Op(0x30).Rect(0, 0, 100, 200);                 // frameRect
  b.Op(0x1A).U16(0xFFFF).U16(0x0000).U16(0x0000);  // RGBFgCol red
  b.Op(0x34).Rect(20, 20, 80, 80);                 // fillRect: the black fill pattern in red
  b.EndPic();
  return b;
}

std::string Write(const std::string& name, const Bytes& bytes) { return WriteTempFile(name, bytes); }

NetpbmImage ReadImageOrFail(const std::string& path) {
  NetpbmImage image;
  EXPECT_TRUE(ReadNetpbm(path, &image)) << path << " is not a PPM/PAM image";
  return image;
}

const std::vector<uint32_t> kFourColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// ---- Command line ----

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, ExitsTwoWithAMessage) {
  const RunResult run = RunPict(GetParam().args);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_CONTAINS(run.err, GetParam().message);
  EXPECT_EQ(run.err.rfind("pict: ", 0), 0u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, UsageErrorTest,
    ::testing::Values(UsageCase{"NoCommand", {}, "no command"},
                      UsageCase{"UnknownCommand", {"paint", "a.pict"}, "unknown command 'paint'"},
                      UsageCase{"UnknownOption", {"info", "--colour", "a.pict"}, "unknown option '--colour'"},
                      UsageCase{"InfoWithoutFile", {"info"}, "no file"},
                      UsageCase{"ConvertOneFile", {"convert", "a.pict"}, "convert wants IN OUT"},
                      UsageCase{"BadDepth", {"convert", "a.png", "b.pict", "--depth", "3"}, "--depth wants"},
                      UsageCase{"BadSize", {"convert", "a.pict", "b.png", "--size", "400"}, "--size wants"},
                      UsageCase{"MissingValue", {"convert", "a.pict", "b.png", "--page"}, "needs a value"},
                      UsageCase{"OptionOfOtherCommand", {"info", "--depth", "8", "a.pict"}, "does not apply"},
                      UsageCase{"UnknownOutput", {"convert", "a.pict", "b.gif"}, "unknown output format"},
                      UsageCase{"BadJobs", {"convert", "--out-dir", "d", "-j", "0", "a.pict"}, "-j wants"}),
    [](const auto& info) { return info.param.name; });

TEST(CliTest, HelpAndVersionExitZeroOnStdout) {
  const RunResult help = RunPict({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_CONTAINS(help.out, "Usage: pict COMMAND");
  const RunResult convertHelp = RunPict({"convert", "--help"});
  EXPECT_EQ(convertHelp.exitCode, 0);
  EXPECT_CONTAINS(convertHelp.out, "Usage: pict convert");
  EXPECT_CONTAINS(convertHelp.out, "--out-dir");
  const RunResult version = RunPict({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_CONTAINS(version.out, "pict ");
}

TEST(CliTest, MissingPluginIsAClearFailure) {
  const std::string picture = Write("a.pict", DrawingBuilder(true).bytes());
  const RunResult run = RunPict({"--filter", "/nonexistent/libpictfilter.so", "info", picture});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "cannot load the filter plug-in /nonexistent/libpictfilter.so");
}

// ---- Failures name the file and the reason ----

TEST(CliTest, BadFileNamesTheFileAndTheCode) {
  const std::string bad = Write("bad.pict", Bytes(600, 0x41));
  const RunResult run = RunPict({"info", bad});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "pict: " + bad + ": ERROR_FILE_READ (-7): ");

  const std::string out = TempDir() + "/bad.png";
  const RunResult convert = RunPict({"convert", bad, out});
  EXPECT_EQ(convert.exitCode, 1);
  EXPECT_CONTAINS(convert.err, bad + ": ERROR_FILE_READ (-7)");
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "a failed conversion leaves no output";
}

TEST(CliTest, MissingFileSaysWhy) {
  const RunResult run = RunPict({"info", "/nonexistent/x.pict"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "/nonexistent/x.pict: cannot open: No such file or directory");
}

// ---- info ----

TEST(CliInfoTest, DescribesAnEightBitPictureOfTwoPages) {
  const std::vector<Bytes> rows = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  const std::string picture = Write("two.pict", EightBitPicture(kFourColours, {rows, rows}));
  const RunResult run = RunPict({"info", picture});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, picture + "\n");
  EXPECT_CONTAINS(run.out, "kind:        raster\n");
  EXPECT_CONTAINS(run.out, "version:     2\n");
  EXPECT_CONTAINS(run.out, "frame:       top 0, left 0, bottom 2, right 4\n");
  EXPECT_CONTAINS(run.out, "size:        4 x 2 pixels\n");
  EXPECT_CONTAINS(run.out, "depth:       8 bits per pixel\n");
  EXPECT_CONTAINS(run.out, "compression: Run Length\n");
  EXPECT_CONTAINS(run.out, "resolution:  72 x 72 dpi\n");
  EXPECT_CONTAINS(run.out, "pages:       2 (page 1)\n");
}

// A bit map drawn through an L-shaped mask region: its image object says
// how many rectangles clip it.
TEST(CliInfoTest, ListsTheClipOfAMaskedImage) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 20, 20);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 4;
  pm.bottom = 2;
  pm.right = 4;
  pm.palette = {0x000000, 0xFF0000};
  pm.dstTop = 5;
  pm.dstLeft = 5;
  pm.dstBottom = 15;
  pm.dstRight = 15;
  b.PixMapRecord(0x91, pm).Region(5, 5, 15, 15, {{5, 5, 15}, {10, 10, 15}, {15, 5, 10}});
  b.PlainRows({{1, 1, 1, 1}, {1, 1, 1, 1}}).EndPic();
  const std::string masked = Write("masked.pict", b.bytes());
  const RunResult run = RunPict({"info", "--objects", masked});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, "1. image (5, -5) (15, -15) 4 x 2 pixels, 8 bits, clipped to 2 rectangles\n");
}

TEST(CliInfoTest, SaysWhatThePictureHolds) {
  const std::vector<Bytes> rows = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  const std::string raster = Write("raster.pict", EightBitPicture(kFourColours, {rows}));
  pict_test::QuickTimeFields png;
  png.codec = 0x706E6720;  // 'png '
  png.width = 5;
  png.height = 3;
  png.data = pict_test::EncodePng(pict_test::PatternPixels(5, 3, 3), 5, 3, 3);
  const std::string quickTime = Write("quicktime.pict", pict_test::QuickTimePicture(png));
  const std::string drawing = Write("drawing.pict", DrawingBuilder(true).bytes());
  // The bit map of `raster` with a line drawn over it.
  PictureBuilder over;
  over.Preamble().HeaderV2(0, 0, 2, 4);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 4;
  pm.bottom = 2;
  pm.right = 4;
  pm.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  over.PixMapRecord(0x90, pm).PlainRows(rows).Op(0x20).U16(0).U16(0).U16(1).U16(3).EndPic();
  const std::string mixed = Write("mixed.pict", over.bytes());
  // The QuickTime image with the same line over it.
  PictureBuilder overQuickTime;
  overQuickTime.Preamble().HeaderV2(0, 0, 3, 5);
  pict_test::AppendCompressedQuickTime(overQuickTime, png);
  overQuickTime.Op(0x20).U16(0).U16(0).U16(1).U16(3).EndPic();
  const std::string mixedQuickTime = Write("mixed-quicktime.pict", overQuickTime.bytes());
  const RunResult text = RunPict({"info", raster, quickTime, drawing, mixed, mixedQuickTime});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_CONTAINS(text.out, raster + "\n  kind:        raster\n  holds:       a bit map\n");
  EXPECT_CONTAINS(text.out, quickTime + "\n  kind:        raster\n  holds:       a QuickTime image (PNG)\n");
  EXPECT_CONTAINS(text.out, "compression: QuickTime PNG\n");
  // The drawing's count is that of the objects that --objects lists.
  const RunResult listed = RunPict({"info", "--objects", drawing});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const size_t at = listed.out.find("objects:     ");
  ASSERT_NE(at, std::string::npos) << listed.out;
  const int count = std::stoi(listed.out.substr(at + 13));
  EXPECT_GT(count, 0);
  const std::string holds =
      "a drawing with " + std::to_string(count) + (count == 1 ? " object" : " objects") + " and 0 images\n";
  EXPECT_CONTAINS(text.out, drawing + "\n  kind:        drawing (no bit map)\n  holds:       " + holds);
  EXPECT_CONTAINS(listed.out, "holds:       " + holds);
  EXPECT_CONTAINS(
      text.out,
      mixed + "\n  kind:        drawing (with bit maps)\n  holds:       a drawing with 1 object and 1 image\n");
  EXPECT_CONTAINS(text.out,
                  mixedQuickTime +
                      "\n  kind:        drawing (with bit maps)\n  holds:       a drawing with 1 object and 1 image; a "
                      "QuickTime image: PNG ('png ') of 5 x 3\n");
  const RunResult json = RunPict({"info", "--json", quickTime, drawing});
  EXPECT_CONTAINS(json.out,
                  "\"holds\": {\"content\": \"quicktime\", \"codec\": \"PNG\", \"quicktime\": [{\"codec\": \"PNG\", "
                  "\"type\": \"png \", \"width\": 5, \"height\": 3, \"offset\": ");
  EXPECT_CONTAINS(json.out,
                  "\"holds\": {\"content\": \"drawing\", \"objects\": " + std::to_string(count) + ", \"images\": 0}");
}

TEST(CliInfoTest, JsonHasOneObjectPerFileWithStableKeys) {
  const std::vector<Bytes> rows = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  const std::string raster = Write("two.pict", EightBitPicture(kFourColours, {rows, rows}));
  const std::string drawing = Write("drawing.pict", DrawingBuilder(true).bytes());
  const std::string bad = Write("bad.pict", Bytes(600, 0x41));
  const RunResult run = RunPict({"info", "--json", "--page", "2", raster, drawing, bad});
  EXPECT_EQ(run.exitCode, 1) << "one of the files is bad";
  EXPECT_EQ(run.out.rfind("[\n  {\n    \"schema\": 2,\n    \"file\": ", 0), 0u) << run.out;
  EXPECT_CONTAINS(run.out, "\"file\": \"" + raster +
                               "\",\n    \"kind\": \"raster\",\n    \"version\": 2,\n"
                               "    \"preamble\": true,\n"
                               "    \"frame\": {\"top\": 0, \"left\": 0, \"bottom\": 2, \"right\": 4},\n"
                               "    \"width\": 4,\n    \"height\": 2,\n    \"bitsPerPixel\": 8,\n"
                               "    \"compression\": \"Run Length\",\n"
                               "    \"xResolution\": 72,\n    \"yResolution\": 72,\n"
                               "    \"pages\": 2,\n    \"page\": 2,\n"
                               "    \"holds\": {\"content\": \"bitmap\"}\n  }");
  EXPECT_CONTAINS(run.out, "\"file\": \"" + drawing + "\",\n    \"kind\": \"drawing\"");
  EXPECT_CONTAINS(run.out,
                  "\"width\": 200,\n    \"height\": 100,\n    \"bitsPerPixel\": 24,\n"
                  "    \"compression\": \"None\"");
  EXPECT_CONTAINS(run.out, "\"file\": \"" + bad +
                               "\",\n    \"error\": {\"domain\": \"filter\", \"code\": -7, "
                               "\"name\": \"ERROR_FILE_READ\"");
  EXPECT_EQ(run.out.substr(run.out.size() - 4), "}\n]\n");
}

TEST(CliInfoTest, DrawingIsDescribedAtTheRequestedSize) {
  const std::string drawing = Write("drawing.pict", DrawingBuilder(true).bytes());
  const RunResult run = RunPict({"info", "--size", "300x150", drawing});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, "kind:        drawing");
  EXPECT_CONTAINS(run.out, "frame:       top 0, left 0, bottom 100, right 200\n");
  EXPECT_CONTAINS(run.out, "size:        300 x 150 pixels (as rendered)\n");
  EXPECT_CONTAINS(run.out, "compression: None\n");
}

TEST(CliInfoTest, ObjectsListsTheDrawingsShapes) {
  const std::string drawing = Write("drawing.pict", DrawingBuilder(true).bytes());
  const RunResult run = RunPict({"info", "--objects", drawing});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, "objects:     2\n");
  // Picture points (v, h) become (h, -v); a frame's stroke runs half a pen inside.
  EXPECT_CONTAINS(run.out, "1. rectangle (0.5, -0.5) (199.5, -99.5); pen solid square 1 #000000; brush hollow");
  EXPECT_CONTAINS(run.out, "2. rectangle (20, -20) (80, -80); pen null");
  EXPECT_CONTAINS(run.out, "brush solid #FF0000");
}

// A raster picture read as a drawing is its one image; one that no image
// object can hold (40000 pixels wide) lists no objects without failing the
// information.
TEST(CliInfoTest, ObjectsOfARasterPictureAreItsImageOrNoneWithoutFailingIt) {
  const std::string picture = Write("eight.pict", EightBitPicture(kFourColours, {{{0, 1, 2, 3}}}));
  RunResult run = RunPict({"info", "--objects", picture});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, "objects:     1\n    1. image (0, 0) (4, -1) 4 x 1 pixels, 8 bits");
  const std::string wide = Write("wide.pict", BitMapWiderThanAnImage());
  run = RunPict({"info", "--objects", wide});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, "objects:     none: the bit map is not read as a drawing");
}

// ---- convert: picture to image ----

TEST(CliConvertTest, EightBitPictureToPpmThroughItsPalette) {
  const std::string picture = Write("eight.pict", EightBitPicture(kFourColours, {{{0, 1, 2, 3}, {3, 3, 0, 1}}}));
  const std::string out = TempDir() + "/eight.ppm";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetpbmImage image = ReadImageOrFail(out);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.Pixel(0, 0), (Pixel{255, 0, 0}));
  EXPECT_EQ(image.Pixel(1, 0), (Pixel{0, 255, 0}));
  EXPECT_EQ(image.Pixel(2, 0), (Pixel{0, 0, 255}));
  EXPECT_EQ(image.Pixel(3, 0), (Pixel{255, 255, 255}));
  EXPECT_EQ(image.Pixel(0, 1), (Pixel{255, 255, 255}));
  EXPECT_EQ(image.Pixel(3, 1), (Pixel{0, 255, 0}));
}

// Palette rows expand by whole bytes and then the pixels of a last byte
// that the row only begins: widths that end inside a byte, at every depth.
TEST(CliConvertTest, PaletteRowsOfEveryDepthToPpmUpToTheirLastPixel) {
  struct Case {
    int depth;
    int width;
  };
  for (const Case c : {Case{1, 13}, Case{2, 7}, Case{4, 5}, Case{8, 3}, Case{1, 16}}) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + ", width " + std::to_string(c.width));
    const int colours = 1 << std::min(c.depth, 4);
    std::vector<uint32_t> palette;
    for (int i = 0; i < colours; ++i)
      palette.push_back(static_cast<uint32_t>((i * 37 + 5) % 256) << 16 | ((i * 91 + 7) % 256) << 8 | (i * 13 % 256));
    const int rowBytes = (c.width * c.depth + 7) / 8;
    const int height = 2;
    std::vector<Bytes> rows(height, Bytes(static_cast<size_t>(rowBytes), 0));
    auto indexAt = [&](int x, int y) { return (x * 5 + y * 3 + 1) % colours; };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int bit = x * c.depth;
        rows[y][bit / 8] |= static_cast<uint8_t>(indexAt(x, y) << (8 - c.depth - bit % 8));
      }
    PictureBuilder b;
    PictureBuilder::PixMap pm;
    pm.rowBytes = rowBytes;
    pm.bottom = height;
    pm.right = c.width;
    pm.pixelSize = c.depth;
    pm.cmpSize = c.depth;
    pm.palette = palette;
    b.Preamble().HeaderV2(0, 0, height, c.width).PixMapRecord(0x90, pm).PlainRows(rows).EndPic();  // BitsRect
    const std::string out = TempDir() + "/palette.ppm";
    const RunResult run = RunPict({"convert", Write("palette.pict", b.bytes()), out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const NetpbmImage image = ReadImageOrFail(out);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint32_t colour = palette[static_cast<size_t>(indexAt(x, y))];
        EXPECT_EQ(image.Pixel(x, y), (Pixel{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                            static_cast<uint8_t>(colour)}))
            << x << ", " << y;
      }
  }
}

TEST(CliConvertTest, EightBitPictureToIndexedPngWithItsPalette) {
  const std::string picture = Write("eight.pict", EightBitPicture(kFourColours, {{{0, 1, 2, 3}, {3, 3, 0, 1}}}));
  const std::string out = TempDir() + "/eight.png";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  PngFacts png;
  ASSERT_TRUE(ReadPngFacts(out, &png));
  EXPECT_EQ(png.width, 4);
  EXPECT_EQ(png.height, 2);
  EXPECT_EQ(png.colourType, 3);
  EXPECT_EQ(png.bitDepth, 8);
  ASSERT_EQ(png.palette.size(), 256u * 3);
  EXPECT_EQ(Bytes(png.palette.begin(), png.palette.begin() + 12),
            (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
  EXPECT_TRUE(png.ended);
}

TEST(CliConvertTest, OneBitBitMapOfAVersionOnePicture) {
  // Bits set are black: the default palette is white, black.
  PictureBuilder b;
  b.Preamble().HeaderV1(0, 0, 1, 16).BitMapRecord(0x90, 2, 0, 0, 1, 16).PlainRows({{0xF0, 0x0F}}).EndPic();
  const std::string picture = Write("one.pict", b.bytes());
  const std::string ppm = TempDir() + "/one.ppm";
  RunResult run = RunPict({"convert", picture, ppm});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetpbmImage image = ReadImageOrFail(ppm);
  ASSERT_EQ(image.width, 16);
  for (int x = 0; x < 16; ++x) {
    const uint8_t expected = (x < 4 || x >= 12) ? 0 : 255;
    EXPECT_EQ(image.Pixel(x, 0), (Pixel{expected, expected, expected})) << x;
  }
  const std::string png = TempDir() + "/one.png";
  run = RunPict({"convert", picture, png});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  PngFacts facts;
  ASSERT_TRUE(ReadPngFacts(png, &facts));
  EXPECT_EQ(facts.colourType, 3);
  EXPECT_EQ(facts.bitDepth, 1);
  EXPECT_EQ(facts.palette, (Bytes{255, 255, 255, 0, 0, 0}));
}

TEST(CliConvertTest, SixteenBitPixelsExpandFromFiveBits) {
  // x-r-g-b 1-5-5-5, big-endian in the picture.
  const Bytes row = {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x42, 0x10};
  const std::string picture = Write("sixteen.pict", DirectPicture(4, 1, 3, 5, {row}));
  const std::string out = TempDir() + "/sixteen.ppm";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetpbmImage image = ReadImageOrFail(out);
  ASSERT_EQ(image.width, 4);
  EXPECT_EQ(image.Pixel(0, 0), (Pixel{255, 0, 0}));
  EXPECT_EQ(image.Pixel(1, 0), (Pixel{0, 255, 0}));
  EXPECT_EQ(image.Pixel(2, 0), (Pixel{0, 0, 255}));
  EXPECT_EQ(image.Pixel(3, 0), (Pixel{132, 132, 132}));  // 16 -> (16 << 3) | (16 >> 2)
}

TEST(CliConvertTest, TwentyFourBitPlanesBecomeRgb) {
  // Planes red 10 20, green 30 40, blue 50 60.
  const std::string picture = Write("rgb.pict", DirectPicture(2, 1, 3, 8, {{10, 20, 30, 40, 50, 60}}));
  const std::string out = TempDir() + "/rgb.ppm";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetpbmImage image = ReadImageOrFail(out);
  EXPECT_EQ(image.Pixel(0, 0), (Pixel{10, 30, 50}));
  EXPECT_EQ(image.Pixel(1, 0), (Pixel{20, 40, 60}));
}

// QuickDraw draws 32-bit pixels without their fourth channel: the image is
// opaque unless --alpha keep asks for it (and then only when it is used).
TEST(CliConvertTest, ThirtyTwoBitAlphaGoesToPamOnlyWhenKeptAndUsed) {
  // Planes alpha, red, green, blue.
  const std::string withAlpha = Write("argb.pict", DirectPicture(2, 1, 4, 8, {{255, 128, 1, 2, 3, 4, 5, 6}}));
  const std::string out = TempDir() + "/argb.pam";
  RunResult run = RunPict({"convert", withAlpha, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image = ReadImageOrFail(out);
  EXPECT_EQ(image.depth, 3) << "opaque by default";
  EXPECT_EQ(image.tupleType, "RGB");
  EXPECT_EQ(image.Pixel(1, 0), (Pixel{2, 4, 6}));
  const std::string png = TempDir() + "/argb.png";
  run = RunPict({"convert", withAlpha, png});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  PngFacts facts;
  ASSERT_TRUE(ReadPngFacts(png, &facts));
  EXPECT_EQ(facts.colourType, 2) << "RGB";
  run = RunPict({"convert", withAlpha, png, "--alpha", "keep"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(ReadPngFacts(png, &facts));
  EXPECT_EQ(facts.colourType, 6) << "RGBA";
  EXPECT_EQ(RunPict({"convert", withAlpha, png, "--alpha", "some"}).exitCode, 2);

  run = RunPict({"convert", withAlpha, out, "--alpha", "keep"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  image = ReadImageOrFail(out);
  EXPECT_EQ(image.depth, 4);
  EXPECT_EQ(image.tupleType, "RGB_ALPHA");
  EXPECT_EQ(image.Pixel(0, 0), (Pixel{1, 3, 5, 255}));
  EXPECT_EQ(image.Pixel(1, 0), (Pixel{2, 4, 6, 128}));

  const std::string noAlpha = Write("xrgb.pict", DirectPicture(2, 1, 4, 8, {{0, 0, 1, 2, 3, 4, 5, 6}}));
  const std::string out2 = TempDir() + "/xrgb.pam";
  run = RunPict({"convert", noAlpha, out2, "--alpha", "keep"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  image = ReadImageOrFail(out2);
  EXPECT_EQ(image.depth, 3);
  EXPECT_EQ(image.tupleType, "RGB");
  EXPECT_EQ(image.Pixel(1, 0), (Pixel{2, 4, 6}));
}

TEST(CliConvertTest, SecondPageIsConverted) {
  const std::string picture =
      Write("pages.pict", EightBitPicture(kFourColours, {{{0, 0, 0, 0}, {0, 0, 0, 0}}, {{2, 2, 2, 2}, {1, 1, 1, 1}}}));
  const std::string out = TempDir() + "/page2.ppm";
  const RunResult run = RunPict({"convert", picture, out, "--page", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetpbmImage image = ReadImageOrFail(out);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.Pixel(0, 0), (Pixel{0, 0, 255}));
  EXPECT_EQ(image.Pixel(3, 1), (Pixel{0, 255, 0}));

  // A page beyond the last is the last, with a warning.
  const std::string last = TempDir() + "/last.ppm";
  const RunResult beyond = RunPict({"convert", picture, last, "--page", "5"});
  ASSERT_EQ(beyond.exitCode, 0) << beyond.err;
  EXPECT_CONTAINS(beyond.err, "warning: the picture has 2 pages; page 2 was converted");
  EXPECT_EQ(ReadFileBytes(last), ReadFileBytes(out));
}

TEST(CliConvertTest, PictureWithoutPreambleConverts) {
  // The same bytes as a file picture, less the 512-byte preamble.
  Bytes bytes = EightBitPicture(kFourColours, {{{0, 1, 2, 3}, {3, 3, 0, 1}}});
  bytes.erase(bytes.begin(), bytes.begin() + 512);
  const std::string picture = Write("inline.pict", bytes);
  const std::string out = TempDir() + "/inline.ppm";
  const RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetpbmImage image = ReadImageOrFail(out);
  EXPECT_EQ(image.Pixel(2, 0), (Pixel{0, 0, 255}));

  const RunResult info = RunPict({"info", picture});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_CONTAINS(info.out, "preamble:    none");
  EXPECT_CONTAINS(info.out, "size:        4 x 2 pixels\n");
}

TEST(CliConvertTest, DrawingRendersWithItsFilledShape) {
  const std::string drawing = Write("drawing.pict", DrawingBuilder(true).bytes());
  const std::string out = TempDir() + "/drawing.ppm";
  const RunResult run = RunPict({"convert", drawing, out, "--size", "200x100"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetpbmImage image = ReadImageOrFail(out);
  ASSERT_EQ(image.width, 200);
  ASSERT_EQ(image.height, 100);
  EXPECT_EQ(image.Pixel(50, 50), (Pixel{255, 0, 0})) << "inside the filled square";
  EXPECT_EQ(image.Pixel(150, 50), (Pixel{255, 255, 255})) << "the paper beside it";

  const std::string png = TempDir() + "/drawing.png";
  ASSERT_EQ(RunPict({"convert", drawing, png}).exitCode, 0);
  PngFacts facts;
  ASSERT_TRUE(ReadPngFacts(png, &facts));
  EXPECT_EQ(facts.width, 200) << "the frame's size at 72 dpi";
  EXPECT_EQ(facts.height, 100);
  EXPECT_EQ(facts.colourType, 2);
}

TEST(CliConvertTest, DrawingWithoutPreambleRenders) {
  const std::string drawing = Write("inline.pict", DrawingBuilder(false).bytes());
  const std::string out = TempDir() + "/inline.ppm";
  const RunResult run = RunPict({"convert", drawing, out, "--size", "200x100"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetpbmImage image = ReadImageOrFail(out);
  EXPECT_EQ(image.Pixel(50, 50), (Pixel{255, 0, 0}));
}

TEST(CliConvertTest, DrawingToSvgHoldsItsShapes) {
  const std::string drawing = Write("drawing.pict", DrawingBuilder(true).bytes());
  const std::string out = TempDir() + "/drawing.svg";
  const RunResult run = RunPict({"convert", drawing, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Bytes svg = ReadFileBytes(out);
  const std::string text(svg.begin(), svg.end());
  EXPECT_CONTAINS(text, "<svg");
  EXPECT_TRUE(text.find("<path") != std::string::npos || text.find("<rect") != std::string::npos) << text;
  // The filled square's red, as cairo writes it.
  EXPECT_CONTAINS(text, "rgb(100%,0%,0%)");
}

TEST(CliConvertTest, PictureCutShortInItsRowsIsAPartialImage) {
  Bytes bytes = EightBitPicture(kFourColours, {{{0, 1, 2, 3}, {3, 2, 1, 0}}});
  // Drop EndPic and the last bytes of the second row's PackBits data.
  bytes.resize(bytes.size() - 4);
  const std::string picture = Write("cut.pict", bytes);
  const std::string out = TempDir() + "/cut.ppm";
  const RunResult run = RunPict({"convert", picture, out});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_CONTAINS(run.err, picture + ": partial image: 1 of 2 rows came; the bit map stops there");
  // The row that came is in the image.
  const NetpbmImage image = ReadImageOrFail(out);
  EXPECT_EQ(image.Pixel(0, 0), (Pixel{255, 0, 0}));
  EXPECT_EQ(image.Pixel(3, 0), (Pixel{255, 255, 255}));
}

TEST(CliConvertTest, WriteFailureIsReported) {
  const std::string picture = Write("eight.pict", EightBitPicture(kFourColours, {{{0, 1, 2, 3}, {3, 3, 0, 1}}}));
  const std::string full = TempDir() + "/full.ppm";
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  const RunResult run = RunPict({"convert", picture, full});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, picture + ": ERROR_FILE_WRITE (-5): ");
  EXPECT_CONTAINS(run.err, "cannot write " + full + ": No space left on device");
}

// ---- convert: images to pictures and pictures again ----

TEST(CliConvertTest, PpmToPictureAndBackIsExact) {
  const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50, 0, 0, 0};
  const std::string source = WritePpm(TempDir() + "/source.ppm", 3, 2, rgb);
  const std::string picture = TempDir() + "/source.pict";
  RunResult run = RunPict({"convert", source, picture});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string back = TempDir() + "/back.ppm";
  run = RunPict({"convert", picture, back});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetpbmImage image = ReadImageOrFail(back);
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.samples, rgb);
}

TEST(CliConvertTest, PictureDepthIsTheSmallestExactUnlessGiven) {
  // Two colours only: one bit per pixel keeps them. (Three pixels wide: a
  // 24-bit row of two is written as four planes, a 32-bit picture.)
  const std::vector<uint8_t> rgb = {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0};
  const std::string source = WritePpm(TempDir() + "/two.ppm", 3, 2, rgb);
  const std::string smallest = TempDir() + "/smallest.pict";
  ASSERT_EQ(RunPict({"convert", source, smallest}).exitCode, 0);
  EXPECT_CONTAINS(RunPict({"info", smallest}).out, "depth:       1 bits per pixel\n");
  const std::string deep = TempDir() + "/deep.pict";
  ASSERT_EQ(RunPict({"convert", source, deep, "--depth", "24"}).exitCode, 0);
  EXPECT_CONTAINS(RunPict({"info", deep}).out, "depth:       24 bits per pixel\n");
}

TEST(CliConvertTest, FullDiskWhileWritingAPictureIsReported) {
  const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0};
  const std::string source = WritePpm(TempDir() + "/source.ppm", 2, 1, rgb);
  const std::string full = TempDir() + "/full.pict";
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  const RunResult run = RunPict({"convert", source, full});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, source + ": ERROR_FILE_WRITE (-5)");
}

TEST(CliConvertTest, ImpossibleSourceIsAFileFailure) {
  const std::string notImage = Write("junk.png", Bytes(100, 0x20));
  const RunResult run = RunPict({"convert", notImage, TempDir() + "/junk.pict"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, notImage + ": ");
}

TEST(CliConvertTest, DrawingIsWrittenAgainThroughVectors) {
  const std::string drawing = Write("drawing.pict", DrawingBuilder(true).bytes());
  const std::string again = TempDir() + "/again.pict";
  RunResult run = RunPict({"convert", drawing, again, "--vector"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = RunPict({"info", "--objects", again});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The shapes come back; colours and coordinates follow the writer's own
  // mapping, so they are not compared here.
  EXPECT_CONTAINS(run.out, "kind:        drawing");
  EXPECT_CONTAINS(run.out, "objects:     2\n");
  EXPECT_CONTAINS(run.out, "2. rectangle");
}

// ---- many files ----

TEST(CliBatchTest, OutDirConvertsTheGoodFilesAndSummarisesTheBadOne) {
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) {
    const Bytes row = {static_cast<uint8_t>(i % 4), 0, 1, 2};
    files.push_back(Write("good" + std::to_string(i) + ".pict", EightBitPicture(kFourColours, {{row, row}})));
  }
  const std::string bad = Write("bad.pict", Bytes(600, 0x41));
  files.insert(files.begin() + 2, bad);
  const std::string dir = TempDir() + "/out";
  std::vector<std::string> args = {"convert", "--out-dir", dir, "-j", "4", "--format", "ppm"};
  args.insert(args.end(), files.begin(), files.end());
  const RunResult run = RunPict(args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "1 of 6 files failed:\n  " + bad + ": ERROR_FILE_READ (-7)");
  EXPECT_LACKS(run.err, "\r") << "no progress line when stderr is not a terminal";
  for (int i = 0; i < 5; ++i) {
    NetpbmImage image;
    ASSERT_TRUE(ReadNetpbm(dir + "/good" + std::to_string(i) + ".ppm", &image)) << i;
    const uint32_t colour = kFourColours[i % 4];
    EXPECT_EQ(image.Pixel(0, 1), (Pixel{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)})) << i;
    EXPECT_EQ(image.Pixel(1, 1), (Pixel{255, 0, 0})) << i;
  }
  EXPECT_NE(access((dir + "/bad.ppm").c_str(), F_OK), 0);
}

TEST(CliBatchTest, ProgressLineOnATerminal) {
  const std::string a = Write("a.pict", DrawingBuilder(true).bytes());
  const std::string b = Write("b.pict", DrawingBuilder(true).bytes());
  const std::string dir = TempDir() + "/out";
  const RunResult run = RunPictOnTerminal({"convert", "--out-dir", dir, "-j", "1", a, b});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.err, "\r\033[K[1/2] " + a);
  EXPECT_CONTAINS(run.err, "\r\033[K[2/2] " + b);
}

TEST(CliBatchTest, InputsOfOneNameDoNotShareAnOutput) {
  const Bytes picture = EightBitPicture(kFourColours, {{{0, 1, 2, 3}}});
  const std::string first = Write("same.pict", picture);
  const std::string second = Write("same.pict", picture);  // another folder
  const std::string dir = TempDir() + "/out";
  const RunResult run = RunPict({"convert", "--out-dir", dir, "-j", "2", first, second});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err,
                  "1 of 2 files failed:\n  " + second + ": the output " + dir + "/same.png is written from " + first);
  PngFacts png;
  EXPECT_TRUE(ReadPngFacts(dir + "/same.png", &png));
}

TEST(CliBatchTest, AllGoodExitsZero) {
  const std::string a = Write("a.pict", DrawingBuilder(true).bytes());
  const std::string b = Write("b.pict", DrawingBuilder(false).bytes());
  const std::string dir = TempDir() + "/svg";
  const RunResult run = RunPict({"convert", "--out-dir", dir, "--format", "svg", "-j2", a, b});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  struct stat st {};
  EXPECT_EQ(stat((dir + "/a.svg").c_str(), &st), 0);
  EXPECT_EQ(stat((dir + "/b.svg").c_str(), &st), 0);
}

}  // namespace
}  // namespace pict_test
