// Faults that the fuzz targets found, each kept as the smallest picture or
// drawing that shows it. The inputs that found them are in
// fuzz/regressions/<target>/, which fuzz/run.sh replays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "filter/host_requests.h"
#include "format/limits.h"
#include "hostile/hostile_helpers.h"
#include "pict_read/raster_read.h"
#include "platform/kernel/kernel.h"
#include "platform/vector/qxveclib.h"
#include "support/picture_builder.h"
#include "support/test_host.h"
#include "support/vector_records.h"

namespace hostile {
namespace {

using pict_test::Bytes;
using pict_test::PictureBuilder;

// A frame whose right side lies left of its left side read as a size of
// right - left < 0, and raster information reported that negative width
// (fuzz_info). It is refused now. A top of 0xFFFF is -1 in QuickDraw's
// signed coordinates: that frame has a size, the bit map lies inside it and
// does not reach its top, and the picture is rendered as a drawing of that
// size.
struct InvertedFrame {
  const char* name;
  int top, left, bottom, right;
  bool drawing;
};

class InvertedFrameTest : public testing::TestWithParam<InvertedFrame> {};

TEST_P(InvertedFrameTest, IsNotReportedAsANegativeSize) {
  const InvertedFrame& frame = GetParam();
  PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.top = 0;
  pm.bottom = 2;
  pm.right = 8;
  pm.palette = {0x000000, 0xFFFFFF};
  PictureBuilder b;
  b.Preamble().HeaderV2(frame.top, frame.left, frame.bottom, frame.right).PixMapRecord(0x98, pm);
  b.PackedRows({Bytes(8, 1), Bytes(8, 0)}, false).EndPic();
  const MemoryPicture picture(frame.name, b.bytes());

  pict_test::KernelLeakCheck leaks;
  const int32_t handle = KernelFileOpen(picture.name(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  FileInfo info;
  std::memset(&info, 0, sizeof info);
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = &info;
  request.pageNumber = 1;
  EXPECT_EQ(pict::GetRasterInfoForHost(&request).code,
            frame.drawing ? pict::PICTURE_IS_DRAWING : ERROR_INVALID_REQUEST);
  KernelFileSeek(handle, 0, KERNEL_SEEK_START);
  std::memset(&info, 0, sizeof info);
  request.sizeMode = 3;  // the drawing's own size: its frame
  if (frame.drawing) {
    EXPECT_EQ(pict_test::Filter().info(&request), SUCCESS);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 3);
  } else {
    EXPECT_EQ(pict_test::Filter().info(&request), ERROR_INVALID_REQUEST);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
  }
  KernelFileClose(handle);
}

INSTANTIATE_TEST_SUITE_P(Frames, InvertedFrameTest,
                         testing::Values(InvertedFrame{"right_before_left", 0, 100, 2, 92, false},
                                         InvertedFrame{"bottom_above_top", 40, 0, 38, 8, false},
                                         InvertedFrame{"negative_top_read_unsigned", 0xFFFF, 0, 2, 8, true}),
                         [](const testing::TestParamInfo<InvertedFrame>& info) { return info.param.name; });

// The same for a version-1 bit map, whose srcRect gives the size.
TEST(InvertedFrame, BitMapSourceRectangleIsRefusedToo) {
  PictureBuilder b;
  b.Preamble().HeaderV1(0, 0, 8, 16).BitMapRecord(0x90, 2, 8, 0, 0, 16);
  b.PlainRows(std::vector<Bytes>(8, Bytes(2, 0xF0))).EndPic();
  const MemoryPicture picture("v1_inverted_bitmap", b.bytes());
  pict_test::KernelLeakCheck leaks;
  const Outcome outcome = InfoOf(picture.name(), PICT_MODE_RASTER);
  EXPECT_EQ(outcome.result, ERROR_INVALID_REQUEST);
  EXPECT_GE(outcome.height, 0);
}

// Helpers for drawings of the host's.
VectorPen Pen() {
  VectorPen pen{};
  pen.size = sizeof pen;
  pen.style = VECTOR_PEN_NULL;
  pen.width = 1;
  return pen;
}

VectorBrush Brush() {
  VectorBrush brush{};
  brush.size = sizeof brush;
  brush.style = VECTOR_BRUSH_SOLID;
  brush.colour = RGB(0, 0, 0xFF);
  return brush;
}

struct HostDrawing {
  VectorHandle handle;
  HostDrawing() { EXPECT_NE(vector_test::SetUpDrawing(&handle), nullptr); }
  HostDrawing(const HostDrawing&) = delete;
  HostDrawing& operator=(const HostDrawing&) = delete;
  ~HostDrawing() { Qx_VecFree(&handle); }

  int32_t Save(const std::string& path) {
    SaveRequest request;
    std::memset(&request, 0, sizeof request);
    request.fileName = path.c_str();
    request.mode = PICT_MODE_VECTOR;
    request.vector = &handle;
    return pict_test::Filter().save(&request);
  }
};

// A filled polygon of more points than one record holds is cut into bands;
// one whose edges all cross every band (a zig-zag) kept being cut down to
// bands of one unit and then columns, which took minutes and would have
// written gigabytes (fuzz_save_vector, a timeout). The cutting now stops
// once it has clipped 64 points per point of the polygon, and the parts left
// go out as runs of their points: the file stays in proportion to the
// polygon.
TEST(LargePolygonSave, ZigZagStaysInProportionToThePolygon) {
  constexpr int32_t kPoints = 8255;
  std::vector<VectorPoint> points(kPoints);
  for (int32_t i = 0; i < kPoints; ++i) {
    points[static_cast<size_t>(i)].x = i;
    points[static_cast<size_t>(i)].y = (i % 2) ? -30000 : 0;
  }
  const int32_t vectorAllocations = Qx_VecLiveAllocationCount();
  {
    pict_test::KernelLeakCheck leaks;
    HostDrawing drawing;
    VectorPolygonObject polygon;
    std::memset(&polygon, 0, sizeof polygon);
    Qx_VecInitObject(&polygon);
    polygon.header.size = sizeof polygon;
    polygon.header.type = 6;
    polygon.points = points.data();
    polygon.count = kPoints;
    polygon.pen = Pen();
    polygon.brush = Brush();
    polygon.closed = 1;
    ASSERT_EQ(Qx_VecAddObject(&drawing.handle, nullptr, 6, &polygon, 0), QX_SUCCESS);

    // The disk holds what is in proportion; a save that writes more fails
    // there with ERROR_FILE_WRITE instead of filling the disk.
    const int32_t proportion = kPoints * 4 * pict::kPolygonSplitPointsPerPoint;
    const std::string path = pict_test::TempDir() + "/zigzag.pict";
    KernelSetDiskSpace(proportion);
    const int32_t result = drawing.Save(path);
    KernelSetDiskSpace(-1);
    EXPECT_EQ(result, SUCCESS);
    const size_t bytes = pict_test::ReadFileBytes(path).size();
    EXPECT_GT(bytes, 4u * kPoints);
    EXPECT_LE(bytes, static_cast<size_t>(proportion));
  }
  EXPECT_EQ(Qx_VecLiveAllocationCount(), vectorAllocations);
}

// An arc whose sweep is not a number made the vector library convert NaN to
// an int while it laid out the arc's outline (fuzz_save_vector, found by
// UndefinedBehaviorSanitizer: make test-asan runs this test with it).
TEST(NonFiniteArc, IsSavedWithoutUndefinedConversions) {
  const int32_t vectorAllocations = Qx_VecLiveAllocationCount();
  {
    pict_test::KernelLeakCheck leaks;
    HostDrawing drawing;
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300};
    for (double value : odd) {
      for (int32_t type : {11, 12}) {
        VectorClosedArcObject arc;
        std::memset(&arc, 0, sizeof arc);
        Qx_VecInitObject(&arc);
        arc.header.size = sizeof arc;
        arc.header.type = type;
        arc.centre.x = 10;
        arc.centre.y = -10;
        arc.pen = Pen();
        arc.pen.style = VECTOR_PEN_SOLID;
        arc.brush = Brush();
        arc.radiusX = 5;
        arc.radiusY = 4;
        arc.startAngle = 0;
        arc.sweep = value;
        (void)Qx_VecAddObject(&drawing.handle, nullptr, type, &arc, 0);
      }
    }
    const std::string path = pict_test::TempDir() + "/arcs.pict";
    EXPECT_TRUE(IsAcceptedResult(drawing.Save(path)));
  }
  EXPECT_EQ(Qx_VecLiveAllocationCount(), vectorAllocations);
}

}  // namespace
}  // namespace hostile
