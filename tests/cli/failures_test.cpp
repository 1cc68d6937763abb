// End-to-end tests of failures that `pict` must turn into messages: an
// output that is its own input, standard output that cannot be written,
// inputs that would never end or are far larger than what is read of them,
// unnamed outputs that a kill leaves nowhere, thumbnails written into a file
// that another program holds open, and the words of the messages.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"
#include "support/resource_fork_builder.h"

namespace pict_test {
namespace {

Bytes SmallPicture() { return EightBitPicture({0xFF0000, 0x00FF00, 0x0000FF}, {{{0, 1, 2, 1}, {2, 1, 0, 1}}}); }

// A picture without its preamble, as resources hold them.
Bytes ResourcePicture() {
  Bytes picture = SmallPicture();
  return Bytes(picture.begin() + 512, picture.end());
}

// A drawing of `count` painted rectangles on a 200 x 200 frame.
Bytes RectanglesDrawing(int count) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 200, 200);
  for (int i = 0; i < count; ++i) b.Op(0x31).Rect(i % 180, i % 170, i % 180 + 20, i % 170 + 30);
  return b.EndPic().bytes();
}

struct stat StatOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status;
}

// ---- an output that is the input ----

// Written in place, a thumbnail over its own input would be the picture
// truncated: refused, by its own name and through a link.
TEST(CliThumbnailOverInput, IsRefusedAndTheInputStays) {
  const std::string picture = WriteTempFile("self.pict", SmallPicture());
  const std::string link = TempDir() + "/link.png";
  ASSERT_EQ(symlink(picture.c_str(), link.c_str()), 0);
  for (const std::string& out : {picture, link}) {
    const RunResult run = RunPict({"thumbnail", picture, out});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_CONTAINS(run.err, "the output " + out + " is the input itself");
    EXPECT_EQ(ReadFileBytes(picture), SmallPicture());
  }
}

// ---- standard output that cannot be written ----

TEST(CliInfoWrites, FullDeviceAndFullDiskFailWithAMessage) {
  const std::string drawing = WriteTempFile("drawing.pict", RectanglesDrawing(60));
  const std::vector<std::vector<std::string>> commands = {
      {"info", drawing}, {"info", "--json", drawing}, {"info", "--json", "--objects", drawing}};
  for (const std::vector<std::string>& args : commands) {
    const RunResult full = RunPictInto(args, "/dev/full");
    EXPECT_EQ(full.exitCode, 1) << args.back() << full.err;
    EXPECT_CONTAINS(full.err, "cannot write standard output: No space left on device");
  }
  // A disk that fills after 1 KiB, where the listing takes more.
  const std::string listing = TempDir() + "/listing.json";
  ASSERT_EQ(RunPictInto({"info", "--json", "--objects", drawing}, listing).exitCode, 0);
  ASSERT_GT(ReadFileBytes(listing).size(), 2048u);
  const RunResult cut = RunPictInto({"info", "--json", "--objects", drawing}, listing, {0, 1024});
  EXPECT_EQ(cut.exitCode, 1) << cut.err;
  EXPECT_CONTAINS(cut.err, "cannot write standard output: File too large");
}

// ---- inputs read as far as they are needed ----

// An endless stream of zeros is no picture from its first bytes on; with
// room for less than what a whole read would take, the answer is the
// header's.
TEST(CliBoundedInput, EndlessZerosOnStandardInputAreNoPicture) {
  RunLimits limits;
  if (kAddressSpaceCanBeLimited) limits.addressSpace = 256 * kMebibyte;
  const RunResult run = RunPictLimited({"info", "-"}, limits, "/dev/zero");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_CONTAINS(run.err, "-: ERROR_FILE_READ (-7): the file does not begin with a picture header");
}

// A stream that begins as a picture and goes on for 600 MB (a hole in a
// file) is read up to the limit, then refused in words.
TEST(CliBoundedInput, StandardInputBeyondItsLimitIsRefusedInWords) {
  const std::string endless = WriteTempFile("endless.pict", SmallPicture());
  ASSERT_EQ(truncate(endless.c_str(), 600 * 1000 * 1000), 0);
  const RunResult run = RunPict({"info", "-"}, endless);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_CONTAINS(run.err, "standard input holds more than 536870912 bytes");
}

