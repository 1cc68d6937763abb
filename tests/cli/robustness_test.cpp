// End-to-end tests of what a file, a disk or the system can do to `pict`:
// sources that claim more than they hold, memory that runs out, full disks,
// interruptions, files beyond 2 GiB, and outputs that must come out the same
// every time.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

// An 8-bit PackBitsRect picture of the given rows, four colours.
Bytes EightBitPicture(const std::vector<Bytes>& rows) {
  return pict_test::EightBitPicture({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {rows});
}

// Rows of palette indices 0 to 3 that PackBits cannot shorten much.
std::vector<Bytes> NoisyRows(int width, int height) {
  std::vector<Bytes> rows(height, Bytes(width));
  uint32_t state = 12345;
  for (Bytes& row : rows)
    for (uint8_t& index : row) {
      state = state * 1103515245 + 12345;
      index = static_cast<uint8_t>(state >> 16 & 3);
    }
  return rows;
}

// A drawing of `squares` framed squares on a 400 x 400 frame.
Bytes SquaresDrawing(int squares) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 400, 400);
  for (int i = 0; i < squares; ++i) {
    const int at = (i * 7) % 380;
    b.Op(0x1A).U16(static_cast<uint32_t>(i * 997) & 0xFFFF).U16(0x8000).U16(static_cast<uint32_t>(i * 31) & 0xFFFF);
    b.Op(0x31).Rect(at, (i * 13) % 380, at + 20, (i * 13) % 380 + 20);  // paintRect
    b.Op(0x30).Rect(at, (i * 13) % 380, at + 20, (i * 13) % 380 + 20);  // frameRect
  }
  return b.EndPic().bytes();
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// ---- files beyond 2 GiB ----

TEST(CliLargeFiles, PictureInAFileBeyondTwoGibibytesIsRead) {
  const std::string picture = WriteTempFile("large.pict", EightBitPicture({{0, 1, 2, 3}, {3, 2, 1, 0}}));
  // Three gibibytes, sparse: the picture ends at its EndPic, the rest is a hole.
  ASSERT_EQ(truncate(picture.c_str(), off_t{3} << 30), 0);
  RunResult run = RunPict({"info", picture});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, "size:        4 x 2 pixels");
  const std::string out = TempDir() + "/large.ppm";
  run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  EXPECT_EQ(image.Pixel(3, 1), (std::vector<uint8_t>{255, 0, 0}));
}

// ---- sources that claim more than they hold ----

// The chunks of a PNG: length, type, data, CRC.
Bytes PngChunk(const std::string& type, const Bytes& data) {
  Bytes chunk;
  auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(v >> shift));
  };
  put32(static_cast<uint32_t>(data.size()));
  Bytes typed(type.begin(), type.end());
  typed.insert(typed.end(), data.begin(), data.end());
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t byte : typed) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  chunk.insert(chunk.end(), typed.begin(), typed.end());
  put32(~crc);
  return chunk;
}

// A PNG whose header claims 16000 x 16000 RGBA (1 GB of samples) and whose
// data is a few bytes.
Bytes ClaimingPng() {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const Bytes header = {0, 0, 0x3E, 0x80, 0, 0, 0x3E, 0x80, 8, 6, 0, 0, 0};
  for (const Bytes& chunk :
       {PngChunk("IHDR", header), PngChunk("IDAT", {0x78, 0x9C, 0x03, 0, 0, 0, 0, 1}), PngChunk("IEND", {})})
    png.insert(png.end(), chunk.begin(), chunk.end());
  return png;
}

Bytes Netpbm(const std::string& header) { return Bytes(header.begin(), header.end()); }

struct ClaimCase {
  const char* name;
  const char* file;
  Bytes bytes;
};

class SourceClaimTest : public ::testing::TestWithParam<ClaimCase> {};

