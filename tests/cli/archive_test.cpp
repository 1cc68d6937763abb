// `pict convert` over whole folders, as an archivist runs it: a tree walked
// and mirrored, pictures found by their content, symbolic links passed over,
// outputs that exist kept with -n, -q, the progress log and the summary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/hostile_pictures.h"
#include "support/picture_builder.h"
#include "support/resource_fork_builder.h"

namespace pict_test {
namespace {

#define EXPECT_LACKS(text, part) EXPECT_EQ(std::string(text).find(part), std::string::npos) << "in:\n" << (text)

// An 8-bit picture of one colour, `width` by 2.
Bytes FlatPicture(int width, uint32_t colour, bool preamble = true) {
  PictureBuilder b;
  if (preamble) b.Preamble();
  b.HeaderV2(0, 0, 2, width);
  PictureBuilder::PixMap pm;
  pm.rowBytes = width;
  pm.bottom = 2;
  pm.right = width;
  pm.pixelSize = 8;
  pm.palette = {colour};
  b.PixMapRecord(0x98, pm).PackedRows(std::vector<Bytes>(2, Bytes(width, 0)), false);
  return b.EndPic().bytes();
}

void WriteAt(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  ASSERT_EQ(std::fclose(file), 0);
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// archive/
//   a/b.pict              a picture
//   a/deep/scan           a picture without extension or preamble
//   a/notes.txt           text: no input
//   c/Clip.rsrc           a resource fork of two pictures (one named)
//   c/cut.pict            a picture cut short in its header: fails
//   c/link -> ../a        a symbolic link: passed over
//   top.pict              a picture
struct Tree {
  std::string root;
};

Tree MakeTree() {
  Tree tree;
  tree.root = TempDir() + "/archive";
  for (const char* folder : {"", "/a", "/a/deep", "/c"}) mkdir((tree.root + folder).c_str(), 0755);
  WriteAt(tree.root + "/a/b.pict", FlatPicture(3, 0xFF0000));
  WriteAt(tree.root + "/a/deep/scan", FlatPicture(5, 0x00FF00, false));
  WriteAt(tree.root + "/a/notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  const BuiltFork fork = ResourceForkBuilder()
                             .Add("PICT", 128, FlatPicture(4, 0x0000FF, false))
                             .AddNamed("PICT", 129, FlatPicture(6, 0xFFFFFF, false), "Logo")
                             .Build();
  WriteAt(tree.root + "/c/Clip.rsrc", fork.bytes);
  Bytes cut = FlatPicture(8, 0);
  cut.resize(560);
  WriteAt(tree.root + "/c/cut.pict", cut);
  EXPECT_EQ(symlink("../a", (tree.root + "/c/link").c_str()), 0);
  WriteAt(tree.root + "/top.pict", FlatPicture(2, 0x808080));
  return tree;
}

TEST(CliTreeTest, RecursiveRunMirrorsTheTreeAndCountsExactly) {
  const Tree tree = MakeTree();
  const std::string out = TempDir() + "/out";
  RunResult run = RunPict({"convert", "-r", "--out-dir", out, "--format", "ppm", "-j", "3", tree.root});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_CONTAINS(run.err, "1 of 6 files failed:\n  " + tree.root + "/c/cut.pict: ERROR_FILE_READ (-7)");
  EXPECT_CONTAINS(run.err, "pict: 6 found: 5 converted, 0 skipped (output exists), 1 failed\n");
  for (const char* made : {"/a/b.ppm", "/a/deep/scan.ppm", "/c/Clip-128.ppm", "/c/Clip-129-Logo.ppm", "/top.ppm"}) {
    NetpbmImage image;
    EXPECT_TRUE(ReadNetpbm(out + made, &image)) << made;
  }
  NetpbmImage scan;
  ASSERT_TRUE(ReadNetpbm(out + "/a/deep/scan.ppm", &scan));
  EXPECT_EQ(scan.width, 5);
  EXPECT_EQ(scan.Pixel(4, 1), (std::vector<uint8_t>{0, 255, 0}));
  EXPECT_FALSE(Exists(out + "/a/notes.ppm"));
  EXPECT_FALSE(Exists(out + "/c/link")) << "a link is not followed unless asked";
  EXPECT_FALSE(Exists(out + "/c/cut.ppm"));

  // Again with -n: everything made stays, the failure fails again.
  struct stat before {};
  ASSERT_EQ(stat((out + "/a/b.ppm").c_str(), &before), 0);
  run = RunPict({"convert", "-r", "-n", "--out-dir", out, "--format", "ppm", tree.root});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "pict: 6 found: 0 converted, 5 skipped (output exists), 1 failed\n");
  struct stat after {};
  ASSERT_EQ(stat((out + "/a/b.ppm").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

  // A removed output is made again, the others skipped.
  ASSERT_EQ(unlink((out + "/c/Clip-129-Logo.ppm").c_str()), 0);
  run = RunPict({"convert", "-r", "-n", "--out-dir", out, "--format", "ppm", tree.root});
  EXPECT_CONTAINS(run.err, "pict: 6 found: 1 converted, 4 skipped (output exists), 1 failed\n");
  EXPECT_TRUE(Exists(out + "/c/Clip-129-Logo.ppm"));
}

TEST(CliTreeTest, LinksFollowedWhenAskedAndFoldersOnlyWithRecursion) {
  const Tree tree = MakeTree();
  const std::string out = TempDir() + "/out";
  RunResult run = RunPict({"convert", "-r", "--follow-links", "--out-dir", out, tree.root + "/c"});
  EXPECT_CONTAINS(run.err, "pict: 5 found: 4 converted, 0 skipped (output exists), 1 failed\n");
  EXPECT_TRUE(Exists(out + "/link/b.png"));
  EXPECT_TRUE(Exists(out + "/link/deep/scan.png"));

  run = RunPict({"convert", "--out-dir", out, tree.root});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, tree.root + ": is a folder (-r converts the pictures in it)");
  run = RunPict({"convert", "-r", tree.root, "x.png"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_CONTAINS(run.err, "-r writes a tree of outputs: it needs --out-dir DIR");
}

TEST(CliTreeTest, QuietPrintsOnlyErrorsAndTheLogShowsProgress) {
  const Tree tree = MakeTree();
  const std::string out = TempDir() + "/out";
  RunResult run = RunPict({"convert", "-r", "-q", "--out-dir", out, tree.root});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "cut.pict: ERROR_FILE_READ");
  EXPECT_LACKS(run.err, "found:");
  EXPECT_LACKS(run.err, "progress:");

  // Progress lines are written as often as PICT_PROGRESS_SECONDS allows;
  // at 0, after every file but the last.
  setenv("PICT_PROGRESS_SECONDS", "0", 1);
  run = RunPict({"convert", "-r", "-j", "1", "--out-dir", TempDir() + "/again", tree.root});
  EXPECT_CONTAINS(run.err, "pict: progress: 1 of 6 done, 0 failed, ");
  EXPECT_CONTAINS(run.err, "pict: progress: 5 of 6 done, 1 failed, ");
  EXPECT_CONTAINS(run.err, " files/s\n");
  EXPECT_LACKS(run.err, "\r");
  run = RunPict({"convert", "-r", "-q", "-j", "1", "--out-dir", TempDir() + "/quiet", tree.root});
  unsetenv("PICT_PROGRESS_SECONDS");
  EXPECT_LACKS(run.err, "progress:");

  // -n for one file: the output that exists stays, and that is no error.
  const std::string single = TempDir() + "/single.png";
  WriteAt(single, Bytes{'k', 'e', 'e', 'p'});
  run = RunPict({"convert", "-n", tree.root + "/top.pict", single});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.err, single + " exists; left as it is (-n)");
  EXPECT_EQ(ReadFileBytes(single), (Bytes{'k', 'e', 'e', 'p'}));
  run = RunPict({"convert", "-n", "-q", tree.root + "/top.pict", single});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
}

TEST(CliJsonTest, EveryErrorHasADomainACodeAndAName) {
  const std::string missing = TempDir() + "/missing.pict";
  const std::string folder = TempDir();
  const std::string picture = TempDir() + "/a.pict";
  WriteAt(picture, FlatPicture(2, 0xFF0000));
  const std::string cut = TempDir() + "/cut.pict";
  Bytes bytes = FlatPicture(8, 0);
  bytes.resize(560);
  WriteAt(cut, bytes);
  const std::string plain = TempDir() + "/plain.pict";
  WriteAt(plain, Bytes(600, 0x41));
  const RunResult run = RunPict({"info", "--json", missing, picture, cut, folder, "--resource", "128"});
  EXPECT_EQ(run.exitCode, 1);
  // Every object names the layout's version first.
  size_t objects = 0;
  for (size_t at = run.out.find("{\n    \"schema\": 2,\n    \"file\": "); at != std::string::npos;
       at = run.out.find("{\n    \"schema\": 2,\n    \"file\": ", at + 1))
    ++objects;
  EXPECT_EQ(objects, 4u) << run.out;
  EXPECT_CONTAINS(run.out,
                  "\"error\": {\"domain\": \"system\", \"code\": 2, \"name\": \"ENOENT\", "
                  "\"message\": \"cannot open: No such file or directory\"}");
  EXPECT_CONTAINS(run.out, "\"name\": \"RESOURCE_WITHOUT_CONTAINER\"");
  EXPECT_LACKS(run.out, "null, \"name\": null");

  const RunResult filter = RunPict({"info", "--json", cut, plain});
  EXPECT_CONTAINS(filter.out, "\"error\": {\"domain\": \"filter\", \"code\": -7, \"name\": \"ERROR_FILE_READ\"");
  EXPECT_LACKS(filter.out, "\"code\": null");
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(CliExportTest, PdfAndSvgAreTheSameBytesOnEveryRun) {
  const std::string drawing = TempDir() + "/drawing.pict";
  WriteAt(drawing, DrawingPicture(2));  // shapes and text
  const std::string other = TempDir() + "/other.pict";
  WriteAt(other, DrawingPicture(1));
  for (const char* format : {"pdf", "svg"}) {
    SCOPED_TRACE(format);
    const std::string first = TempDir() + "/first." + format, second = TempDir() + "/second." + format;
    ASSERT_EQ(RunPict({"convert", drawing, first}).exitCode, 0);
    // One second later, and after another drawing in the same process.
    sleep(1);
    const std::string batch = TempDir() + "/batch";
    ASSERT_EQ(RunPict({"convert", "-q", "-j", "1", "--out-dir", batch, "--format", format, other, drawing}).exitCode,
              0);
    ASSERT_EQ(RunPict({"convert", drawing, second}).exitCode, 0);
    const Bytes bytes = ReadFileBytes(first);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, ReadFileBytes(second));
    EXPECT_EQ(bytes, ReadFileBytes(batch + "/drawing." + format));
  }
  // A PDF carries no date of the clock; SOURCE_DATE_EPOCH dates it.
  const std::string undated = TempDir() + "/undated.pdf";
  ASSERT_EQ(RunPict({"convert", drawing, undated}).exitCode, 0);
  EXPECT_LACKS(Text(ReadFileBytes(undated)), "Date");
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  const std::string dated = TempDir() + "/dated.pdf";
  const RunResult run = RunPict({"convert", drawing, dated});
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(Text(ReadFileBytes(dated)), "/CreationDate (20231114221320Z)");
  EXPECT_CONTAINS(Text(ReadFileBytes(dated)), "/ModDate (20231114221320Z)");
}

// An 8-bit picture of one colour at `dpi`, in the extended header.
Bytes PictureAt(int width, int height, uint32_t dpi) {
  PictureBuilder b;
  b.Preamble().HeaderV2Extended(0, 0, height, width, dpi << 16, dpi << 16, 0, 0, height, width);
  PictureBuilder::PixMap pm;
  pm.rowBytes = width;
  pm.bottom = height;
  pm.right = width;
  pm.pixelSize = 8;
  pm.palette = {0x3366CC};
  pm.hRes = pm.vRes = dpi << 16;
  b.PixMapRecord(0x98, pm).PackedRows(std::vector<Bytes>(height, Bytes(width, 0)), width > 250);
  return b.EndPic().bytes();
}

// A drawing of a painted rectangle at `dpi`: its source rectangle of
// `width` x `height`, and a frame of the same, or (as QuickDraw writes it)
// of that size at 72 dpi.
Bytes DrawingAt(int width, int height, uint32_t dpi, bool frameAt72 = false) {
  PictureBuilder b;
  const int frameWidth = frameAt72 ? static_cast<int>(width * 72 / dpi) : width;
  const int frameHeight = frameAt72 ? static_cast<int>(height * 72 / dpi) : height;
  b.Preamble().HeaderV2Extended(0, 0, frameHeight, frameWidth, dpi << 16, dpi << 16, 0, 0, height, width);
  b.Op(0x31).Rect(10, 10, height - 10, width - 10);  // paintRect
  return b.EndPic().bytes();
}

// The pHYs chunk of a PNG: pixels per metre across and down, and the unit.
std::vector<uint32_t> PngPhysical(const std::string& path) {
  const Bytes png = ReadFileBytes(path);
  const std::string text = Text(png);
  const size_t at = text.find("pHYs");
  if (at == std::string::npos || at + 13 > png.size()) return {};
  auto u32 = [&](size_t i) { return uint32_t(png[i]) << 24 | png[i + 1] << 16 | png[i + 2] << 8 | png[i + 3]; };
  return {u32(at + 4), u32(at + 8), png[at + 12]};
}

TEST(CliResolutionTest, KeptFromPicturesToImagesAndPagesAndBack) {
  const std::string picture = TempDir() + "/scan.pict";
  WriteAt(picture, PictureAt(900, 600, 300));
  const std::string png = TempDir() + "/scan.png";
  ASSERT_EQ(RunPict({"convert", picture, png}).exitCode, 0);
  EXPECT_EQ(PngPhysical(png), (std::vector<uint32_t>{11811, 11811, 1}));  // 300 dpi

  // The page: 900 x 600 pixels at 300 dpi is 3 x 2 inches.
  const std::string svg = TempDir() + "/scan.svg";
  ASSERT_EQ(RunPict({"convert", picture, svg}).exitCode, 0);
  EXPECT_CONTAINS(Text(ReadFileBytes(svg)), "width=\"216pt\" height=\"144pt\" viewBox=\"0 0 216 144\"");
  const std::string pdf = TempDir() + "/scan.pdf";
  ASSERT_EQ(RunPict({"convert", picture, pdf}).exitCode, 0);
  EXPECT_CONTAINS(Text(ReadFileBytes(pdf)), "/MediaBox [ 0 0 216 144 ]");
  // A 72 dpi picture keeps its page of one point a pixel.
  const std::string plain = TempDir() + "/plain.pict";
  WriteAt(plain, PictureAt(90, 60, 72));
  const std::string plainSvg = TempDir() + "/plain.svg";
  ASSERT_EQ(RunPict({"convert", plain, plainSvg}).exitCode, 0);
  EXPECT_CONTAINS(Text(ReadFileBytes(plainSvg)), "width=\"90pt\" height=\"60pt\"");
  // A drawing rendered at twice its size: twice the resolution.
  const std::string drawing = TempDir() + "/drawing.pict";
  WriteAt(drawing, DrawingAt(900, 600, 300));
  const std::string doubled = TempDir() + "/doubled.png";
  ASSERT_EQ(RunPict({"convert", "--size", "1800x1200", drawing, doubled}).exitCode, 0);
  EXPECT_EQ(PngPhysical(doubled), (std::vector<uint32_t>{23622, 23622, 1}));  // 600 dpi
  // QuickDraw's own: the frame at 72 dpi is the paper, 216 x 144 points,
  // whatever the source rectangle's resolution.
  const std::string quickDraw = TempDir() + "/quickdraw.pict";
  WriteAt(quickDraw, DrawingAt(900, 600, 300, true));
  const std::string quickDrawSvg = TempDir() + "/quickdraw.svg";
  ASSERT_EQ(RunPict({"convert", quickDraw, quickDrawSvg}).exitCode, 0);
  EXPECT_CONTAINS(Text(ReadFileBytes(quickDrawSvg)), "width=\"216pt\" height=\"144pt\"");

  // Back: the PNG's resolution goes into the picture's header; --dpi sets it.
  const std::string again = TempDir() + "/again.pict";
  ASSERT_EQ(RunPict({"convert", png, again}).exitCode, 0);
  RunResult info = RunPict({"info", again});
  EXPECT_CONTAINS(info.out, "resolution:  300 x 300 dpi");
  EXPECT_CONTAINS(info.out, "size:        900 x 600 pixels");
  const std::string set = TempDir() + "/set.pict";
  ASSERT_EQ(RunPict({"convert", png, set, "--dpi", "150"}).exitCode, 0);
  EXPECT_CONTAINS(RunPict({"info", set}).out, "resolution:  150 x 150 dpi");
  // A PPM states none: 72, the standard header.
  const std::string ppm = WritePpm(TempDir() + "/flat.ppm", 2, 1, {0, 0, 0, 255, 255, 255});
  const std::string fromPpm = TempDir() + "/flat.pict";
  ASSERT_EQ(RunPict({"convert", ppm, fromPpm}).exitCode, 0);
  EXPECT_CONTAINS(RunPict({"info", fromPpm}).out, "resolution:  72 x 72 dpi");
  EXPECT_EQ(RunPict({"convert", ppm, fromPpm, "--dpi", "0"}).exitCode, 2);
}

// A drawing of 300 x 120: a filled rectangle, text in Helvetica (font 21),
// 24 points, bold, italic and underlined, plain 14-point text, and a red
// rectangle drawn after the texts.
Bytes TextDrawing() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 120, 300);
  b.Op(0x34).Rect(70, 10, 110, 290);                                                  // fillRect, black
  b.Op(0x03).U16(21);                                                                 // TxFont: Helvetica
  b.Op(0x0D).U16(24);                                                                 // TxSize
  b.Op(0x04).U8(0x07);                                                                // TxFace: bold, italic, underline
  b.Op(0x28).Point(40, 20).U8(9).Raw({'A', 'r', 'c', 'h', 'i', 'v', 'e', ' ', '&'});  // LongText
  b.Op(0x04).U8(0x00);
  b.Op(0x0D).U16(14);
  b.Op(0x28).Point(60, 150).U8(5).Raw({'P', 'l', 'a', 'i', 'n'});
  b.Op(0x1A).U16(0xFFFF).U16(0).U16(0);  // RGBFgCol red
  b.Op(0x34).Rect(112, 250, 118, 290);   // fillRect after the texts
  return b.EndPic().bytes();
}

TEST(CliExportTest, SvgTextIsTextWithItsFontAndRendersAsOurPng) {
  const std::string picture = TempDir() + "/text.pict";
  WriteAt(picture, TextDrawing());
  const std::string svg = TempDir() + "/text.svg", png = TempDir() + "/text.png";
  ASSERT_EQ(RunPict({"convert", picture, svg}).exitCode, 0);
  ASSERT_EQ(RunPict({"convert", picture, png}).exitCode, 0);
  const std::string document = Text(ReadFileBytes(svg));
  // Searchable text, no glyph outlines.
  EXPECT_LACKS(document, "<symbol");
  EXPECT_CONTAINS(document,
                  "font-size=\"24\" font-weight=\"bold\" font-style=\"italic\" "
                  "text-decoration=\"underline\" fill=\"#000000\">Archive &amp;</text>");
  EXPECT_CONTAINS(document, "x=\"20\" y=\"40\"");
  EXPECT_CONTAINS(document, "font-family=\"'Liberation Sans', sans-serif\" font-size=\"14\"");
  EXPECT_CONTAINS(document, ">Plain</text>");
  // In drawing order: the texts between the shapes drawn before and after.
  EXPECT_LT(document.find("<path"), document.find("<text"));
  EXPECT_GT(document.rfind("<path"), document.rfind("</text>"));
  EXPECT_LACKS(document, "0.998");  // no marker of a text's place left

  // rsvg's render of the SVG beside our PNG: the same picture, up to the
  // edges of antialiased strokes.
  if (access("/usr/bin/rsvg-convert", X_OK) != 0) GTEST_SKIP() << "librsvg2-bin's rsvg-convert is not installed";
  const std::string rendered = TempDir() + "/rsvg.png";
  const std::string command = "/usr/bin/rsvg-convert -d 72 -p 72 -b white -o '" + rendered + "' '" + svg + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  RgbImage ours, theirs;
  ASSERT_TRUE(ReadPngRgb(png, &ours));
  ASSERT_TRUE(ReadPngRgb(rendered, &theirs));
  ASSERT_EQ(theirs.width, ours.width);
  ASSERT_EQ(theirs.height, ours.height);
  // The text above the rectangle: where its ink lies, and how much of it.
  struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    double darkness = 0;
  };
  auto inkOf = [](const RgbImage& image) {
    Ink ink;
    for (int y = 0; y < 65; ++y)
      for (int x = 0; x < image.width; ++x) {
        const int grey = image.Pixel(x, y)[0];
        ink.darkness += 255 - grey;
        if (grey >= 128) continue;
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
    return ink;
  };
  const Ink a = inkOf(ours), b = inkOf(theirs);
  ASSERT_GT(a.right, a.left);
  EXPECT_NEAR(b.left, a.left, 2);
  EXPECT_NEAR(b.right, a.right, 2);
  EXPECT_NEAR(b.top, a.top, 2);
  EXPECT_NEAR(b.bottom, a.bottom, 2);
  EXPECT_NEAR(b.darkness / a.darkness, 1.0, 0.15);
}

}  // namespace
}  // namespace pict_test
