// Pictures inside Macintosh files through the real `pict`: resource forks
// built here with two 'PICT' resources (one named) beside other types,
// wrapped as a bare fork, AppleDouble, AppleSingle and MacBinary II and III;
// info, --resource, --out-dir and extraction; damaged maps refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"
#include "support/resource_fork_builder.h"

namespace pict_test {
namespace {

using Pixel = std::vector<uint8_t>;

// An 8-bit PackBitsRect picture of one colour, `width` by `height`, with or
// without the preamble (resources hold pictures without).
Bytes FlatPicture(int width, int height, uint32_t colour, bool preamble = false) {
  PictureBuilder b;
  if (preamble) b.Preamble();
  b.HeaderV2(0, 0, height, width);
  PictureBuilder::PixMap pm;
  pm.rowBytes = width;
  pm.bottom = height;
  pm.right = width;
  pm.pixelSize = 8;
  pm.palette = {colour};
  b.PixMapRecord(0x98, pm).PackedRows(std::vector<Bytes>(height, Bytes(width, 0)), false);
  return b.EndPic().bytes();
}

const Pixel kRed = {255, 0, 0};
const Pixel kBlue = {0, 0, 255};

// 'PICT' 128 is red, 4 by 2; 'PICT' 129 "Logo" is blue, 6 by 3.
BuiltFork TwoPictureFork() {
  return ResourceForkBuilder()
      .Add("ICON", 128, Bytes(128, 0xAA))
      .Add("PICT", 128, FlatPicture(4, 2, 0xFF0000))
      .AddNamed("PICT", 129, FlatPicture(6, 3, 0x0000FF), "Logo")
      .AddNamed("STR ", 200, {3, 'a', 'b', 'c'}, "note")
      .Build();
}

NetpbmImage ReadImageOrFail(const std::string& path) {
  NetpbmImage image;
  EXPECT_TRUE(ReadNetpbm(path, &image)) << path << " is not a PPM/PAM image";
  return image;
}

void ExpectFlatImage(const std::string& path, int width, int height, const Pixel& colour) {
  const NetpbmImage image = ReadImageOrFail(path);
  EXPECT_EQ(image.width, width) << path;
  EXPECT_EQ(image.height, height) << path;
  if (image.width > 0 && image.height > 0) {
    EXPECT_EQ(image.Pixel(0, 0), colour) << path;
    EXPECT_EQ(image.Pixel(width - 1, height - 1), colour) << path;
  }
}

// ---- One table over the layouts ----

struct LayoutCase {
  const char* name;
  const char* file;  // as such files are usually named; pict goes by content
  std::function<Bytes(const Bytes& fork)> wrap;
  const char* kind;
};

class ContainerCliTest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  std::string WriteContainer() { return WriteTempFile(GetParam().file, GetParam().wrap(TwoPictureFork().bytes)); }
};

TEST_P(ContainerCliTest, InfoListsBothPictures) {
  const std::string file = WriteContainer();
  const RunResult run = RunPict({"info", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, file + "\n  container:   " + GetParam().kind + "\n  pictures:    2 (128, 129 \"Logo\")\n");
  EXPECT_CONTAINS(run.out, file + ", resource 128\n  kind:        raster\n");
  EXPECT_CONTAINS(run.out, "size:        4 x 2 pixels\n");
  EXPECT_CONTAINS(run.out, file + ", resource 129 \"Logo\"\n  kind:        raster\n");
  EXPECT_CONTAINS(run.out, "size:        6 x 3 pixels\n");
}

TEST_P(ContainerCliTest, JsonHoldsAnArrayOfThePictures) {
  const std::string file = WriteContainer();
  const RunResult run = RunPict({"info", "--json", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, "\"file\": \"" + file + "\",\n    \"container\": \"" + GetParam().kind +
                               "\",\n    \"pictures\": [\n      {\n        \"resource\": 128,\n"
                               "        \"name\": null,\n        \"dataFork\": false,\n        \"kind\": \"raster\"");
  EXPECT_CONTAINS(run.out, "\"resource\": 129,\n        \"name\": \"Logo\",\n        \"dataFork\": false,\n");
  EXPECT_CONTAINS(run.out, "\"width\": 6,\n        \"height\": 3,");
  EXPECT_EQ(run.out.substr(run.out.size() - 4), "}\n]\n");
}

TEST_P(ContainerCliTest, ResourceChoosesThePicture) {
  const std::string file = WriteContainer();
  const std::string out = TempDir() + "/logo.ppm";
  RunResult run = RunPict({"convert", "--resource", "129", file, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectFlatImage(out, 6, 3, kBlue);

  // Without --resource, two pictures are a question to the user.
  run = RunPict({"convert", file, TempDir() + "/which.ppm"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_CONTAINS(run.err, "holds 2 pictures (128 and 129): choose one with --resource ID");

  run = RunPict({"convert", "--resource", "130", file, TempDir() + "/none.ppm"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, ": no picture 130 in this ");
  EXPECT_CONTAINS(run.err, " (it has 128 and 129)\n");
}

TEST_P(ContainerCliTest, OutDirWritesEveryPictureUnderItsIdAndName) {
  const std::string file = WriteContainer();
  const std::string dir = TempDir() + "/out";
  const RunResult run = RunPict({"convert", "--out-dir", dir, "--format", "ppm", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string stem = GetParam().file;
  stem = stem.substr(stem.rfind('/') + 1);
  if (stem.rfind("._", 0) == 0) stem = stem.substr(2);
  stem = stem.substr(0, stem.rfind('.'));
  ExpectFlatImage(dir + "/" + stem + "-128.ppm", 4, 2, kRed);
  ExpectFlatImage(dir + "/" + stem + "-129-Logo.ppm", 6, 3, kBlue);
}

TEST_P(ContainerCliTest, PictOutputIsThePictureAsAFileOfItsOwn) {
  const std::string file = WriteContainer();
  const std::string out = TempDir() + "/logo.pict";
  RunResult run = RunPict({"convert", "--resource", "129", file, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(out), FlatPicture(6, 3, 0x0000FF, true));
  const std::string ppm = TempDir() + "/again.ppm";
  run = RunPict({"convert", out, ppm});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectFlatImage(ppm, 6, 3, kBlue);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ContainerCliTest,
    ::testing::Values(
        LayoutCase{"BareFork", "clipart.rsrc", [](const Bytes& fork) { return fork; }, "resource fork"},
        LayoutCase{"AppleDouble", "._clipart.pict", [](const Bytes& fork) { return AppleDoubleFile(fork); },
                   "AppleDouble file"},
        LayoutCase{"AppleSingle", "clipart.as", [](const Bytes& fork) { return AppleSingleFile(Bytes(40, 't'), fork); },
                   "AppleSingle file"},
        LayoutCase{"MacBinaryII", "clipart.bin",
                   [](const Bytes& fork) { return MacBinaryFile(2, "Clip Art", "rsrc", "RSED", {}, fork); },
                   "MacBinary II file (type rsrc, creator RSED)"},
        LayoutCase{"MacBinaryIII", "clipart.bin",
                   [](const Bytes& fork) { return MacBinaryFile(3, "Clip Art", "rsrc", "RSED", Bytes(9, 'd'), fork); },
                   "MacBinary III file (type rsrc, creator RSED)"}),
    [](const auto& info) { return info.param.name; });

// ---- One picture, the data fork, plain pictures ----

TEST(ContainerCliTest, NamesReachTheTerminalWithoutControlCharacters) {
  const Bytes fork =
      ResourceForkBuilder().AddNamed("PICT", 128, FlatPicture(4, 2, 0xFF0000), "\x1b[2JGone\nNow").Build().bytes;
  const std::string file = WriteTempFile("escape.rsrc", fork);
  RunResult run = RunPict({"info", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, "pictures:    1 (128 \"?[2JGone?Now\")\n");
  EXPECT_CONTAINS(run.out, file + ", resource 128 \"?[2JGone?Now\"\n");
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  run = RunPict({"info", "--json", file});
  EXPECT_CONTAINS(run.out, "\"name\": \"\\u001b[2JGone\\u000aNow\"");
  const std::string dir = TempDir() + "/out";
  run = RunPict({"convert", "--out-dir", dir, "--format", "ppm", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectFlatImage(dir + "/escape-128-__2JGone_Now.ppm", 4, 2, kRed);
}

TEST(ContainerCliTest, InfoOfOneResourceAndBadResourceValues) {
  const std::string file = WriteTempFile("clipart.rsrc", TwoPictureFork().bytes);
  RunResult run = RunPict({"info", "--resource", "129", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, file + ", resource 129 \"Logo\"\n");
  EXPECT_EQ(run.out.find(", resource 128"), std::string::npos) << run.out;
  for (const std::string value : {"abc", "40000", "", "12x"}) {
    run = RunPict({"convert", "--resource", value, file, TempDir() + "/x.ppm"});
    EXPECT_EQ(run.exitCode, 2) << value;
    EXPECT_CONTAINS(run.err, "--resource wants a resource ID from -32768 to 32767, or 'data', not '" + value + "'");
  }
}

TEST(ContainerCliTest, AContainerOfOnePictureConvertsWithoutChoosing) {
  const Bytes fork = ResourceForkBuilder().AddNamed("PICT", 1000, FlatPicture(3, 3, 0xFF0000), "Only").Build().bytes;
  const std::string file = WriteTempFile("one.rsrc", fork);
  const std::string out = TempDir() + "/one.ppm";
  const RunResult run = RunPict({"convert", file, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectFlatImage(out, 3, 3, kRed);
}

TEST(ContainerCliTest, MacBinaryDataForkPictureIsOfferedToo) {
  const Bytes fork = ResourceForkBuilder().Add("PICT", 128, FlatPicture(4, 2, 0xFF0000)).Build().bytes;
  const std::string file =
      WriteTempFile("photo.bin", MacBinaryFile(2, "Photo", "PICT", "ttxt", FlatPicture(5, 5, 0x0000FF, true), fork));
  const RunResult info = RunPict({"info", file});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_CONTAINS(info.out, "pictures:    2 (data, 128)\n");
  EXPECT_CONTAINS(info.out, file + ", the data fork\n  kind:        raster\n");

  const std::string out = TempDir() + "/photo.ppm";
  RunResult run = RunPict({"convert", "--resource", "data", file, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectFlatImage(out, 5, 5, kBlue);
  const std::string dir = TempDir() + "/all";
  run = RunPict({"convert", "--out-dir", dir, "--format", "ppm", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectFlatImage(dir + "/photo-data.ppm", 5, 5, kBlue);
  ExpectFlatImage(dir + "/photo-128.ppm", 4, 2, kRed);
}

TEST(ContainerCliTest, APictureThatFailsIsReportedAndTheOthersGoOn) {
  const Bytes fork = ResourceForkBuilder()
                         .Add("PICT", 128, FlatPicture(4, 2, 0xFF0000))
                         .Add("PICT", 129, Bytes(40, 0x41))  // no picture header
                         .Build()
                         .bytes;
  const std::string file = WriteTempFile("mixed.rsrc", fork);
  RunResult run = RunPict({"info", file});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.out, file + ", resource 128\n  kind:        raster\n");
  EXPECT_CONTAINS(run.err, "pict: " + file + ", resource 129: ERROR_FILE_READ (-7)");
  const std::string dir = TempDir() + "/out";
  run = RunPict({"convert", "--out-dir", dir, "--format", "ppm", file});
  EXPECT_EQ(run.exitCode, 1);
  ExpectFlatImage(dir + "/mixed-128.ppm", 4, 2, kRed);
  EXPECT_NE(access((dir + "/mixed-129.ppm").c_str(), F_OK), 0);
  EXPECT_CONTAINS(run.err, "1 of 2 files failed:\n  " + file + ", resource 129: ERROR_FILE_READ (-7)");
}

TEST(ContainerCliTest, ThumbnailShowsTheFirstPicture) {
  auto thumbnailSize = [](const std::vector<std::string>& args) {
    const std::string out = TempDir() + "/thumb.png";
    std::vector<std::string> command = {"thumbnail"};
    command.insert(command.end(), args.begin(), args.end());
    command.push_back(out);
    const RunResult run = RunPict(command);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    PngFacts png;
    EXPECT_TRUE(ReadPngFacts(out, &png)) << run.err;
    return std::to_string(png.width) + "x" + std::to_string(png.height);
  };
  const std::string fork = WriteTempFile("._clipart", AppleDoubleFile(TwoPictureFork().bytes));
  EXPECT_EQ(thumbnailSize({fork}), "4x2");
  // The thumbnail is the container's, for the file manager that asked.
  const std::string out = TempDir() + "/keys.png";
  ASSERT_EQ(RunPict({"thumbnail", fork, out}).exitCode, 0);
  EXPECT_EQ(PngText(out, "Thumb::URI"), "file://" + fork);
  RgbImage image;
  ASSERT_TRUE(ReadPngRgb(out, &image));
  EXPECT_EQ(image.Pixel(3, 1), kRed);
  EXPECT_EQ(thumbnailSize({"--resource", "129", fork}), "6x3");
  // A MacBinary picture file: its data fork comes first.
  const Bytes resources = ResourceForkBuilder().Add("PICT", 128, FlatPicture(4, 2, 0xFF0000)).Build().bytes;
  const std::string bin = WriteTempFile(
      "photo.bin", MacBinaryFile(3, "Photo", "PICT", "ttxt", FlatPicture(5, 5, 0x0000FF, true), resources));
  EXPECT_EQ(thumbnailSize({bin}), "5x5");

  const std::string empty = WriteTempFile("empty.rsrc", ResourceForkBuilder().Build().bytes);
  const RunResult run = RunPict({"thumbnail", empty, TempDir() + "/empty.png"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "this resource fork holds no picture");
}

TEST(ContainerCliTest, AContainerWithoutPicturesSaysSo) {
  // A text document in MacBinary I: a data fork that is no picture.
  const std::string file = WriteTempFile("text.mac", MacBinaryFile(1, "Letter", "TEXT", "ttxt", Bytes(700, 0xFF), {}));
  RunResult run = RunPict({"info", file});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.out, "container:   MacBinary I file (type TEXT, creator ttxt)\n  pictures:    none\n");
  EXPECT_CONTAINS(run.err, file + ": this MacBinary I file (type TEXT, creator ttxt) holds no picture");
  run = RunPict({"convert", file, TempDir() + "/paint.ppm"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "holds no picture");
}

TEST(ContainerCliTest, APictureThatBeginsLikeAForkHeaderStaysAPicture) {
  // The preamble's first 16 bytes make a consistent fork header (data at 16,
  // 50 bytes; map at 100, 100 bytes); the map itself is no map.
  Bytes picture = FlatPicture(4, 2, 0xFF0000, true);
  PutU32At(&picture, 0, 16);
  PutU32At(&picture, 4, 100);
  PutU32At(&picture, 8, 50);
  PutU32At(&picture, 12, 100);
  const std::string file = WriteTempFile("lookalike.pict", picture);
  RunResult run = RunPict({"info", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, file + "\n  kind:        raster\n");
  EXPECT_EQ(run.out.find("container"), std::string::npos) << run.out;
  const std::string out = TempDir() + "/lookalike.ppm";
  run = RunPict({"convert", file, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectFlatImage(out, 4, 2, kRed);

  run = RunPict({"convert", "--resource", "128", file, out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "--resource applies to resource forks, AppleSingle, AppleDouble and MacBinary files");
}

// ---- Damaged maps ----

struct DamageCase {
  const char* name;
  std::function<void(const BuiltFork&, Bytes*)> damage;
  const char* reason;
};

class DamagedContainerCliTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedContainerCliTest, IsAClearFailure) {
  const BuiltFork fork = TwoPictureFork();
  Bytes bytes = fork.bytes;
  GetParam().damage(fork, &bytes);
  size_t at = 0;
  Bytes wrapped = AppleDoubleFile(fork.bytes, &at);
  std::copy(bytes.begin(), bytes.end(), wrapped.begin() + at);
  const std::string bare = WriteTempFile("damaged.rsrc", bytes);
  const std::string dbl = WriteTempFile("._damaged", wrapped);

  RunResult run = RunPict({"info", bare, dbl});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, bare + ": this resource fork is damaged: " + GetParam().reason);
  EXPECT_CONTAINS(run.err, dbl + ": this AppleDouble file is damaged: its resource fork: " + GetParam().reason);
  run = RunPict({"info", "--json", bare});
  EXPECT_EQ(run.exitCode, 1);
  // pict's own codes follow its list of messages; the name is what stays.
  EXPECT_CONTAINS(run.out, "\"error\": {\"domain\": \"pict\", \"code\": 1");
  EXPECT_CONTAINS(run.out, "\"name\": \"CONTAINER_DAMAGED\", \"message\": \"this resource fork is damaged");
  const std::string out = TempDir() + "/damaged.ppm";
  run = RunPict({"convert", "--resource", "128", dbl, out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, GetParam().reason);
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "no output for a damaged container";
}

INSTANTIATE_TEST_SUITE_P(
    Cli, DamagedContainerCliTest,
    ::testing::Values(DamageCase{"OffsetPastTheEnd",
                                 [](const BuiltFork& f, Bytes* b) { PutU32At(b, f.referenceAt[2] + 4, 0x00FFFF00); },
                                 "'PICT' 129 starts at 16776960, past the end of the resource data"},
                      DamageCase{"ReferenceListPointingAtItself",
                                 [](const BuiltFork& f, Bytes* b) { PutU16At(b, f.typeEntryAt[1] + 6, 2); },
                                 "the reference list of 'PICT' points back into the type list"},
                      DamageCase{"NamePastTheMap",
                                 [](const BuiltFork& f, Bytes* b) { PutU16At(b, f.referenceAt[2] + 2, 0x4000); },
                                 "the name of 'PICT' 129 lies past the end of the resource map"},
                      DamageCase{"ResourceLongerThanTheFork",
                                 [](const BuiltFork& f, Bytes* b) { PutU32At(b, f.dataAt[2], 100000); },
                                 "'PICT' 129 claims 100000 bytes, but only"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pict_test
