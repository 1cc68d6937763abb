// Drawings: a picture of a few thousand shapes (lines, rectangles, ovals,
// round rectangles, arcs, polygons, text) read into the vector library, and
// the whole rendered load of fltLoad (the raster attempt finds no bit map,
// the drawing is read, rendered into a 24-bit bitmap and delivered line by
// line), beside a memcpy of the rendered image's bytes. MB/s count the
// rendered image (width x height x 3); shapes/s are the drawing's shapes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>

#include "bench/tools/bench_host.h"
#include "platform/vector/qxveclib.h"

namespace {

constexpr int32_t kFrameWidth = 1600;
constexpr int32_t kFrameHeight = 1200;

struct DrawingFixture {
  std::string memoryName;
  size_t fileBytes = 0;
  FileInfo info{};
  bool ok = false;
};

const DrawingFixture& DrawingFor(int32_t shapes) {
  static std::map<int32_t, std::unique_ptr<DrawingFixture>> fixtures;
  auto& slot = fixtures[shapes];
  if (slot) return *slot;
  slot = std::make_unique<DrawingFixture>();
  DrawingFixture& f = *slot;
  const bench::Bytes picture = bench::DrawingPicture(kFrameWidth, kFrameHeight, shapes, 5);
  f.fileBytes = picture.size();
  f.memoryName = "/bench-memory/drawing-" + std::to_string(shapes) + ".pict";
  if (KernelRegisterMemoryFile(f.memoryName.c_str(), picture.data(), static_cast<int32_t>(picture.size())) != SUCCESS)
    return f;
  f.ok = bench::InfoPicture(f.memoryName, &f.info) == SUCCESS;
  return f;
}

int32_t TakeLine(FileInfo*, BitmapHandle*, const uint8_t* line, int32_t, int32_t, int32_t, void* userData) {
  *static_cast<uint32_t*>(userData) += line[0];
  return SUCCESS;
}

LoadRequest MakeRequest(const DrawingFixture& f, FileInfo* info, BitmapHandle* bitmap, int32_t width, int32_t height,
                        void* userData) {
  return bench::RasterLoadRequest(f.memoryName.c_str(), bitmap, info, TakeLine, userData, width, height);
}

// Reading only: the drawing's opcodes into a drawing of the host's.
void BM_ReadDrawing(benchmark::State& state) {
  const int32_t shapes = static_cast<int32_t>(state.range(0));
  const DrawingFixture& f = DrawingFor(shapes);
  if (!f.ok) {
    state.SkipWithError("the drawing could not be made");
    return;
  }
  FileInfo info = f.info;
  for (auto _ : state) {
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    Qx_VecInit(&drawing);
    LoadRequest request = MakeRequest(f, &info, nullptr, kFrameWidth, kFrameHeight, nullptr);
    request.mode = PICT_MODE_VECTOR;
    request.vector = &drawing;
    const int32_t result = bench::Plugin().load(&request);
    Qx_VecFree(&drawing);
    if (result != SUCCESS) {
      state.SkipWithError("the vector load failed");
      return;
    }
  }
  state.counters["shapes_per_second"] =
      benchmark::Counter(static_cast<double>(shapes), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_KB"] = static_cast<double>(f.fileBytes) / 1e3;
}
BENCHMARK(BM_ReadDrawing)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The whole rendered load at the frame's size.
void BM_RenderDrawing(benchmark::State& state) {
  const int32_t shapes = static_cast<int32_t>(state.range(0));
  const DrawingFixture& f = DrawingFor(shapes);
  if (!f.ok) {
    state.SkipWithError("the drawing could not be made");
    return;
  }
  FileInfo info = f.info;
  for (auto _ : state) {
    bench::LoadBitmap bitmap(kFrameWidth, kFrameHeight, 24);
    uint32_t touched = 0;
    LoadRequest request = MakeRequest(f, &info, bitmap.get(), kFrameWidth, kFrameHeight, &touched);
    request.mode = PICT_MODE_RASTER;
    if (bench::Plugin().load(&request) != SUCCESS) {
      state.SkipWithError("the rendered load failed");
      return;
    }
    benchmark::DoNotOptimize(touched);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kFrameWidth} * kFrameHeight * 3);
  state.counters["shapes_per_second"] =
      benchmark::Counter(static_cast<double>(shapes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderDrawing)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_MemcpyRendered(benchmark::State& state) {
  const size_t bytes = size_t{kFrameWidth} * kFrameHeight * 3;
  bench::Bytes from(bytes, 0x5A), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyRendered)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