// A 1.5 GB AppleDouble file (a hole after its fork) is looked at where its
// header points; its pictures are listed, and in a batch beside a picture
// both are converted and the run ends with its own words.
TEST(CliBoundedInput, HugeAppleDoubleFileIsReadWhereItsHeaderPoints) {
  const BuiltFork fork = ResourceForkBuilder().Add("PICT", 128, ResourcePicture()).Build();
  const std::string dbl = WriteTempFile("._huge.pict", AppleDoubleFile(fork.bytes));
  ASSERT_EQ(truncate(dbl.c_str(), 1500LL * 1000 * 1000), 0);
  const RunResult info = RunPict({"info", dbl});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_CONTAINS(info.out, "container:   AppleDouble file");

  const std::string plain = WriteTempFile("plain.pict", SmallPicture());
  const std::string folder = TempDir() + "/out";
  const RunResult batch = RunPict({"convert", "--out-dir", folder, "--format", "ppm", dbl, plain});
  NetpbmImage image;
  EXPECT_TRUE(ReadNetpbm(folder + "/plain.ppm", &image)) << batch.err;
  if (!kAddressSpaceCanBeLimited && batch.exitCode == 1) {
    // The sanitizer's shadow and allocator leave a 32-bit process no sure
    // 1.5 GB of address space for the mapping: a refusal in words, alone.
    EXPECT_CONTAINS(batch.err, "1 of 2 files failed:\n  " + dbl + ", resource 128: not enough memory to read the file");
    return;
  }
  EXPECT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_TRUE(ReadNetpbm(folder + "/huge-128.ppm", &image)) << batch.err;
}

// The same file with a fork header whose map lies past the file's end: a
// clear failure of that file, and the summary still ends the batch.
TEST(CliBoundedInput, BrokenHugeContainerFailsAloneInABatch) {
  BuiltFork fork = ResourceForkBuilder().Add("PICT", 128, ResourcePicture()).Build();
  size_t at = 0;
  Bytes wrapped = AppleDoubleFile(fork.bytes, &at);
  PutU32At(&wrapped, at + 4, 0x7FFFFFF0);  // the map's offset
  const std::string dbl = WriteTempFile("._broken.pict", wrapped);
  ASSERT_EQ(truncate(dbl.c_str(), 1500LL * 1000 * 1000), 0);
  const std::string plain = WriteTempFile("plain.pict", SmallPicture());
  const RunResult batch = RunPict({"convert", "--out-dir", TempDir() + "/out", "--format", "ppm", dbl, plain});
  EXPECT_EQ(batch.exitCode, 1) << batch.err;
  EXPECT_CONTAINS(batch.err, "1 of 2 files failed:\n  " + dbl + ": this AppleDouble file is damaged");
}

// ---- outputs that a kill leaves nowhere ----

// SIGKILL cannot be caught: an output in progress is an unnamed file, which
// goes with the process.
TEST(CliUnnamedOutput, KillLeavesNothingInTheFolder) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 400, 400);
  for (int i = 0; i < 50; ++i) b.Op(0x31).Rect(i * 7, i * 5, i * 7 + 40, i * 5 + 40);
  const std::string drawing = WriteTempFile("drawing.pict", b.EndPic().bytes());
  const std::string folder = TempDir() + "/out";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  const int ended = RunPictAndSignal(
      {"convert", drawing, folder + "/big.png", "--size", "6000x6000", "--jobs", "1", "--png-level", "9"}, folder,
      ".pict-", SIGKILL);
  EXPECT_EQ(ended, SIGKILL) << "0: the conversion ended first; -1: no output in progress was seen";
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
}

// ---- thumbnails written into the file they are given ----

