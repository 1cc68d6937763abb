// The limits of format/limits.h, and that a picture cannot make a call work
// longer than its own size justifies.
#include "format/limits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filter/host_requests.h"
#include "hostile/hostile_helpers.h"
#include "pict_read/raster_read.h"
#include "platform/kernel/kernel.h"
#include "support/hostile_pictures.h"
#include "support/picture_builder.h"
#include "support/test_host.h"
#include "support/vector_records.h"

namespace hostile {
namespace {

using pict_test::Bytes;
using pict_test::PictureBuilder;

// What a raster load gave, called directly so that its own code shows.
struct DirectLoad {
  int32_t result = 0;
  int64_t lines = 0;
  int32_t reads = 0;
};

int32_t CountLines(FileInfo*, BitmapHandle*, const uint8_t*, int32_t, int32_t, int32_t, void* userData) {
  ++*static_cast<int64_t*>(userData);
  return SUCCESS;
}

DirectLoad LoadDirectly(const char* name, const FileInfo& fileInfo, int32_t hostWidth, int32_t readBufferSize) {
  FileInfo info = fileInfo;
  BitmapHandle bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  KernelInitBitmap(&bitmap, sizeof bitmap, 8, 1, 8);
  bitmap.width = hostWidth;
  DirectLoad load;
  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = name;
  request.bitmap = &bitmap;
  request.lineCallback = CountLines;
  request.userData = &load.lines;
  request.readBufferSize = readBufferSize;
  request.fileInfo = &info;
  request.pageNumber = 1;
  const int32_t readsBefore = KernelReadCount();
  load.result = pict::LoadRasterForHost(&request).status.code;
  load.reads = KernelReadCount() - readsBefore;
  KernelReleaseBitmap(&bitmap);
  return load;
}

FileInfo RasterInfoOf(const char* name) {
  FileInfo info;
  std::memset(&info, 0, sizeof info);
  const int32_t handle = KernelFileOpen(name, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = &info;
  request.pageNumber = 1;
  EXPECT_EQ(pict::GetRasterInfoForHost(&request).code, SUCCESS);
  KernelFileClose(handle);
  return info;
}

// A tiny file that claims 30000 by 30000 pixels: the file cannot hold that
// image even at PackBits' densest, so the load refuses it before decoding a
// row, after a handful of reads.
TEST(PictureSize, HugeClaimInATinyFileIsRefusedBeforeAnyRow) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = 30000;
  pm.bottom = 30000;
  pm.right = 30000;
  pm.palette = {0x000000, 0xFFFFFF};
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 30000, 30000).PixMapRecord(0x98, pm);
  for (int row = 0; row < 3; ++row) b.PackedRow({0x81, static_cast<uint8_t>(row)}, true);  // 128 equal pixels
  ASSERT_LT(b.size(), 700u);
  const MemoryPicture picture("huge_claim", b.bytes());

