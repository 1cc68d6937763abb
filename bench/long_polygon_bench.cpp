// Drawings that ask the renderer for the most work a file of their size can:
// polygons of the format's largest size (16381 points), every edge crossing
// the picture, framed or painted, one or eight of them (eight are a 525 KB
// picture), rendered at 400 x 400 or at the frame's 1000 x 1000 through the
// whole rendered load of fltLoad. These were the slow drawings
// (seconds per polygon); they stay within the render's work limits
// (QX_MAX_RENDER_POINTS holds eight of them).
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>

#include "bench/tools/bench_host.h"
#include "platform/vector/qxveclib.h"

namespace {

constexpr int32_t kFrame = 1000;
constexpr int32_t kPoints = 16381;  // (65535 - 10) / 4
constexpr uint32_t kFramePoly = 0x70;
constexpr uint32_t kPaintPoly = 0x71;

void Put16(bench::Bytes* bytes, uint32_t value) {
  bytes->push_back(static_cast<uint8_t>(value >> 8));
  bytes->push_back(static_cast<uint8_t>(value));
}

bench::Bytes PolygonPicture(uint32_t opcode, int32_t polygons) {
  bench::Bytes picture = bench::PictureStart(kFrame, kFrame);
  uint32_t state = 1;
  for (int32_t p = 0; p < polygons; ++p) {
    Put16(&picture, opcode);
    Put16(&picture, 10 + 4 * kPoints);
    for (const uint32_t v : {0, 0, kFrame, kFrame}) Put16(&picture, v);
    for (int32_t i = 0; i < 2 * kPoints; ++i) {
      state = state * 1103515245u + 12345u;
      Put16(&picture, (state >> 16) % kFrame);
    }
  }
  Put16(&picture, 0x00FF);
  return picture;
}

struct Fixture {
  std::string name;
  FileInfo info{};
  bool ok = false;
};

const Fixture& FixtureFor(uint32_t opcode, int32_t polygons) {
  static std::map<std::pair<uint32_t, int32_t>, std::unique_ptr<Fixture>> fixtures;
  auto& slot = fixtures[{opcode, polygons}];
  if (slot) return *slot;
  slot = std::make_unique<Fixture>();
  const bench::Bytes picture = PolygonPicture(opcode, polygons);
  slot->name = "/bench-memory/polygons-" + std::to_string(opcode) + "-" + std::to_string(polygons) + ".pict";
  if (KernelRegisterMemoryFile(slot->name.c_str(), picture.data(), static_cast<int32_t>(picture.size())) != SUCCESS)
    return *slot;
  slot->ok = bench::InfoPicture(slot->name, &slot->info) == SUCCESS;
  return *slot;
}

int32_t TakeLine(FileInfo*, BitmapHandle*, const uint8_t* line, int32_t, int32_t, int32_t, void* userData) {
  *static_cast<uint32_t*>(userData) += line[0];
  return SUCCESS;
}

// Args: the opcode (framed or painted), the number of polygons, the render
// option (0 antialiased, 1 crisp), the side of the rendered square.
void BM_RenderLongPolygons(benchmark::State& state) {
  const Fixture& f = FixtureFor(static_cast<uint32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  if (!f.ok) {
    state.SkipWithError("the drawing could not be made");
    return;
  }
  for (auto _ : state) {
    FileInfo info = f.info;
    const auto side = static_cast<int32_t>(state.range(3));
    bench::LoadBitmap bitmap(side, side, 24);
    uint32_t touched = 0;
    LoadRequest request = bench::RasterLoadRequest(f.name.c_str(), bitmap.get(), &info, TakeLine, &touched, side, side);
    request.renderOption = static_cast<int32_t>(state.range(2));
    if (bench::Plugin().load(&request) != SUCCESS) {
      state.SkipWithError("the rendered load failed");
      return;
    }
    benchmark::DoNotOptimize(touched);
  }
  state.counters["points_per_second"] =
      benchmark::Counter(static_cast<double>(kPoints * state.range(1)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderLongPolygons)
    ->Args({kFramePoly, 1, 0, 400})
    ->Args({kPaintPoly, 1, 0, 400})
    ->Args({kFramePoly, 1, 1, 400})
    ->Args({kPaintPoly, 8, 0, 400})
    ->Args({kFramePoly, 8, 0, 400})
    ->Args({kPaintPoly, 8, 0, kFrame})
    ->Args({kFramePoly, 8, 0, kFrame})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