// Refused before the samples are allocated: under an address space of
// 256 MiB, where allocating what the header claims would fail with
// ERROR_NO_MEMORY instead.
TEST_P(SourceClaimTest, RefusedBeforeAnythingIsAllocated) {
  const std::string source = WriteTempFile(GetParam().file, GetParam().bytes);
  RunLimits limits;
  if (kAddressSpaceCanBeLimited) limits.addressSpace = 256 * kMebibyte;
  const RunResult run = RunPictLimited({"convert", source, TempDir() + "/out.pict"}, limits);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_CONTAINS(run.err, "the image data ends early");
  EXPECT_CONTAINS(run.err, "follow the header");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, SourceClaimTest,
    ::testing::Values(ClaimCase{"BinaryGrey", "claims.pgm", Netpbm("P5\n30000 30000\n255\n\x01\x02")},
                      ClaimCase{"BinaryGreyTwoBytes", "claims16.pgm", Netpbm("P5\n20000 20000\n65535\n\x01\x02")},
                      ClaimCase{"BinaryRgb", "claims.ppm", Netpbm("P6\n18000 18000\n255\n")},
                      ClaimCase{"BinaryBits", "claims.pbm", Netpbm("P4\n30000 30000\n\xFF")},
                      ClaimCase{"PlainBits", "plain.pbm", Netpbm("P1\n30000 30000\n0 1 0 1")},
                      ClaimCase{"PlainRgb", "plain.ppm", Netpbm("P3\n18000 18000\n255\n1 2 3")},
                      ClaimCase{"Pam", "claims.pam",
                                Netpbm("P7\nWIDTH 16000\nHEIGHT 16000\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\n"
                                       "ENDHDR\n")},
                      ClaimCase{"Png", "claims.png", ClaimingPng()}),
    [](const auto& info) { return info.param.name; });

// ---- pictures that claim more than their files hold ----

// 200 x 30000 claimed, three rows held: refused by the filter before a row
// is decoded, so that no image of made-up rows is written.
TEST(CliClaims, PictureClaimingMoreRowsThanItsFileHoldsIsRefused) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 30000, 200);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 200;
  pm.bottom = 30000;
  pm.right = 200;
  pm.palette = {0x000000, 0xFFFFFF};
  b.PixMapRecord(0x98, pm).PackedRows(NoisyRows(200, 3), false).EndPic();
  const std::string picture = WriteTempFile("claims.pict", b.bytes());
  for (const char* extension : {"png", "ppm"}) {
    const std::string out = TempDir() + "/claims." + extension;
    const RunResult run = RunPict({"convert", picture, out});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The words are those of the filter's drawing attempt, which follows the
    // refused bit map.
    EXPECT_CONTAINS(run.err, picture + ": ERROR_");
    EXPECT_NE(access(out.c_str(), F_OK), 0);
  }
}

// ---- images far larger than the memory they may take ----

void PutBig32(Bytes* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

void PngChunk(Bytes* png, const char* type, const Bytes& data) {
  PutBig32(png, static_cast<uint32_t>(data.size()));
  const size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), data.begin(), data.end());
  PutBig32(png, static_cast<uint32_t>(crc32(0, png->data() + start, static_cast<uInt>(png->size() - start))));
}

// A PNG (8-bit grey or RGB) of `height` copies of one row, written without
// compressing the image: the row is compressed once, flushed so that its
// code stands alone, and that code repeated; so a picture of gigabytes of
// samples is a file of a few megabytes, made in moments.
Bytes RepeatedRowPng(int width, int height, int channels, const Bytes& row) {
  Bytes filtered = {0};  // filter type 0
  filtered.insert(filtered.end(), row.begin(), row.end());
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
  auto compress = [&](const Bytes& in, int flush) {
    Bytes out(deflateBound(&stream, static_cast<uLong>(in.size())) + 64);
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    out.resize(out.size() - stream.avail_out);
    return out;
  };
  const Bytes first = compress(filtered, Z_FULL_FLUSH);  // with the zlib header
  const Bytes again = compress(filtered, Z_FULL_FLUSH);  // the same row's code alone
  deflateEnd(&stream);
  Bytes data = first;
  for (int y = 1; y < height; ++y) data.insert(data.end(), again.begin(), again.end());
  data.push_back(0x03);  // a last, empty fixed block
  data.push_back(0x00);
  uLong adler = adler32(0, nullptr, 0);
  const uLong rowAdler = adler32(1, filtered.data(), static_cast<uInt>(filtered.size()));
  for (int y = 0; y < height; ++y) adler = adler32_combine(adler, rowAdler, static_cast<z_off_t>(filtered.size()));
  PutBig32(&data, static_cast<uint32_t>(adler));

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBig32(&header, static_cast<uint32_t>(width));
  PutBig32(&header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, static_cast<uint8_t>(channels == 1 ? 0 : 2), 0, 0, 0});
  PngChunk(&png, "IHDR", header);
  PngChunk(&png, "IDAT", data);
  PngChunk(&png, "IEND", {});
  return png;
}

