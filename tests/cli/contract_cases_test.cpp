// The format's contract at the edges where real pictures and the letter of
// the format meet, through the plug-in's entry points (as any host calls
// them) and through `pict`: reserved opcodes and 0xFF00 in drawings, a second
// HeaderOp, a bit map short of its frame or of an extended header's source
// rectangle, plain version-1 rows whose bytes look like opcodes, and the
// empty version-2 picture without HeaderOp.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_helpers.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

constexpr int kFrame = 40;  // drawings: a square frame

// Red painted over (10, 10)-(30, 30) after `before`: the paint shows only
// when every opcode before it was passed by its size.
Bytes RedPaintAfter(const std::function<void(PictureBuilder&)>& before) {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, kFrame, kFrame);
  before(p);
  p.Op(0x1A).U16(0xFFFF).U16(0).U16(0);  // RGBFgCol red
  p.Op(0x31).Rect(10, 10, 30, 30);       // paintRect
  return p.EndPic().bytes();
}

struct Info {
  int32_t code = 0;
  FileInfo file{};
  int32_t pageNumber = 0;
};

// fltInfo in raster mode as the format describes a sizeless request: no
// requested size, the size mode that keeps it, the host's resolution 96 x 97.
Info PluginInfo(const std::string& path) {
  Info result;
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  EXPECT_GE(request.fileHandle, 0);
  request.fileInfo = &result.file;
  request.mode = PICT_MODE_RASTER;
  request.sizeMode = 1;
  request.xResolution = 96;
  request.yResolution = 97;
  request.pageNumber = 1;
  result.code = Filter().info(&request);
  result.pageNumber = request.pageNumber;
  KernelFileClose(request.fileHandle);
  return result;
}

struct Lines {
  int32_t code = 0;
  std::vector<Bytes> rows;
  std::vector<int32_t> flags;
};

int32_t KeepLine(FileInfo* info, BitmapHandle*, const uint8_t* line, int32_t flags, int32_t, int32_t, void* user) {
  auto* lines = static_cast<Lines*>(user);
  const int64_t bytes = (int64_t{info->width} * info->bitsPerPixel + 7) / 8;
  lines->rows.emplace_back(line, line + bytes);
  lines->flags.push_back(flags);
  return SUCCESS;
}

// fltLoad in raster mode with the FileInfo that fltInfo gave, a drawing
// rendered at that size.
Lines PluginLoad(const std::string& path, FileInfo info) {
  Lines lines;
  BitmapHandle bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  bitmap.width = info.width;
  bitmap.height = info.height;
  bitmap.bitsPerPixel = info.bitsPerPixel;
  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = path.c_str();
  request.bitmap = &bitmap;
  request.lineCallback = KeepLine;
  request.userData = &lines;
  request.readBufferSize = 4096;
  request.renderWidth = info.width;
  request.renderHeight = info.height;
  request.fileInfo = &info;
  request.mode = PICT_MODE_RASTER;
  request.pageNumber = 1;
  lines.code = Filter().load(&request);
  return lines;
}

// Blue, green, red of pixel x of a rendered drawing's line.
std::vector<uint8_t> RenderedPixel(const Lines& lines, int x, int y) {
  const Bytes& row = lines.rows.at(static_cast<size_t>(y));
  return {row.at(3 * x), row.at(3 * x + 1), row.at(3 * x + 2)};
}