// A file manager creates the output, holds it open and reads the thumbnail
// through its own descriptor: the thumbnail is in the file it opened.
TEST(CliThumbnailInPlace, IsReadThroughADescriptorHeldOpen) {
  const std::string picture = WriteTempFile("in.pict", SmallPicture());
  const std::string out = TempDir() + "/thumb.png";
  const int held = open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(held, 0);
  const ino_t inode = StatOf(out).st_ino;
  const RunResult run = RunPict({"thumbnail", picture, out});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  Bytes seen(4096);
  const ssize_t got = pread(held, seen.data(), seen.size(), 0);
  close(held);
  ASSERT_GT(got, 8);
  seen.resize(static_cast<size_t>(got));
  EXPECT_EQ(seen, ReadFileBytes(out));
  EXPECT_EQ(Bytes(seen.begin(), seen.begin() + 4), (Bytes{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(StatOf(out).st_ino, inode) << "the file was replaced, not written into";
  RgbImage image;
  ASSERT_TRUE(ReadPngRgb(out, &image));
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{255, 0, 0}));
}

// A failure leaves the file given empty (what a file manager takes for a
// failed thumbnail), never an earlier or a half thumbnail; a full disk is
// named by the output's name.
TEST(CliThumbnailInPlace, FailureLeavesTheFileEmpty) {
  const std::string out = TempDir() + "/thumb.png";
  const std::string picture = WriteTempFile("in.pict", SmallPicture());
  ASSERT_EQ(RunPict({"thumbnail", picture, out}).exitCode, 0);
  const ino_t inode = StatOf(out).st_ino;
  const std::string broken = WriteTempFile("broken.pict", Bytes(600, 0x41));
  const RunResult bad = RunPict({"thumbnail", broken, out});
  EXPECT_EQ(bad.exitCode, 1) << bad.err;
  EXPECT_EQ(StatOf(out).st_size, 0);
  EXPECT_EQ(StatOf(out).st_ino, inode);

  // A large thumbnail of a drawing on a disk that fills after 1 KiB.
  const std::string drawing = WriteTempFile("drawing.pict", RectanglesDrawing(400));
  ASSERT_EQ(RunPict({"thumbnail", "-s", "512", drawing, out}).exitCode, 0);
  ASSERT_GT(StatOf(out).st_size, 1024);
  const RunResult full = RunPictLimited({"thumbnail", "-s", "512", drawing, out}, {0, 1024});
  EXPECT_EQ(full.exitCode, 1) << full.err;
  EXPECT_CONTAINS(full.err, "cannot write " + out + ": File too large");
  EXPECT_EQ(full.err.find("/proc/self/fd"), std::string::npos) << full.err;
  EXPECT_EQ(StatOf(out).st_size, 0);
}

// A new output is still made whole beside its name, and a full disk names
// the output, never the file that stood in for it.
TEST(CliThumbnailInPlace, NewOutputOnAFullDiskIsNamedAndNotLeft) {
  const std::string drawing = WriteTempFile("drawing.pict", RectanglesDrawing(400));
  const std::string folder = TempDir() + "/thumbs";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  const std::string out = folder + "/new.png";
  const RunResult full = RunPictLimited({"thumbnail", "-s", "512", drawing, out}, {0, 1024});
  EXPECT_EQ(full.exitCode, 1) << full.err;
  EXPECT_CONTAINS(full.err, out + ": File too large");
  EXPECT_EQ(full.err.find("/proc/self/fd"), std::string::npos) << full.err;
  EXPECT_EQ(full.err.find(".pict-"), std::string::npos) << full.err;
  EXPECT_NE(access(out.c_str(), F_OK), 0);
}

// ---- the words of the messages ----

// Standard output is made in $TMPDIR first: when that folder cannot take
// the file, the message names the folder.
TEST(CliMessages, StandardOutputThatCannotBeMadeNamesTmpdir) {
  const std::string picture = WriteTempFile("in.pict", SmallPicture());
  const std::string missing = TempDir() + "/no-such-folder";
  setenv("TMPDIR", missing.c_str(), 1);
  const RunResult convert = RunPict({"convert", picture, "-", "--format", "png"});
  const RunResult thumbnail = RunPict({"thumbnail", picture, "-"});
  unsetenv("TMPDIR");
  for (const RunResult& run : {convert, thumbnail}) {
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_CONTAINS(run.err,
                    "cannot create a temporary file for standard output in " + missing + " (the TMPDIR folder): ");
  }
}

// A fork of 2,000 pictures: the question back says how many, shows the
// first few and points at `pict info`, in one short line.
TEST(CliMessages, ManyPicturesGiveAShortQuestion) {
  ResourceForkBuilder builder;
  const Bytes picture = ResourcePicture();
  for (int id = 0; id < 2000; ++id) builder.Add("PICT", static_cast<int16_t>(1000 + id), picture);
  const std::string fork = WriteTempFile("many.rsrc", builder.Build().bytes);
  const RunResult run = RunPict({"convert", fork, TempDir() + "/out.png"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_CONTAINS(run.err,
                  "holds 2000 pictures (1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007 and 1992 more; "
                  "'pict info' lists them all)");
  EXPECT_LT(run.err.size(), 300u) << run.err;
}

}  // namespace
}  // namespace pict_test