Bytes FlatRow(int width, int channels, uint8_t value) { return Bytes(static_cast<size_t>(width) * channels, value); }

std::string FrameLine(const std::string& picture) {
  const RunResult info = RunPict({"info", picture});
  const size_t at = info.out.find("frame:");
  return at == std::string::npos ? info.out + info.err : info.out.substr(at, info.out.find('\n', at) - at);
}

// 30000 x 30000 grey samples (900 MB) in a 1.5 MB file: the rows are read as
// the picture's writer asks for them, so that 256 MB of address space is
// enough.
TEST(CliMemory, HugeImageBecomesAPictureARowAtATime) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "no address-space limit under the sanitizer";
  const std::string source = WriteTempFile("grey.png", RepeatedRowPng(30000, 30000, 1, FlatRow(30000, 1, 0x80)));
  const std::string out = TempDir() + "/grey.pict";
  const RunResult run = RunPictLimited({"convert", source, out}, {256 * kMebibyte, 0});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(FrameLine(out), "frame:       top 0, left 0, bottom 30000, right 30000");
}

// 8000 x 8000 pixels of 300 colours (192 MB of samples) to 8 and 1 bits:
// the palette comes from a bounded sample, the rows are mapped to it as they
// are written, all within 150 MB.
TEST(CliMemory, ReducedPaletteComesFromABoundedSample) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "no address-space limit under the sanitizer";
  Bytes row(8000 * 3);
  for (int x = 0; x < 8000; ++x) {
    const int colour = x % 300;
    row[3 * x] = static_cast<uint8_t>(colour * 37);
    row[3 * x + 1] = static_cast<uint8_t>(colour * 11);
    row[3 * x + 2] = static_cast<uint8_t>(colour);
  }
  const std::string source = WriteTempFile("colours.png", RepeatedRowPng(8000, 8000, 3, row));
  for (const char* depth : {"8", "1"}) {
    const std::string out = TempDir() + "/colours" + depth + ".pict";
    const RunResult run = RunPictLimited({"convert", source, out, "--depth", depth}, {150 * kMebibyte, 0});
    ASSERT_EQ(run.exitCode, 0) << depth << ": " << run.err;
    const RunResult info = RunPict({"info", out});
    EXPECT_NE(info.out.find(std::string("depth:       ") + depth + " bit"), std::string::npos) << info.out;
  }
}

// Four images of 16384 x 16384 (805 MB of samples each) at once: every one
// becomes a picture within 1.5 GB of address space for the whole run.
TEST(CliMemory, FourHugeImagesAtOnceAllSucceed) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "no address-space limit under the sanitizer";
  const std::string folder = TempDir();
  std::vector<std::string> args = {"convert", "--out-dir", folder + "/out", "--format", "pict", "-j", "4"};
  for (int i = 0; i < 4; ++i) {
    args.push_back(WriteTempFile("huge" + std::to_string(i) + ".png",
                                 RepeatedRowPng(16384, 16384, 3, FlatRow(16384, 3, static_cast<uint8_t>(40 * i)))));
  }
  const RunResult run = RunPictLimited(args, {1536 * kMebibyte, 0});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(FrameLine(folder + "/out/huge" + std::to_string(i) + ".pict"),
              "frame:       top 0, left 0, bottom 16384, right 16384");
}

// ---- outputs: whole or not at all ----

struct OutputCase {
  const char* name;
  bool fromImage;  // a PPM source; else a picture
  bool drawing;    // the picture is a drawing
  const char* extension;
  std::vector<std::string> extra;
};

