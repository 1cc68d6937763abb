// Whole loads and saves through the real plug-in on a 4000 x 3000 picture at
// 8, 16 and 24 bits, photographic and flat, beside a memcpy of the same image
// bytes. fltInfo and fltLoad read the picture from an in-memory kernel file
// (the filter's work alone) and from a file on disk (in TMPDIR or /tmp, in
// the page cache after the first run: the filter's work and its system
// calls, as pict meets them), and the load hands every line to a callback
// that only looks at it; fltSave writes to a file in a scratch folder from
// rows that the host callback copies out of a prepared image. MB/s count the
// image's bytes at its depth (width x height x depth / 8).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/tools/bench_host.h"

namespace {

using bench::Bytes;
using bench::ImageKind;

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// One picture of the benchmarks: the host's image at its depth and the
// picture file that the filter wrote from it.
struct Fixture {
  bench::DepthImage image;
  std::string memoryName;  // the picture as an in-memory kernel file
  std::string diskName;    // the same picture as a file on disk
  size_t fileBytes = 0;
  FileInfo info{};
  bool ok = false;
};

// A file of the benchmark's on disk, removed when the program ends.
bool WriteDiskFile(const std::string& path, const Bytes& bytes) {
  static std::vector<std::string> written;
  static const bool removedAtExit = std::atexit([] {
                                      for (const std::string& file : written) unlink(file.c_str());
                                    }) == 0;
  (void)removedAtExit;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  written.push_back(path);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

ImageKind KindFor(int32_t depth, bool flat) {
  if (depth == 8) return flat ? ImageKind::kFlat8 : ImageKind::kPhoto8;
  return flat ? ImageKind::kFlat24 : ImageKind::kPhoto24;
}

const Fixture& FixtureFor(int32_t depth, bool flat) {
  static std::map<std::pair<int32_t, bool>, std::unique_ptr<Fixture>> fixtures;
  auto& slot = fixtures[{depth, flat}];
  if (slot) return *slot;
  slot = std::make_unique<Fixture>();
  Fixture& f = *slot;
  if (!bench::ToDepth(bench::MakeImage(KindFor(depth, flat), kWidth, kHeight, 1), depth, &f.image)) return f;
  const std::string path =
      bench::ScratchDir() + "/fixture-" + std::to_string(depth) + (flat ? "-flat" : "-photo") + ".pict";
  if (bench::SavePicture(f.image, path) != SUCCESS) return f;
  const Bytes picture = bench::ReadFileBytes(path);
  unlink(path.c_str());
  const char* folder = std::getenv("TMPDIR");
  f.diskName = std::string(folder && *folder ? folder : "/tmp") + "/pict-filter-bench-" + std::to_string(getpid()) +
               "-" + std::to_string(depth) + (flat ? "-flat" : "-photo") + ".pict";
  if (!WriteDiskFile(f.diskName, picture)) return f;
  f.fileBytes = picture.size();
  f.memoryName = "/bench-memory/" + std::to_string(depth) + (flat ? "-flat" : "-photo") + ".pict";
  if (KernelRegisterMemoryFile(f.memoryName.c_str(), picture.data(), static_cast<int32_t>(picture.size())) != SUCCESS)
    return f;
  f.ok = bench::InfoPicture(f.memoryName, &f.info) == SUCCESS && f.info.width == kWidth && f.info.height == kHeight;
  return f;
}

int64_t ImageBytes(int32_t depth) { return int64_t{kWidth} * kHeight * depth / 8; }
void Label(benchmark::State& state) {
  std::string label = std::to_string(state.range(0)) + " bits " + (state.range(1) ? "flat" : "photographic");
  if (state.range(2)) label += ", from disk";
  state.SetLabel(label);
}

const std::string& SourceOf(const Fixture& f, const benchmark::State& state) {
  return state.range(2) ? f.diskName : f.memoryName;
}

struct LineCount {
  int32_t lines = 0;
  uint32_t touched = 0;
};

int32_t TakeLine(FileInfo*, BitmapHandle*, const uint8_t* line, int32_t, int32_t, int32_t, void* userData) {
  auto* count = static_cast<LineCount*>(userData);
  ++count->lines;
  count->touched += line[0];
  return SUCCESS;
}

void BM_FltLoad(benchmark::State& state) {
  const int32_t depth = static_cast<int32_t>(state.range(0));
  const Fixture& f = FixtureFor(depth, state.range(1) != 0);
  if (!f.ok) {
    state.SkipWithError("the picture could not be made");
    return;
  }
  FileInfo info = f.info;
  for (auto _ : state) {
    bench::LoadBitmap bitmap(kWidth, kHeight, depth);
    LineCount count;
    LoadRequest request = bench::RasterLoadRequest(SourceOf(f, state).c_str(), bitmap.get(), &info, TakeLine, &count);
    if (bench::Plugin().load(&request) != SUCCESS || count.lines != kHeight) {
      state.SkipWithError("the load failed");
      return;
    }
    benchmark::DoNotOptimize(count.touched);
  }
  state.SetBytesProcessed(state.iterations() * ImageBytes(depth));
  state.counters["file_MB"] = static_cast<double>(f.fileBytes) / 1e6;
  Label(state);
}

// fltInfo on a picture that the host opened: the picture's kind decided,
// its header and first record read.
void BM_FltInfo(benchmark::State& state) {
  const Fixture& f = FixtureFor(static_cast<int32_t>(state.range(0)), state.range(1) != 0);
  if (!f.ok) {
    state.SkipWithError("the picture could not be made");
    return;
  }
  for (auto _ : state) {
    FileInfo info;
    if (bench::InfoPicture(SourceOf(f, state), &info) != SUCCESS || info.width != kWidth) {
      state.SkipWithError("the information call failed");
      return;
    }
    benchmark::DoNotOptimize(info.height);
  }
  state.counters["file_MB"] = static_cast<double>(f.fileBytes) / 1e6;
  Label(state);
}

void BM_FltSave(benchmark::State& state) {
  const int32_t depth = static_cast<int32_t>(state.range(0));
  const Fixture& f = FixtureFor(depth, state.range(1) != 0);
  if (!f.ok) {
    state.SkipWithError("the picture could not be made");
    return;
  }
  const std::string path = bench::ScratchDir() + "/save.pict";
  for (auto _ : state) {
    if (bench::SavePicture(f.image, path) != SUCCESS) {
      state.SkipWithError("the save failed");
      return;
    }
  }
  unlink(path.c_str());
  state.SetBytesProcessed(state.iterations() * ImageBytes(depth));
  state.counters["file_MB"] = static_cast<double>(f.fileBytes) / 1e6;
  Label(state);
}

// The baseline: the image's bytes copied from one buffer to another.
void BM_MemcpyImage(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(ImageBytes(static_cast<int32_t>(state.range(0))));
  Bytes from(bytes, 0x5A), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.SetLabel(std::to_string(state.range(0)) + " bits");
}

// Args: depth, flat, and (read by the loads) from disk.
void DepthsAndKinds(benchmark::internal::Benchmark* b) {
  for (int depth : {8, 16, 24})
    for (int flat : {0, 1}) b->Args({depth, flat, 0});
}
void DepthsKindsAndSources(benchmark::internal::Benchmark* b) {
  for (int depth : {8, 16, 24})
    for (int flat : {0, 1})
      for (int disk : {0, 1}) b->Args({depth, flat, disk});
}

BENCHMARK(BM_FltInfo)->Apply(DepthsKindsAndSources)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_FltLoad)->Apply(DepthsKindsAndSources)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FltSave)->Apply(DepthsAndKinds)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MemcpyImage)->Arg(8)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
