// Raster saving: whole 4000 x 3000 saves through WriteRasterPicture with an
// in-memory source behind the host callbacks, and the two PackBits encoders
// on photographic and flat rows, beside a memcpy of the same bytes. Figures
// are MB/s of source bytes (what the host hands over).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "abi/pict_filter.h"
#include "pict_write/packbits_encode.h"
#include "pict_write/raster_write.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

enum class Content { kPhoto, kFlat };

// Photographic bytes: smooth gradients with sensor-like noise, so that equal
// neighbours are rare. Flat bytes: long runs of a few values.
std::vector<uint8_t> MakeBytes(size_t n, Content content, uint32_t seed) {
  std::vector<uint8_t> bytes(n);
  std::mt19937 random(seed);
  for (size_t i = 0; i < n; ++i) {
    if (content == Content::kPhoto)
      bytes[i] = static_cast<uint8_t>((i / 7) % 200 + random() % 9);
    else
      bytes[i] = static_cast<uint8_t>((i / 1500) % 4 * 60);
  }
  return bytes;
}

struct InMemoryHost {
  int32_t width = kWidth;
  int32_t height = kHeight;
  int32_t bitsPerPixel = 24;
  size_t rowBytes = 0;
  std::vector<uint8_t> pixels;  // rows as getSaveRow stores them
  std::vector<uint8_t> rowBuffer;
  std::vector<uint8_t> palette;
  BitmapHandle source{};
  BitmapHandle prepared{};
};

int32_t Prepare(BitmapHandle*, BitmapHandle** prepared, int32_t, int32_t*, uintptr_t* rowWord, int32_t,
                uintptr_t saveParam1, uintptr_t, uintptr_t* paletteWord) {
  auto& host = *reinterpret_cast<InMemoryHost*>(saveParam1);
  *prepared = &host.prepared;
  *rowWord = reinterpret_cast<uintptr_t>(host.rowBuffer.data());
  *paletteWord = reinterpret_cast<uintptr_t>(host.palette.data());
  return SUCCESS;
}
int32_t Release(BitmapHandle*, BitmapHandle** prepared, int32_t*, uintptr_t*, uintptr_t*) {
  *prepared = nullptr;
  return SUCCESS;
}
int32_t GetRow(BitmapHandle*, BitmapHandle*, uint8_t* destination, int32_t row, int32_t, int32_t, uintptr_t saveParam1,
               uintptr_t, uintptr_t) {
  const auto& host = *reinterpret_cast<const InMemoryHost*>(saveParam1);
  std::memcpy(destination, host.pixels.data() + static_cast<size_t>(row) * host.rowBytes, host.rowBytes);
  return SUCCESS;
}

InMemoryHost MakeHost(int32_t bitsPerPixel, Content content) {
  InMemoryHost host;
  host.bitsPerPixel = bitsPerPixel;
  host.rowBytes = bitsPerPixel == 24 ? 3u * kWidth : static_cast<size_t>(kWidth) * bitsPerPixel / 8;
  host.pixels = MakeBytes(host.rowBytes * kHeight, content, 1);
  host.rowBuffer.assign(3u * kWidth, 0);
  host.palette.assign(8 + 4 * 256, 0x40);
  host.source.width = host.prepared.width = kWidth;
  host.source.height = host.prepared.height = kHeight;
  host.source.rowOrder = host.prepared.rowOrder = 1;
  host.prepared.colorCount = 256;
  return host;
}

SaveRequest MakeRequest(InMemoryHost& host, const char* path) {
  SaveRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = path;
  request.bitmap = &host.source;
  request.bitsPerPixel = host.bitsPerPixel;
  request.saveParam1 = reinterpret_cast<uintptr_t>(&host);
  request.prepareBitmap = Prepare;
  request.releaseBitmap = Release;
  request.getSaveRow = GetRow;
  request.mode = PICT_MODE_RASTER;
  return request;
}

// One whole save per iteration; "/dev/null" measures the writer alone, a
// file on tmpfs adds the system's write path, a file under /tmp the disk's
// (those two in wall-clock time).
void BM_Save(benchmark::State& state, int32_t bitsPerPixel, Content content, const char* path) {
  InMemoryHost host = MakeHost(bitsPerPixel, content);
  const int32_t allocationsBefore = KernelAllocationCount();
  int64_t saves = 0;
  for (auto _ : state) {
    SaveRequest request = MakeRequest(host, path);
    const pict::Status status = pict::WriteRasterPicture(&request);
    if (!status.ok()) {
      state.SkipWithError("save failed");
      break;
    }
    ++saves;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(host.pixels.size()));
  state.counters["allocs_per_save"] =
      saves ? static_cast<double>(KernelAllocationCount() - allocationsBefore) / static_cast<double>(saves) : 0;
}

BENCHMARK_CAPTURE(BM_Save, photo24_sink, 24, Content::kPhoto, "/dev/null")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, flat24_sink, 24, Content::kFlat, "/dev/null")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, photo24_tmpfs, 24, Content::kPhoto, "/dev/shm/raster_write_bench.pict")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Save, photo24_disk, 24, Content::kPhoto, "/tmp/raster_write_bench.pict")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Save, photo8_sink, 8, Content::kPhoto, "/dev/null")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, photo16_sink, 16, Content::kPhoto, "/dev/null")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, flat16_sink, 16, Content::kFlat, "/dev/null")->Unit(benchmark::kMillisecond);

constexpr size_t kRowBytes = 3 * kWidth;

void BM_PackBitsRow(benchmark::State& state, Content content) {
  const std::vector<uint8_t> row = MakeBytes(kRowBytes, content, 2);
  std::vector<uint8_t> out(pict::PackBitsRowBound(row.size()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(pict::PackBitsRow(row, out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(row.size()));
}
BENCHMARK_CAPTURE(BM_PackBitsRow, photo, Content::kPhoto);
BENCHMARK_CAPTURE(BM_PackBitsRow, flat, Content::kFlat);

void BM_PackBitsPixelRow(benchmark::State& state, Content content) {
  const std::vector<uint8_t> row = MakeBytes(2 * kWidth, content, 3);
  std::vector<uint8_t> literal(row.size());
  std::vector<uint8_t> out(pict::PackBitsPixelRowBound(kWidth));
  for (auto _ : state) {
    benchmark::DoNotOptimize(pict::PackBitsPixelRow(row, literal, out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(row.size()));
}
BENCHMARK_CAPTURE(BM_PackBitsPixelRow, photo, Content::kPhoto);
BENCHMARK_CAPTURE(BM_PackBitsPixelRow, flat, Content::kFlat);

// The floor: copying the 24-bit image's bytes once.
void BM_MemcpyImage(benchmark::State& state) {
  const std::vector<uint8_t> source = MakeBytes(kRowBytes * kHeight, Content::kPhoto, 4);
  std::vector<uint8_t> destination(source.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_MemcpyImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