std::string SourceFor(const OutputCase& c) {
  if (c.fromImage) {
    std::vector<uint8_t> rgb(64 * 64 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    return WritePpm(TempDir() + "/source.ppm", 64, 64, rgb);
  }
  return WriteTempFile("source.pict", c.drawing ? SquaresDrawing(300) : EightBitPicture(NoisyRows(200, 100)));
}

const OutputCase kOutputCases[] = {
    {"Ppm", false, false, "ppm", {}},
    {"Pam", false, false, "pam", {}},
    {"Png", false, false, "png", {}},
    {"PictureFromImage", true, false, "pict", {"--depth", "24"}},
    {"Svg", false, true, "svg", {}},
    {"Pdf", false, true, "pdf", {}},
    {"PictureFromDrawing", false, true, "pict", {"--vector"}},
};

class OutputTest : public ::testing::TestWithParam<OutputCase> {};

// A disk that fills after 1 KiB (a file-size limit): the conversion fails
// with ERROR_FILE_WRITE, the file that stood under the output's name before
// is untouched, and no temporary file is left beside it.
TEST_P(OutputTest, FullDiskLeavesTheEarlierFileAndNoTemporary) {
  const OutputCase& c = GetParam();
  const std::string source = SourceFor(c);
  const std::string folder = TempDir() + "/out";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  const std::string out = folder + "/result." + c.extension;
  WritePpm(out, 1, 1, {1, 2, 3});
  const Bytes before = ReadFileBytes(out);
  std::vector<std::string> args = {"convert", source, out};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  // The same conversion without the limit writes more than the limit.
  const std::string unlimited = TempDir() + "/unlimited." + c.extension;
  std::vector<std::string> free = args;
  free[2] = unlimited;
  ASSERT_EQ(RunPict(free).exitCode, 0);
  ASSERT_GT(ReadFileBytes(unlimited).size(), 1024u);

  const RunResult run = RunPictLimited(args, {0, 1024});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_CONTAINS(run.err, "ERROR_FILE_WRITE");
  EXPECT_EQ(ReadFileBytes(out), before);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"result." + std::string(c.extension)});
}

