// Small pictures that ask a renderer for much work, each rendered through
// the whole rendered load of fltLoad at its frame's size (4096 x 4096):
// 500 full-frame invertRects, a paintRect and 20,000 paintSameRects, 1,000
// bit maps of 2 x 2 pixels, 7 polygons of 16,381 points; one full-frame
// invertRect exported as SVG; fltInfo of 300 regions of 4,090 rows (9.8 MB),
// which reads the whole drawing. Their cost follows the pixels they touch
// and the objects they hold: the goals are under 5 s, 2 s, 2 s, 2 s, 1 s and
// 2 s. And a full-frame fillRect and 20,000 fillRects of 32 x 32 in one
// pixel pattern, of 512 x 512 pixels (the largest kept) and of 8 x 8: a
// pattern's size costs its one copy and tile, and a comparison of its pixels
// for every shape, not work for every pixel of a fill; the goal is under 2 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench/tools/bench_host.h"
#include "platform/vector/qxveclib.h"

namespace {

constexpr int32_t kFrame = 4096;

void Put16(bench::Bytes* bytes, uint32_t value) {
  bytes->push_back(static_cast<uint8_t>(value >> 8));
  bytes->push_back(static_cast<uint8_t>(value));
}

void PutRect(bench::Bytes* bytes, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  for (int32_t v : {top, left, bottom, right}) Put16(bytes, static_cast<uint32_t>(v));
}

enum Case { kInverts, kSameRects, kBitMaps, kPolygons, kRegions, kLargePatternFills, kSmallPatternFills };

// FillPixPat of `side` x `side` one-bit pixels (red and blue), every row of
// its own bytes, rows packed as literals.
void PutPixelPattern(bench::Bytes* p, int32_t side) {
  const int32_t rowBytes = side / 8;
  Put16(p, 0x14);
  Put16(p, 1);
  for (int i = 0; i < 4; ++i) Put16(p, 0xAA55);
  Put16(p, 0x8000u | static_cast<uint32_t>(rowBytes));
  PutRect(p, 0, 0, side, side);
  for (uint32_t v : {0u, 0u, 0u, 0u, 72u, 0u, 72u, 0u, 0u, 1u, 1u, 1u, 0u, 0u, 0u, 0u, 0u, 0u}) Put16(p, v);
  for (uint32_t v : {0u, 0u, 0u, 1u, 0u, 0xFFFFu, 0u, 0u, 1u, 0u, 0u, 0xFFFFu}) Put16(p, v);  // ctab: red, blue
  for (int32_t y = 0; y < side; ++y) {
    bench::Bytes row;
    for (int32_t k = 0; k < rowBytes; ++k) row.push_back(static_cast<uint8_t>(y * 7 + k * 13));
    if (rowBytes < 8) {
      p->insert(p->end(), row.begin(), row.end());
      continue;
    }
    bench::Bytes packed;
    for (int32_t at = 0; at < rowBytes; at += 128) {
      const int32_t n = std::min(128, rowBytes - at);
      packed.push_back(static_cast<uint8_t>(n - 1));
      packed.insert(packed.end(), row.begin() + at, row.begin() + at + n);
    }
    if (rowBytes > 250) {
      Put16(p, static_cast<uint32_t>(packed.size()));
    } else {
      p->push_back(static_cast<uint8_t>(packed.size()));
    }
    p->insert(p->end(), packed.begin(), packed.end());
  }
  if (p->size() % 2 != 0) p->push_back(0);
}

bench::Bytes CasePicture(int32_t which) {
  bench::Bytes p = bench::PictureStart(which == kRegions ? 2 * kFrame : kFrame, kFrame);
  uint32_t state = 1;
  auto next = [&](uint32_t range) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % range;
  };
  switch (which) {
    case kInverts:
      for (int i = 0; i < 500; ++i) {
        Put16(&p, 0x33);
        PutRect(&p, 0, 0, kFrame, kFrame);
      }
      break;
    case kSameRects:
      Put16(&p, 0x31);
      PutRect(&p, 0, 0, kFrame, kFrame);
      for (int i = 0; i < 20000; ++i) Put16(&p, 0x39);
      break;
    case kBitMaps:
      for (int i = 0; i < 1000; ++i) {
        const int32_t v = static_cast<int32_t>(next(kFrame - 2)), h = static_cast<int32_t>(next(kFrame - 2));
        Put16(&p, 0x90);
        Put16(&p, 2);
        PutRect(&p, 0, 0, 2, 2);
        PutRect(&p, 0, 0, 2, 2);
        PutRect(&p, v, h, v + 2, h + 2);
        Put16(&p, 0);
        for (uint32_t row : {0xC000u, 0x4000u}) Put16(&p, row);
      }
      break;
    case kPolygons:
      for (int k = 0; k < 7; ++k) {
        constexpr int32_t kPoints = 16381;
        Put16(&p, 0x71);
        Put16(&p, 10 + 4 * kPoints);
        PutRect(&p, 0, 0, kFrame, kFrame);
        for (int32_t i = 0; i < 2 * kPoints; ++i) Put16(&p, next(kFrame));
      }
      break;
    case kLargePatternFills:
    case kSmallPatternFills:
      PutPixelPattern(&p, which == kLargePatternFills ? 512 : 8);
      Put16(&p, 0x34);
      PutRect(&p, 0, 0, kFrame, kFrame);
      for (int i = 0; i < 20000; ++i) {
        const int32_t v = static_cast<int32_t>(next(kFrame - 32)), h = static_cast<int32_t>(next(kFrame - 32));
        Put16(&p, 0x34);
        PutRect(&p, v, h, v + 32, h + 32);
      }
      break;
    default:  // regions: every row adds a span, so that row v has v + 1 of them
      for (int k = 0; k < 300; ++k) {
        constexpr int32_t kRows = 4090;
        Put16(&p, 0x81);
        Put16(&p, 10 + 8 * kRows + 2);
        PutRect(&p, 0, 0, kRows, 2 * kRows);
        for (int32_t v = 0; v < kRows; ++v) {
          for (uint32_t value : {static_cast<uint32_t>(v), 2u * v, 2u * v + 1, 0x7FFFu}) Put16(&p, value);
        }
        Put16(&p, 0x7FFF);
      }
      break;
  }
  Put16(&p, 0x00FF);
  return p;
}