  pict_test::KernelLeakCheck leaks;
  const FileInfo info = RasterInfoOf(picture.name());
  ASSERT_EQ(info.width, 30000);
  ASSERT_EQ(info.height, 30000);
  const DirectLoad load = LoadDirectly(picture.name(), info, 8, 4096);
  EXPECT_EQ(load.result, ERROR_FILE_READ);
  EXPECT_EQ(load.lines, 0);
  EXPECT_LT(load.reads, 16);
}

// The refusal's edge: rows at PackBits' densest (runs of 128 items: two
// bytes each, three for 16-bit items) or plain rows narrower than that, as
// many as the file holds, then EndPic. Claiming them all loads every row;
// claiming two more (more than EndPic's bytes could hold) is refused before
// any row.
struct DensestCase {
  const char* name;
  int pixelSize;
  int width;
  int rowBytes;
  Bytes row;  // as stored, count first
};

class DensestRows : public ::testing::TestWithParam<DensestCase> {};

TEST_P(DensestRows, AsManyRowsAsTheFileHoldsLoadAndTwoMoreAreRefused) {
  const DensestCase& c = GetParam();
  constexpr int kRows = 40;
  for (const int claimed : {kRows, kRows + 2}) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = c.rowBytes;
    pm.bottom = claimed;
    pm.right = c.width;
    pm.pixelSize = c.pixelSize;
    pm.palette = {0x000000, 0xFFFFFF};
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, claimed, c.width);
    if (c.pixelSize == 16) {
      pm.packType = 3;
      pm.pixelType = 16;
      pm.cmpCount = 3;
      pm.cmpSize = 5;
      pm.palette.clear();
      b.DirectRecord(0x9A, pm);
    } else {
      b.PixMapRecord(0x98, pm);
    }
    for (int row = 0; row < kRows; ++row) b.Raw(c.row);
    b.EndPic();
    const MemoryPicture picture(c.name, b.bytes());
    pict_test::KernelLeakCheck leaks;
    const FileInfo info = RasterInfoOf(picture.name());
    ASSERT_EQ(info.height, claimed);
    const DirectLoad load = LoadDirectly(picture.name(), info, c.width, 4096);
    if (claimed == kRows) {
      EXPECT_EQ(load.result, SUCCESS) << claimed;
      EXPECT_EQ(load.lines, kRows);
    } else {
      EXPECT_EQ(load.result, ERROR_FILE_READ) << claimed;
      EXPECT_EQ(load.lines, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, DensestRows,
                         ::testing::Values(
                             // 200 bytes: a count byte and runs of 128 and 72.
                             DensestCase{"EightBits", 8, 200, 200, {4, 0x81, 1, 0xB9, 0}},
                             // 100 16-bit pixels: one run of 100 items, three bytes.
                             DensestCase{"SixteenBits", 16, 100, 200, {3, 0x9D, 0x7F, 0xFF}},
                             // rowBytes below 8: rows are stored plain, two bytes each.
                             DensestCase{"NarrowPlainRows", 8, 2, 2, {1, 0}}),
                         [](const auto& info) { return info.param.name; });

// A drawing of many opcodes that carry no data is read with one read per
// opcode, by both the raster scanner and the vector reader.
TEST(PictureSize, ManyTinyOpcodesCostOneReadEach) {
  constexpr int kOpcodes = 20000;
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 10, 10);
  for (int i = 0; i < kOpcodes; ++i) b.Op(0x0000);
  b.Op(0x0020).Point(0, 0).Point(5, 5).EndPic();
  const MemoryPicture picture("many_nops", b.bytes());

  pict_test::KernelLeakCheck leaks;
  const int32_t readsBefore = KernelReadCount();
  EXPECT_EQ(InfoOf(picture.name(), PICT_MODE_RASTER).result, SUCCESS);  // no bit map: read as a drawing
  const int32_t reads = KernelReadCount() - readsBefore;
  EXPECT_GE(reads, 2 * kOpcodes);
  EXPECT_LT(reads, 2 * kOpcodes + 64);
}

// Widths beyond what a picture can hold are refused before any buffer is
// sized from them, whether FileInfo or the host's bitmap brings them: the
// buffers that they ask for are not served.
TEST(LoadLimits, WidthsAboveTheLimitAreRefused) {
  const auto pictures = pict_test::RecordKindPictures();
  const MemoryPicture picture("limits_8bit", pictures[2].bytes);  // v2_packbits_8bit_palette
  ASSERT_EQ(pictures[2].name, "v2_packbits_8bit_palette");
  pict_test::KernelLeakCheck leaks;
  FileInfo info = RasterInfoOf(picture.name());
  ASSERT_EQ(LoadDirectly(picture.name(), info, 8, 4096).result, SUCCESS);

  FileInfo wide = info;
  wide.width = pict::kMaxImageWidth + 1;
  EXPECT_EQ(LoadDirectly(picture.name(), wide, 8, 4096).result, ERROR_NO_MEMORY);
  EXPECT_EQ(LoadDirectly(picture.name(), info, pict::kMaxImageWidth + 1, 4096).result, ERROR_NO_MEMORY);
  EXPECT_EQ(LoadDirectly(picture.name(), info, 1 << 28, 4096).result, ERROR_NO_MEMORY);
  EXPECT_EQ(LoadDirectly(picture.name(), info, pict::kMaxImageWidth, 4096).result, SUCCESS);
}

// A read-ahead buffer larger than the limit is lowered to it, so that a host
// asking for 2 GB still gets its lines.
TEST(LoadLimits, ReadBufferAboveTheLimitIsLowered) {
  const auto pictures = pict_test::RecordKindPictures();
  const MemoryPicture picture("limits_buffer", pictures[2].bytes);
  pict_test::KernelLeakCheck leaks;
  const FileInfo info = RasterInfoOf(picture.name());
  const DirectLoad load = LoadDirectly(picture.name(), info, 8, 0x7FFFFFFF);
  EXPECT_EQ(load.result, SUCCESS);
  EXPECT_EQ(load.lines, info.height);
}

// A path of more points than a save gathers is refused with ERROR_NO_MEMORY
// instead of asking the kernel for hundreds of megabytes.
TEST(SaveLimits, PathAboveTheLimitIsRefused) {
  const int32_t count = pict::kMaxPathPoints + 1;
  std::vector<VectorPoint> points(static_cast<size_t>(count));
  std::vector<uint8_t> segments(static_cast<size_t>(count), VECTOR_SEGMENT_LINE);
  segments[0] = VECTOR_SEGMENT_MOVE;
  for (int32_t i = 0; i < count; ++i) points[static_cast<size_t>(i)].x = i % 100;

  const int32_t vectorAllocations = Qx_VecLiveAllocationCount();
  {
    pict_test::KernelLeakCheck leaks;
    VectorHandle drawing;
    ASSERT_NE(vector_test::SetUpDrawing(&drawing), nullptr);
    VectorPathObject path;
    std::memset(&path, 0, sizeof path);
    Qx_VecInitObject(&path);
    path.header.size = sizeof path;
    path.header.type = 13;
    path.points = points.data();
    path.count = count;
    path.segmentTypes = segments.data();
    path.pen.size = sizeof path.pen;
    path.pen.width = 1;
    path.brush.size = sizeof path.brush;
    ASSERT_EQ(Qx_VecAddObject(&drawing, nullptr, 13, &path, 0), QX_SUCCESS);

    SaveRequest request;
    std::memset(&request, 0, sizeof request);
    const std::string file = pict_test::TempDir() + "/long_path.pict";
    request.fileName = file.c_str();
    request.mode = PICT_MODE_VECTOR;
    request.vector = &drawing;
    EXPECT_EQ(pict_test::Filter().save(&request), ERROR_NO_MEMORY);
    Qx_VecFree(&drawing);
  }
  EXPECT_EQ(Qx_VecLiveAllocationCount(), vectorAllocations);
}

}  // namespace
}  // namespace hostile