// A device is written directly, and its failure is the conversion's.
TEST_P(OutputTest, FullDeviceIsAFailure) {
  const OutputCase& c = GetParam();
  const std::string source = SourceFor(c);
  const std::string full = TempDir() + "/full." + c.extension;
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  std::vector<std::string> args = {"convert", source, full};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const RunResult run = RunPict(args);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_CONTAINS(run.err, "ERROR_FILE_WRITE");
  struct stat status {};
  ASSERT_EQ(lstat(full.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays a link";
}

INSTANTIATE_TEST_SUITE_P(Cli, OutputTest, ::testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return info.param.name; });

// SIGINT and SIGTERM while the output is being written: the process ends by
// the signal, and neither the output nor its temporary file is left.
class InterruptTest : public ::testing::TestWithParam<int> {};

TEST_P(InterruptTest, LeavesNoOutput) {
  const std::string drawing = WriteTempFile("drawing.pict", SquaresDrawing(50));
  const std::string folder = TempDir() + "/out";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  // Rendered large and compressed on one thread at the smallest level: long
  // enough to be caught while the rows are written.
  const int ended = RunPictAndSignal(
      {"convert", drawing, folder + "/big.png", "--size", "6000x6000", "--jobs", "1", "--png-level", "9"}, folder,
      ".pict-", GetParam());
  EXPECT_EQ(ended, GetParam()) << "0: the conversion ended first; -1: no temporary file appeared";
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cli, InterruptTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Sigint" : "Sigterm"; });

TEST(CliOutput, ReplacedFileKeepsItsPermissions) {
  const std::string picture = WriteTempFile("a.pict", EightBitPicture({{0, 1, 2, 3}}));
  const std::string out = TempDir() + "/a.ppm";
  WritePpm(out, 1, 1, {1, 2, 3});
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  ASSERT_EQ(RunPict({"convert", picture, out}).exitCode, 0);
  struct stat status {};
  ASSERT_EQ(stat(out.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  EXPECT_EQ(image.width, 4);
}

// ---- batches ----

struct OverwriteCase {
  const char* name;
  const char* format;
  const char* other;          // the second input, made from the picture
  bool pictureIsOverwritten;  // else the picture's output is `other`
};

class BatchOverwriteTest : public ::testing::TestWithParam<OverwriteCase> {};

// `--out-dir FOLDER --format png a.pict a.png` in the inputs' own folder:
// the picture's output would be the input a.png (and with --format pict,
// a.png's output the input a.pict). Both files are refused before anything
// is written, the refusal naming both, and the inputs stay as they were;
// the folder is reached as "FOLDER/." so that only the files' identity can
// show it.
TEST_P(BatchOverwriteTest, OutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  const std::string folder = TempDir();
  const std::string picture = folder + "/a.pict";
  {
    const Bytes bytes = EightBitPicture({{0, 1, 2, 3}});
    FILE* file = std::fopen(picture.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  const std::string other = folder + "/" + GetParam().other;
  ASSERT_EQ(RunPict({"convert", picture, other}).exitCode, 0);
  const Bytes before = ReadFileBytes(other), pictureBefore = ReadFileBytes(picture);
  const RunResult run =
      RunPict({"convert", "--out-dir", folder + "/.", "--format", GetParam().format, "-j", "2", picture, other});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_CONTAINS(run.err, "2 of 2 files failed");
  const std::string victim = GetParam().pictureIsOverwritten ? picture : other;
  const std::string offender = GetParam().pictureIsOverwritten ? other : picture;
  EXPECT_CONTAINS(run.err, offender + ": the output " + folder + "/./" + victim.substr(folder.size() + 1) +
                               " is the input " + victim);
  EXPECT_EQ(ReadFileBytes(other), before);
  EXPECT_EQ(ReadFileBytes(picture), pictureBefore);
  EXPECT_EQ(FolderEntries(folder).size(), 2u) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Cli, BatchOverwriteTest,
                         ::testing::Values(OverwriteCase{"Png", "png", "a.png", false},
                                           OverwriteCase{"Ppm", "ppm", "a.ppm", false},
                                           OverwriteCase{"Pict", "pict", "a.png", true}),
                         [](const auto& info) { return info.param.name; });

// MARBLES.MAC fails; MARBLES.PCT, of the same output name, is converted.
TEST(CliBatch, FailedFileLeavesItsOutputNameToTheNext) {
  const std::string folder = TempDir();
  const std::string bad = folder + "/MARBLES.MAC";
  const std::string good = folder + "/MARBLES.PCT";
  for (const auto& [path, bytes] : {std::pair{bad, Bytes(600, 0x41)}, std::pair{good, EightBitPicture({{3, 0}})}}) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  const std::string out = TempDir();
  const RunResult run = RunPict({"convert", "--out-dir", out, "--format", "ppm", bad, good});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_CONTAINS(run.err, "1 of 2 files failed:\n  " + bad + ": ERROR_FILE_READ");
  EXPECT_EQ(run.err.find(good + ":"), std::string::npos) << run.err;
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out + "/MARBLES.ppm", &image));
  EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{255, 255, 255}));
}

// ---- reproducible output ----

TEST(CliOutput, SvgOfOneDrawingIsTheSameBytesInABatchAndAlone) {
  const Bytes drawing = SquaresDrawing(5);
  const std::string first = WriteTempFile("first.pict", drawing);
  const std::string second = WriteTempFile("second.pict", drawing);
  const std::string folder = TempDir() + "/svg";
  const RunResult run = RunPict({"convert", "--out-dir", folder, "--format", "svg", "-j", "2", first, second});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string alone = TempDir() + "/alone.svg";
  ASSERT_EQ(RunPict({"convert", first, alone}).exitCode, 0);
  const std::string text = Text(ReadFileBytes(folder + "/first.svg"));
  EXPECT_CONTAINS(text, "<svg");
  EXPECT_EQ(text, Text(ReadFileBytes(folder + "/second.svg")));
  EXPECT_EQ(text, Text(ReadFileBytes(alone)));
}

}  // namespace
}  // namespace pict_test