struct Fixture {
  std::string name;
  bench::Bytes picture;
  bool registered = false;
};

const Fixture& FixtureFor(int32_t which) {
  static std::map<int32_t, std::unique_ptr<Fixture>> fixtures;
  auto& slot = fixtures[which];
  if (slot) return *slot;
  slot = std::make_unique<Fixture>();
  slot->picture = CasePicture(which);
  slot->name = "/bench-memory/render-cost-" + std::to_string(which) + ".pict";
  slot->registered = KernelRegisterMemoryFile(slot->name.c_str(), slot->picture.data(),
                                              static_cast<int32_t>(slot->picture.size())) == SUCCESS;
  return *slot;
}

int32_t TakeLine(FileInfo*, BitmapHandle*, const uint8_t* line, int32_t, int32_t, int32_t, void* userData) {
  *static_cast<uint32_t*>(userData) += line[0];
  return SUCCESS;
}

void BM_RenderedLoad(benchmark::State& state) {
  const Fixture& f = FixtureFor(static_cast<int32_t>(state.range(0)));
  FileInfo described{};
  if (!f.registered || bench::InfoPicture(f.name, &described) != SUCCESS) {
    state.SkipWithError("the picture could not be made");
    return;
  }
  // The frame's own size, as `pict convert` renders it.
  described.width = kFrame;
  described.height = kFrame;
  for (auto _ : state) {
    FileInfo info = described;
    bench::LoadBitmap bitmap(info.width, info.height, 24);
    uint32_t touched = 0;
    LoadRequest request =
        bench::RasterLoadRequest(f.name.c_str(), bitmap.get(), &info, TakeLine, &touched, info.width, info.height);
    if (bench::Plugin().load(&request) != SUCCESS) {
      state.SkipWithError("the rendered load failed");
      return;
    }
    benchmark::DoNotOptimize(touched);
  }
  state.counters["width"] = described.width;
  state.counters["height"] = described.height;
}
BENCHMARK(BM_RenderedLoad)
    ->Arg(kInverts)
    ->Arg(kSameRects)
    ->Arg(kBitMaps)
    ->Arg(kPolygons)
    ->Arg(kLargePatternFills)
    ->Arg(kSmallPatternFills)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One full-frame invertRect read into a drawing and exported as SVG.
void BM_SvgOfFullFrameInvert(benchmark::State& state) {
  bench::Bytes picture = bench::PictureStart(kFrame, kFrame);
  Put16(&picture, 0x33);
  PutRect(&picture, 0, 0, kFrame, kFrame);
  Put16(&picture, 0x00FF);
  const std::string name = "/bench-memory/full-frame-invert.pict";
  if (KernelRegisterMemoryFile(name.c_str(), picture.data(), static_cast<int32_t>(picture.size())) != SUCCESS) {
    state.SkipWithError("the picture could not be made");
    return;
  }
  const std::string out = bench::ScratchDir() + "/full-frame-invert.svg";
  for (auto _ : state) {
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    Qx_VecInit(&drawing);
    LoadRequest request;
    std::memset(&request, 0, sizeof request);
    request.fileName = name.c_str();
    request.vector = &drawing;
    request.mode = PICT_MODE_VECTOR;
    const bool ok = bench::Plugin().load(&request) == SUCCESS &&
                    Qx_VecExportFile(&drawing, out.c_str(), QX_EXPORT_SVG, 0, 0) == QX_SUCCESS;
    Qx_VecFree(&drawing);
    if (!ok) {
      state.SkipWithError("the SVG could not be written");
      return;
    }
  }
}
BENCHMARK(BM_SvgOfFullFrameInvert)->Unit(benchmark::kMillisecond);

// fltInfo of 300 regions of 4,090 rows: the drawing is read whole.
void BM_InfoOfManyRegions(benchmark::State& state) {
  const Fixture& f = FixtureFor(kRegions);
  if (!f.registered) {
    state.SkipWithError("the picture could not be made");
    return;
  }
  for (auto _ : state) {
    FileInfo info{};
    if (bench::InfoPicture(f.name, &info) != SUCCESS) {
      state.SkipWithError("fltInfo failed");
      return;
    }
    benchmark::DoNotOptimize(info.width);
  }
  state.counters["bytes"] = static_cast<double>(f.picture.size());
}
BENCHMARK(BM_InfoOfManyRegions)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