TEST(ContractCases, OpcodesTheDrawingReaderPassesLeaveThePaint) {
  struct Case {
    const char* name;
    std::function<void(PictureBuilder&)> before;
  };
  const Case cases[] = {
      {"FF00WithoutData", [](PictureBuilder& p) { p.Op(0xFF00); }},
      {"Reserved9876", [](PictureBuilder& p) { p.Op(0x9876).U32(2).U16(0x0102); }},
      {"Reserved8300", [](PictureBuilder& p) { p.Op(0x8300).U32(2).U16(0x0102); }},
      {"ReservedA000OddLength",
       [](PictureBuilder& p) {
         p.Op(0xA000).U32(3).Raw({1, 2, 3}).Align();
       }},
      {"ReservedFE00", [](PictureBuilder& p) { p.Op(0xFE00).U32(2).U16(0x0102); }},
      {"ReservedFF01", [](PictureBuilder& p) { p.Op(0xFF01).U32(2).U16(0x0102); }},
      {"ReservedFFFE", [](PictureBuilder& p) { p.Op(0xFFFE).U32(2).U16(0x0102); }},
      {"Reserved8123", [](PictureBuilder& p) { p.Op(0x8123).U32(2).U16(0x0102); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    const std::string path = WriteTempFile(std::string(c.name) + ".pict", RedPaintAfter(c.before));
    const Info info = PluginInfo(path);
    ASSERT_EQ(info.code, SUCCESS);
    // A drawing: the sizeless request's 400 x 400 at the host's resolution.
    EXPECT_EQ(info.file.width, 400);
    EXPECT_EQ(info.file.height, 400);
    EXPECT_EQ(info.file.bitsPerPixel, 24);
    EXPECT_EQ(info.file.xResolution, 96);
    FileInfo atFrame = info.file;
    atFrame.width = atFrame.height = kFrame;
    const Lines lines = PluginLoad(path, atFrame);
    ASSERT_EQ(lines.code, SUCCESS);
    ASSERT_EQ(lines.rows.size(), static_cast<size_t>(kFrame));
    EXPECT_EQ(RenderedPixel(lines, 20, 20), (std::vector<uint8_t>{0, 0, 255}));  // red, as blue-green-red
    EXPECT_EQ(RenderedPixel(lines, 5, 5), (std::vector<uint8_t>{255, 255, 255}));

    const std::string png = TempDir() + "/" + c.name + ".png";
    const RunResult run = RunPict({"convert", path, png});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    RgbImage image;
    ASSERT_TRUE(ReadPngRgb(png, &image));
    EXPECT_EQ(image.Pixel(20, 20), (std::vector<uint8_t>{255, 0, 0}));
  }
}

TEST(ContractCases, SecondHeaderOpIsRefused) {
  KernelLeakCheck leaks;
  const std::string path =
      WriteTempFile("second-header.pict", RedPaintAfter([](PictureBuilder& p) { p.Op(0x0C00).U16(0xFFFF).Zeros(22); }));
  EXPECT_EQ(PluginInfo(path).code, ERROR_INVALID_REQUEST);
  const RunResult run = RunPict({"info", path});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("ERROR_INVALID_REQUEST (-9)"), std::string::npos) << run.err;
}

// An 8-bit PackBitsRect of `rows` rows 20 pixels wide, row y all y + 1.
void EightBitRecord(PictureBuilder& p, int rows) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = 20;
  pm.bottom = rows;
  pm.right = 20;
  for (int i = 0; i < 256; ++i) pm.palette.push_back(static_cast<uint32_t>(i * 0x010101));
  std::vector<Bytes> data;
  for (int y = 0; y < rows; ++y) data.push_back(Bytes(20, static_cast<uint8_t>(y + 1)));
  p.PixMapRecord(0x98, pm).PackedRows(data, false);
}

