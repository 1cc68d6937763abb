// Vector writing of a large drawing of the vector library into a picture
// file, in MB/s of picture written and objects a second; memcpy of the same
// number of bytes as the baseline.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pict_vector_write/vector_write.h"
#include "platform/vector/qxveclib.h"

namespace {

VectorPen SolidPen(COLORREF colour) {
  VectorPen pen{};
  pen.size = sizeof pen;
  pen.width = 1;
  pen.colour = colour;
  return pen;
}

VectorBrush SolidBrush(COLORREF colour) {
  VectorBrush brush{};
  brush.size = sizeof brush;
  brush.colour = colour;
  return brush;
}

template <typename Record>
void Add(VectorHandle* drawing, int32_t type, Record& record) {
  Qx_VecInitObject(&record);
  record.header.size = sizeof record;
  record.header.type = type;
  Qx_VecAddObject(drawing, nullptr, type, &record, 0);
}

// `groups` groups of five objects: a painted rectangle, an ellipse, a line,
// an eight-point polygon and a text, each in a colour of its own.
void FillDrawing(VectorHandle* drawing, int groups) {
  VectorLayerDesc layerDesc{};
  layerDesc.size = sizeof layerDesc;
  std::strcpy(layerDesc.name, "0");
  layerDesc.visible = 1;
  VectorLayerRef layer = nullptr;
  Qx_VecAddLayer(drawing, &layerDesc, &layer, 0);
  Qx_VecSetActiveLayer(drawing, layer);
  VectorPoint polygon[8];
  char label[] = "label ";
  for (int g = 0; g < groups; ++g) {
    const double x = (g % 100) * 10, y = -(g / 100 % 100) * 10.0;
    const COLORREF colour = RGB(g * 7, g * 13, g * 17);
    VectorRectObject rect{};
    rect.corner1 = {x, y, 0, {}};
    rect.corner2 = {x + 8, y - 8, 0, {}};
    rect.pen = SolidPen(0);
    rect.brush = SolidBrush(colour);
    Add(drawing, VECTOR_RECTANGLE, rect);
    VectorEllipseObject ellipse{};
    ellipse.centre = {x + 4.5, y - 3, 0, {}};
    ellipse.pen = SolidPen(colour);
    ellipse.brush = SolidBrush(0xFFFFFF);
    ellipse.brush.style = VECTOR_BRUSH_HOLLOW;
    ellipse.radiusX = 4.5;
    ellipse.radiusY = 3;
    Add(drawing, VECTOR_ELLIPSE, ellipse);
    VectorLineObject line{};
    line.start = {x, y, 0, {}};
    line.end = {x + 9, y - 9, 0, {}};
    line.pen = SolidPen(colour);
    Add(drawing, VECTOR_LINE, line);
    for (int k = 0; k < 8; ++k) polygon[k] = {x + (k * 3) % 9, y - k, 0, {}};
    VectorPolygonObject poly{};
    poly.points = polygon;
    poly.count = 8;
    poly.pen = SolidPen(0);
    poly.brush = SolidBrush(colour);
    poly.closed = 1;
    Add(drawing, VECTOR_POLYGON, poly);
    VectorTextObject text{};
    text.position = {x, y - 5, 0, {}};
    text.text = label;
    text.flags = 4;
    text.height = 12;
    text.pen = SolidPen(colour);
    Add(drawing, VECTOR_TEXT, text);
  }
}

std::string OutputPath() { return "/tmp/vector_write_bench_" + std::to_string(getpid()) + ".pict"; }

int64_t FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

void BM_WriteVectorPicture(benchmark::State& state) {
  VectorHandle drawing{};
  Qx_VecInit(&drawing);
  const int groups = static_cast<int>(state.range(0));
  FillDrawing(&drawing, groups);
  const std::string path = OutputPath();
  for (auto _ : state) {
    if (pict::WriteVectorPicture(&drawing, path.c_str()).code != SUCCESS) state.SkipWithError("save failed");
  }
  const int64_t bytes = FileSize(path);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * groups * 5);
  state.counters["picture_bytes"] = static_cast<double>(bytes);
  unlink(path.c_str());
  Qx_VecFree(&drawing);
}
BENCHMARK(BM_WriteVectorPicture)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same number of bytes as the picture of 2000 groups, copied in memory.
void BM_MemcpyBaseline(benchmark::State& state) {
  VectorHandle drawing{};
  Qx_VecInit(&drawing);
  FillDrawing(&drawing, 2000);
  const std::string path = OutputPath();
  (void)pict::WriteVectorPicture(&drawing, path.c_str());
  const int64_t bytes = FileSize(path);
  unlink(path.c_str());
  Qx_VecFree(&drawing);
  std::vector<uint8_t> source(static_cast<size_t>(bytes), 1), target(static_cast<size_t>(bytes));
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
