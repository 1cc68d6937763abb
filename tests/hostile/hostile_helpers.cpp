#include "hostile/hostile_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "format/status.h"
#include "platform/kernel/kernel.h"
#include "support/test_host.h"

namespace hostile {

SweepCounts& Totals() {
  static SweepCounts counts;
  return counts;
}

namespace {

// Prints the sweep totals of the process when the tests end.
class TotalsReporter : public testing::Environment {
 public:
  void TearDown() override {
    const SweepCounts& t = Totals();
    std::printf("fault sweep runs: %lld allocation failures, %lld short reads, %lld short writes\n",
                static_cast<long long>(t.allocation), static_cast<long long>(t.shortRead),
                static_cast<long long>(t.shortWrite));
  }
};
[[maybe_unused]] testing::Environment* const kTotalsReporter = testing::AddGlobalTestEnvironment(new TotalsReporter);

// One run with the accounting checked around it.
Outcome CheckedRun(const Operation& operation, const Arm& arm, const std::string& what) {
  SCOPED_TRACE(what);
  const int32_t vectorAllocations = Qx_VecLiveAllocationCount();
  Outcome outcome;
  {
    pict_test::KernelLeakCheck leaks;
    outcome = operation(arm);
    KernelDisarmFaults();
  }
  EXPECT_EQ(Qx_VecLiveAllocationCount(), vectorAllocations) << "vector library allocations left behind";
  EXPECT_TRUE(IsAcceptedResult(outcome.result)) << "result " << outcome.result;
  return outcome;
}

}  // namespace

bool IsAcceptedResult(int32_t result) {
  return pict::IsEntryPointCode(result) || (result <= QX_ERROR_NO_LAYER && result >= QX_ERROR_RENDER);
}

SweepReport Sweep(const std::string& label, const Operation& operation, int faults,
                  const std::function<void(const Outcome&, const Outcome&)>& check) {
  SweepReport report;
  int32_t allocationsBefore = 0, readsBefore = 0, writesBefore = 0;
  report.clean = CheckedRun(
      operation,
      [&] {
        allocationsBefore = KernelAllocationCount();
        readsBefore = KernelReadCount();
        writesBefore = KernelWriteCount();
      },
      label + ", clean run");
  report.allocations = KernelAllocationCount() - allocationsBefore;
  report.reads = KernelReadCount() - readsBefore;
  report.writes = KernelWriteCount() - writesBefore;

  struct Kind {
    Faults fault;
    int32_t count;
    void (*arm)(int32_t);
    int64_t SweepCounts::*total;
    const char* name;
  };
  const Kind kinds[] = {
      {Faults::kAllocations, report.allocations, KernelArmAllocFailure, &SweepCounts::allocation, "allocation"},
      {Faults::kReads, report.reads, KernelArmShortRead, &SweepCounts::shortRead, "read"},
      {Faults::kWrites, report.writes, KernelArmShortWrite, &SweepCounts::shortWrite, "write"},
  };
  for (const Kind& kind : kinds) {
    if (!(faults & static_cast<int>(kind.fault))) continue;
    for (int32_t n = 1; n <= kind.count; ++n) {
      const std::string what = label + ", " + kind.name + " " + std::to_string(n) + " of " + std::to_string(kind.count);
      const Outcome faulted = CheckedRun(
          operation, [&] { kind.arm(n); }, what);
      ++(Totals().*kind.total);
      if (check) {
        SCOPED_TRACE(what);
        check(report.clean, faulted);
      }
    }
  }
  return report;
}

Outcome InfoOf(const char* name, int32_t mode, const Arm& arm) {
  Outcome outcome;
  const int32_t handle = KernelFileOpen(name, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  if (handle < 0) {
    ADD_FAILURE() << "cannot open " << name;
    return outcome;
  }
  FileInfo info;
  std::memset(&info, 0, sizeof info);
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = &info;
  request.mode = mode;
  request.sizeMode = 1;
  request.pageNumber = 1;
  arm();
  outcome.result = pict_test::Filter().info(&request);
  KernelDisarmFaults();
  KernelFileClose(handle);
  outcome.width = info.width;
  outcome.height = info.height;
  outcome.bitsPerPixel = info.bitsPerPixel;
  return outcome;
}

namespace {

int32_t CountLine(FileInfo*, BitmapHandle*, const uint8_t*, int32_t, int32_t, int32_t, void* userData) {
  ++*static_cast<int64_t*>(userData);
  return SUCCESS;
}

}  // namespace

Outcome LoadOf(const char* name, int32_t mode, const Arm& arm) {
  Outcome outcome;
  // What the host knows of the picture before loading it (no fault may hit
  // this call: it is the host's, made before the one under test).
  FileInfo info;
  std::memset(&info, 0, sizeof info);
  {
    const int32_t handle = KernelFileOpen(name, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
    InfoRequest request;
    std::memset(&request, 0, sizeof request);
    request.fileHandle = handle;
    request.fileInfo = &info;
    request.sizeMode = 1;
    request.pageNumber = 1;
    if (pict_test::Filter().info(&request) != SUCCESS) {
      info.format = PICT_FORMAT_ID;  // the host tries anyway
      info.width = info.height = 8;
      info.bitsPerPixel = 8;
    }
    KernelFileClose(handle);
  }

  BitmapHandle bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  KernelInitBitmap(&bitmap, sizeof bitmap, info.width, 1, 8);
  VectorHandle drawing;
  std::memset(&drawing, 0, sizeof drawing);
  Qx_VecInit(&drawing);

  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = name;
  request.bitmap = &bitmap;
  request.lineCallback = CountLine;
  request.userData = &outcome.lines;
  request.readBufferSize = 64;  // small, so that rows cross refills
  request.renderWidth = kRenderWidth;
  request.renderHeight = kRenderHeight;
  request.fileInfo = &info;
  request.vector = &drawing;
  request.mode = mode;
  request.pageNumber = 1;
  arm();
  outcome.result = pict_test::Filter().load(&request);
  KernelDisarmFaults();
  KernelReleaseBitmap(&bitmap);
  Qx_VecFree(&drawing);
  return outcome;
}

namespace {

// A raster host of one save: an image at the save's depth, rows made of
// runs and literals, a palette of every index the depth allows.
struct RasterHost {
  int32_t bitsPerPixel = 0;
  int32_t width = 300;  // two-byte counts, and more than one output block at 24 bits
  int32_t height = 120;
  BitmapHandle source{};
  BitmapHandle prepared{};
  std::vector<uint8_t> rowBuffer;
  std::vector<uint8_t> palette;
  int32_t hostRowBytes = 0;
};
RasterHost* gRasterHost = nullptr;

int32_t Prepare(BitmapHandle*, BitmapHandle** prepared, int32_t, int32_t*, uintptr_t* conversion1, int32_t, uintptr_t,
                uintptr_t, uintptr_t* conversion2) {
  *prepared = &gRasterHost->prepared;
  *conversion1 = reinterpret_cast<uintptr_t>(gRasterHost->rowBuffer.data());
  *conversion2 = reinterpret_cast<uintptr_t>(gRasterHost->palette.data());
  return 1;
}

int32_t Release(BitmapHandle*, BitmapHandle**, int32_t*, uintptr_t*, uintptr_t*) { return 1; }

int32_t GetRow(BitmapHandle*, BitmapHandle*, uint8_t* destination, int32_t row, int32_t, int32_t, uintptr_t, uintptr_t,
               uintptr_t) {
  for (int32_t i = 0; i < gRasterHost->hostRowBytes; ++i)
    destination[i] = static_cast<uint8_t>(i < 6 ? 0x55 : (i * 7 + row) & 0xFF);
  return 1;
}

}  // namespace

Outcome SaveRasterImage(const std::string& path, int32_t bitsPerPixel, const Arm& arm) {
  RasterHost host;
  host.bitsPerPixel = bitsPerPixel;
  host.source.width = host.prepared.width = host.width;
  host.source.height = host.prepared.height = host.height;
  host.source.rowOrder = 4;
  const bool indexed = bitsPerPixel <= 8;
  host.prepared.colorCount = indexed ? 1 << bitsPerPixel : 0;
  host.palette.assign(8 + 4 * static_cast<size_t>(host.prepared.colorCount), 0x3C);
  host.hostRowBytes = bitsPerPixel == 24   ? 3 * host.width
                      : bitsPerPixel == 16 ? 2 * host.width
                                           : (host.width * bitsPerPixel + 7) / 8;
  host.rowBuffer.assign(static_cast<size_t>(host.hostRowBytes), 0);
  gRasterHost = &host;

  SaveRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = path.c_str();
  request.bitmap = &host.source;
  request.bitsPerPixel = bitsPerPixel;
  request.prepareBitmap = Prepare;
  request.releaseBitmap = Release;
  request.getSaveRow = GetRow;
  request.mode = PICT_MODE_RASTER;
  Outcome outcome;
  arm();
  outcome.result = pict_test::Filter().save(&request);
  KernelDisarmFaults();
  gRasterHost = nullptr;
  return outcome;
}

namespace {

VectorPoint Pt(double x, double y) {
  VectorPoint p{};
  p.x = x;
  p.y = y;
  return p;
}

VectorPen SolidPen(int32_t width) {
  VectorPen pen{};
  pen.size = sizeof pen;
  pen.style = VECTOR_PEN_SOLID;
  pen.width = width;
  pen.colour = RGB(0x99, 0x66, 0x33);
  return pen;
}

VectorBrush SolidBrush() {
  VectorBrush brush{};
  brush.size = sizeof brush;
  brush.style = VECTOR_BRUSH_SOLID;
  brush.colour = RGB(0xFF, 0, 0);
  return brush;
}

template <typename T>
T Prepared(int32_t type) {
  T record;
  std::memset(&record, 0, sizeof record);
  Qx_VecInitObject(&record);
  record.header.size = sizeof record;
  record.header.type = type;
  return record;
}

void AddLayer(VectorHandle* drawing, const char* name) {
  VectorLayerDesc description;
  std::memset(&description, 0, sizeof description);
  description.size = sizeof description;
  std::strncpy(description.name, name, sizeof description.name - 1);
  description.visible = 1;
  VectorLayerRef layer = nullptr;
  EXPECT_EQ(Qx_VecAddLayer(drawing, &description, &layer, 0), QX_SUCCESS);
  EXPECT_EQ(Qx_VecSetActiveLayer(drawing, layer), QX_SUCCESS);
}

template <typename T>
void Add(VectorHandle* drawing, const T& record) {
  EXPECT_EQ(Qx_VecAddObject(drawing, nullptr, record.header.type, &record, 0), QX_SUCCESS)
      << "object type " << record.header.type;
}

// One object of every type the writer knows: points, lines, rectangles,
// polylines, Bézier curves, polygons, ellipses, circles, arcs, closed arcs,
// paths, text, curves through points and a clipped image.
void FillEveryObject(VectorHandle* drawing) {
  AddLayer(drawing, "0");
  auto point = Prepared<VectorPointObject>(1);
  point.point = Pt(5, 5);
  point.pen = SolidPen(1);
  Add(drawing, point);
  auto line = Prepared<VectorLineObject>(2);
  line.start = Pt(0, 0);
  line.end = Pt(100, -50);
  line.pen = SolidPen(0);
  Add(drawing, line);
  auto rect = Prepared<VectorRectObject>(3);
  rect.corner1 = Pt(10, -10);
  rect.corner2 = Pt(110, -60);
  rect.pen = SolidPen(2);
  rect.brush = SolidBrush();
  Add(drawing, rect);
  VectorPoint chain[7] = {Pt(0, 0), Pt(10, 0), Pt(30, 10), Pt(100, 0), Pt(120, 20), Pt(140, 0), Pt(160, 5)};
  auto polyline = Prepared<VectorPolylineObject>(4);
  polyline.points = chain;
  polyline.count = 4;
  polyline.pen = SolidPen(1);
  Add(drawing, polyline);
  auto bezier = Prepared<VectorPolylineObject>(5);
  bezier.points = chain;
  bezier.count = 7;
  bezier.pen = SolidPen(1);
  Add(drawing, bezier);
  auto polygon = Prepared<VectorPolygonObject>(6);
  polygon.points = chain;
  polygon.count = 5;
  polygon.pen = SolidPen(1);
  polygon.brush = SolidBrush();
  polygon.closed = 1;
  Add(drawing, polygon);
  auto ellipse = Prepared<VectorEllipseObject>(7);
  ellipse.centre = Pt(50, -50);
  ellipse.pen = SolidPen(1);
  ellipse.brush = SolidBrush();
  ellipse.radiusX = 40;
  ellipse.radiusY = 20;
  Add(drawing, ellipse);
  auto circle = Prepared<VectorEllipseObject>(8);
  circle.centre = Pt(60, -60);
  circle.pen = SolidPen(1);
  circle.brush = SolidBrush();
  circle.radiusX = circle.radiusY = 15;
  Add(drawing, circle);
  auto arc = Prepared<VectorArcObject>(9);
  arc.centre = Pt(50, -50);
  arc.pen = SolidPen(1);
  arc.radius = 25;
  arc.startAngle = 0;
  arc.sweep = 90;
  Add(drawing, arc);

  AddLayer(drawing, "1");
  for (int32_t type : {11, 12}) {
    auto closed = Prepared<VectorClosedArcObject>(type);
    closed.centre = Pt(40, -40);
    closed.pen = SolidPen(1);
    closed.brush = SolidBrush();
    closed.radiusX = 30;
    closed.radiusY = 20;
    closed.startAngle = 10;
    closed.sweep = 120;
    Add(drawing, closed);
  }
  uint8_t segments[7] = {VECTOR_SEGMENT_MOVE,   VECTOR_SEGMENT_LINE, VECTOR_SEGMENT_BEZIER,    VECTOR_SEGMENT_BEZIER,
                         VECTOR_SEGMENT_BEZIER, VECTOR_SEGMENT_MOVE, VECTOR_SEGMENT_LINE_CLOSE};
  auto path = Prepared<VectorPathObject>(13);
  path.points = chain;
  path.count = 7;
  path.segmentTypes = segments;
  path.pen = SolidPen(1);
  path.brush = SolidBrush();
  Add(drawing, path);
  char text[] = "Hostile";
  auto label = Prepared<VectorTextObject>(14);
  label.position = Pt(10, -20);
  label.text = text;
  label.flags = 0x20;
  label.height = 12;
  label.pen = SolidPen(1);
  label.brush = SolidBrush();
  Add(drawing, label);
  for (int32_t type : {18, 19}) {
    auto spline = Prepared<VectorSplineObject>(type);
    spline.points = chain;
    spline.count = 5;
    spline.pen = SolidPen(1);
    spline.brush = SolidBrush();
    Add(drawing, spline);
  }
  uint8_t pixels[4 * 4] = {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2};
  VectorClipRect clip[2] = {{20, -20, 60, -40}, {20, -40, 40, -60}};  // an L
  auto image = Prepared<VectorImageObject>(20);
  image.corner1 = Pt(20, -20);
  image.corner2 = Pt(60, -60);
  image.width = image.height = 4;
  image.bitsPerPixel = 8;
  image.rowBytes = 4;
  image.pixels = pixels;
  image.clip = clip;
  image.clipCount = 2;
  image.pen = SolidPen(0);
  Add(drawing, image);
}

}  // namespace

Outcome SaveEveryObjectDrawing(const std::string& path, const Arm& arm) {
  VectorHandle drawing;
  std::memset(&drawing, 0, sizeof drawing);
  Qx_VecInit(&drawing);
  FillEveryObject(&drawing);
  SaveRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = path.c_str();
  request.mode = PICT_MODE_VECTOR;
  request.vector = &drawing;
  Outcome outcome;
  arm();
  outcome.result = pict_test::Filter().save(&request);
  KernelDisarmFaults();
  Qx_VecFree(&drawing);
  return outcome;
}

}  // namespace hostile