TEST(ContractCases, OneBitMapKeepsItsOwnSizeAndResolution) {
  struct Case {
    const char* name;
    int srcBottom, srcRight;  // the extended header's srcRect; the frame is 30 x 20
    int rows;                 // the bit map's: 20 wide
    int width, height;        // reported
  };
  const Case cases[] = {
      {"ShortOfTheFrame", 30, 20, 20, 20, 30},
      {"SourceRectangleLargerThanThePixels", 60, 40, 30, 40, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    PictureBuilder p;
    p.Preamble().HeaderV2Extended(0, 0, 30, 20, 150u << 16, 72u << 16, 0, 0, c.srcBottom, c.srcRight);
    EightBitRecord(p, c.rows);
    const std::string path = WriteTempFile(std::string(c.name) + ".pict", p.EndPic().bytes());

    const Info info = PluginInfo(path);
    ASSERT_EQ(info.code, SUCCESS);
    EXPECT_EQ(info.file.width, c.width);
    EXPECT_EQ(info.file.height, c.height);
    EXPECT_EQ(info.file.bitsPerPixel, 8);
    EXPECT_EQ(info.file.xResolution, 150);
    EXPECT_EQ(info.file.yResolution, 72);
    // The rows that exist, then SUCCESS: the picture ends after its record.
    const Lines lines = PluginLoad(path, info.file);
    EXPECT_EQ(lines.code, SUCCESS);
    ASSERT_EQ(lines.rows.size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(lines.rows[5][0], 6);
    EXPECT_EQ(lines.flags.back() & PICT_LINE_LAST, c.rows == c.height ? PICT_LINE_LAST : 0);

    const RunResult run = RunPict({"info", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("kind:        raster"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::to_string(c.width) + " x " + std::to_string(c.height) + " pixels\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("150 x 72 dpi"), std::string::npos) << run.out;
  }
}

// A bit map that must be rendered (its mask hides some of it) is rendered at
// its own size for a sizeless request, not at a drawing's 400 x 400.
TEST(ContractCases, OneBitMapRenderedKeepsItsOwnSize) {
  KernelLeakCheck leaks;
  PictureBuilder p;
  p.Preamble().HeaderV2Extended(0, 0, 30, 20, 150u << 16, 72u << 16, 0, 0, 30, 20);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 20;
  pm.bottom = 30;
  pm.right = 20;
  pm.palette = {0xFFFFFF, 0x000000};
  p.PixMapRecord(0x99, pm).Region(0, 0, 30, 10);
  p.PackedRows(std::vector<Bytes>(30, Bytes(20, 1)), false);
  const std::string path = WriteTempFile("masked.pict", p.EndPic().bytes());
  const Info info = PluginInfo(path);
  ASSERT_EQ(info.code, SUCCESS);
  EXPECT_EQ(info.file.bitsPerPixel, 24);  // rendered
  EXPECT_EQ(info.file.width, 20);
  EXPECT_EQ(info.file.height, 30);
  EXPECT_EQ(info.file.xResolution, 150);
  EXPECT_EQ(info.file.yResolution, 72);
}

// Rows under 8 bytes of a version-1 bit map are stored rowBytes apart, as
// QuickDraw stores them, whatever their bytes: 0xE3 reads like a reserved
// opcode where rows of the pixels' 5 bytes alone would end.
TEST(ContractCases, PlainVersionOneRowsAreReadWhateverTheyHold) {
  KernelLeakCheck leaks;
  std::vector<Bytes> rows(35, Bytes(6, 0));
  rows[29][1] = 0xE3;
  rows[29][2] = 0xFD;
  PictureBuilder p;
  p.Preamble().HeaderV1(0, 0, 35, 40);
  p.BitMapRecord(0x90, 6, 0, 0, 35, 40).PlainRows(rows);
  const std::string path = WriteTempFile("v1-plain.pict", p.EndPic().bytes());
  const Info info = PluginInfo(path);
  ASSERT_EQ(info.code, SUCCESS);
  EXPECT_EQ(info.file.bitsPerPixel, 1);
  const Lines lines = PluginLoad(path, info.file);
  ASSERT_EQ(lines.code, SUCCESS);
  ASSERT_EQ(lines.rows.size(), 35u);
  EXPECT_EQ(lines.rows[29], (Bytes{0x00, 0xE3, 0xFD, 0x00, 0x00}));
  EXPECT_EQ(lines.rows[30], Bytes(5, 0));
  EXPECT_EQ(RunPict({"convert", path, TempDir() + "/v1-plain.png"}).exitCode, 0);
}

// size, frame, VersionOp 0x0011 0x02FF, OpEndPic: a blank picture of its
// frame, with the 512-byte preamble or without it.
TEST(ContractCases, EmptyVersionTwoPictureIsBlank) {
  KernelLeakCheck leaks;
  PictureBuilder bare;
  bare.U16(0).Rect(0, 0, 5, 6).U16(0x0011).U16(0x02FF).U16(0x00FF);
  ASSERT_EQ(bare.size(), 16u);
  PictureBuilder withPreamble;
  withPreamble.Preamble().Raw(bare.bytes());
  const std::string path = WriteTempFile("empty-v2.pict", withPreamble.bytes());
  const Info info = PluginInfo(path);
  ASSERT_EQ(info.code, SUCCESS);
  FileInfo atFrame = info.file;
  atFrame.width = 6;
  atFrame.height = 5;
  const Lines lines = PluginLoad(path, atFrame);
  ASSERT_EQ(lines.code, SUCCESS);
  ASSERT_EQ(lines.rows.size(), 5u);
  EXPECT_EQ(RenderedPixel(lines, 3, 2), (std::vector<uint8_t>{255, 255, 255}));

  for (const std::string& name : {path, WriteTempFile("empty-v2-bare.pict", bare.bytes())}) {
    SCOPED_TRACE(name);
    const std::string png = name + ".png";
    const RunResult run = RunPict({"convert", name, png});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    RgbImage image;
    ASSERT_TRUE(ReadPngRgb(png, &image));
    EXPECT_EQ(image.width, 6);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.Pixel(3, 2), (std::vector<uint8_t>{255, 255, 255}));
  }
}

}  // namespace
}  // namespace pict_test
