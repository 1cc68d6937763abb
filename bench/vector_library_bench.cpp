// Vector library costs on drawings of many objects: adding polygons and
// texts, the extent asked after every object (as the vector writer asks),
// and rendering a whole drawing to pixels.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/vector/qxveclib.h"

namespace {

struct BenchDrawing {
  VectorHandle handle;
  BenchDrawing() {
    std::memset(&handle, 0, sizeof handle);
    (void)Qx_VecInit(&handle);
    VectorLayerDesc desc{};
    desc.size = sizeof desc;
    desc.name[0] = '0';
    desc.visible = 1;
    VectorLayerRef layer = nullptr;
    (void)Qx_VecAddLayer(&handle, &desc, &layer, 0);
    (void)Qx_VecSetActiveLayer(&handle, layer);
  }
  ~BenchDrawing() { (void)Qx_VecFree(&handle); }
};

void AddPolygons(VectorHandle* drawing, int count) {
  VectorPoint points[8] = {};
  VectorPolygonObject polygon{};
  (void)Qx_VecInitObject(&polygon);
  polygon.header.size = sizeof polygon;
  polygon.header.type = VECTOR_POLYGON;
  polygon.points = points;
  polygon.count = 8;
  polygon.pen.style = VECTOR_PEN_SOLID;
  polygon.pen.width = 1;
  polygon.brush.colour = RGB(200, 30, 30);
  polygon.closed = 1;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 8; ++k) {
      points[k].x = (i % 100) * 10 + (k % 3) * 4;
      points[k].y = -(i / 100) * 10 - (k / 3) * 4;
    }
    (void)Qx_VecAddObject(drawing, nullptr, VECTOR_POLYGON, &polygon, 0);
  }
}

void AddTexts(VectorHandle* drawing, int count) {
  VectorTextObject text{};
  (void)Qx_VecInitObject(&text);
  text.header.size = sizeof text;
  text.header.type = VECTOR_TEXT;
  char words[] = "Label 1234";
  text.text = words;
  text.height = 9;
  text.font.size = sizeof text.font;
  std::strcpy(text.font.font.lfFaceName, "Arial");
  for (int i = 0; i < count; ++i) {
    text.position.x = (i % 50) * 20;
    text.position.y = -(i / 50) * 12;
    (void)Qx_VecAddObject(drawing, nullptr, VECTOR_TEXT, &text, 0);
  }
}

void BM_AddPolygons(benchmark::State& state) {
  for (auto _ : state) {
    BenchDrawing d;
    AddPolygons(&d.handle, static_cast<int>(state.range(0)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddPolygons)->Arg(10000);

void BM_AddTexts(benchmark::State& state) {
  for (auto _ : state) {
    BenchDrawing d;
    AddTexts(&d.handle, static_cast<int>(state.range(0)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddTexts)->Arg(2000);

// The writer's walk: extent set and read again after every object.
void BM_ExtentAfterEveryObject(benchmark::State& state) {
  BenchDrawing d;
  AddPolygons(&d.handle, static_cast<int>(state.range(0)));
  VectorPoint low, high;
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      (void)Qx_VecSetParallelogram(&d.handle, nullptr, nullptr);
      (void)Qx_VecGetParallelogram(&d.handle, &low, &high);
    }
    benchmark::DoNotOptimize(low);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExtentAfterEveryObject)->Arg(10000);

void BM_RenderPng(benchmark::State& state) {
  BenchDrawing d;
  AddPolygons(&d.handle, 10000);
  AddTexts(&d.handle, 2000);
  const std::string path = "/tmp/qxvec_bench_" + std::to_string(getpid()) + ".png";
  for (auto _ : state) {
    (void)Qx_VecExportFile(&d.handle, path.c_str(), QX_EXPORT_PNG, 1000, 1000);
  }
  unlink(path.c_str());
}
BENCHMARK(BM_RenderPng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
