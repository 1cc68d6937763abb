// `pict convert` over whole folders, as an archivist runs it: a tree walked
// and mirrored, pictures found by their content, symbolic links passed over,
// outputs that exist kept with -n, -q, the progress log and the summary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/hostile_pictures.h"
#include "support/picture_builder.h"
#include "support/resource_fork_builder.h"

namespace pict_test {
namespace {

#define EXPECT_CONTAINS(text, part) \
  EXPECT_NE(std::string(text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)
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

}  // namespace
}  // namespace pict_test
