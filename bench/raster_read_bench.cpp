// Raster load speed: a whole fltLoad-equivalent load of a 4000 x 3000 24-bit
// PackBits picture held in memory, the row decoder alone on photographic and
// flat rows, and a memcpy of the same bytes as the baseline.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/tools/bench_host.h"
#include "bit_map_rows/row_convert.h"
#include "filter/host_requests.h"
#include "format/big_endian.h"
#include "format/packbits.h"
#include "pict_read/raster_read.h"
#include "platform/kernel/kernel_host.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A plain PackBits encoder: runs of 3 or more, literals otherwise.
void Pack(const uint8_t* row, size_t n, Bytes& out) {
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    size_t literal = 0;
    while (i + literal < n && literal < 128) {
      if (i + literal + 2 < n && row[i + literal] == row[i + literal + 1] && row[i + literal] == row[i + literal + 2])
        break;
      ++literal;
    }
    out.push_back(static_cast<uint8_t>(literal - 1));
    out.insert(out.end(), row + i, row + i + literal);
    i += literal;
  }
}

// Photographic-like planes: a smooth gradient with noise, so that literals
// dominate with a few short runs.
Bytes PhotoRow(int width, int row, std::mt19937& random) {
  Bytes planes(3 * static_cast<size_t>(width));
  for (int c = 0; c < 3; ++c)
    for (int x = 0; x < width; ++x)
      planes[c * width + x] = static_cast<uint8_t>((x / 16 + row / 12 + c * 40) + (random() % 5));
  return planes;
}

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v);
}

Bytes Picture24(int width, int height) {
  Bytes b = bench::PictureStart(width, height);
  Put16(b, 0x9A);
  Put32(b, 0xFF);
  Put16(b, 0x8000 | (4 * width));
  for (int v : {0, 0, height, width}) Put16(b, v);
  Put16(b, 0);  // pmVersion
  Put16(b, 4);  // packType
  Put32(b, 0);  // packSize
  Put32(b, 72 << 16);
  Put32(b, 72 << 16);
  for (int v : {16, 32, 3, 8}) Put16(b, v);
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  for (int r = 0; r < 2; ++r)
    for (int v : {0, 0, height, width}) Put16(b, v);
  Put16(b, 0);  // mode
  std::mt19937 random(7);
  Bytes packed;
  for (int y = 0; y < height; ++y) {
    packed.clear();
    Pack(PhotoRow(width, y, random).data(), 3 * static_cast<size_t>(width), packed);
    Put16(b, static_cast<uint32_t>(packed.size()));
    b.insert(b.end(), packed.begin(), packed.end());
  }
  if (b.size() % 2) b.push_back(0);
  Put16(b, 0xFF);
  return b;
}

int32_t CountLine(FileInfo*, BitmapHandle*, const uint8_t* line, int32_t, int32_t, int32_t, void* userData) {
  benchmark::DoNotOptimize(line[0]);
  ++*static_cast<int64_t*>(userData);
  return SUCCESS;
}

void BM_LoadRaster24(benchmark::State& state) {
  const int width = 4000, height = 3000;
  static const Bytes picture = Picture24(width, height);
  KernelRegisterMemoryFile("bench24.pict", picture.data(), static_cast<int32_t>(picture.size()));
  FileInfo info{};
  info.format = PICT_FORMAT_ID;
  info.width = width;
  info.height = height;
  info.bitsPerPixel = 24;
  BitmapHandle* bitmap = KernelCreateBitmap(width, 1, 24);
  int64_t lines = 0;
  LoadRequest request{};
  request.fileName = "bench24.pict";
  request.bitmap = bitmap;
  request.lineCallback = CountLine;
  request.userData = &lines;
  request.readBufferSize = 1 << 20;
  request.fileInfo = &info;
  const int32_t blocksBefore = KernelAllocationCount();
  int64_t loads = 0;
  for (auto _ : state) {
    if (!pict::LoadRasterForHost(&request).status.ok()) state.SkipWithError("load failed");
    ++loads;
  }
  state.counters["allocations_per_load"] = static_cast<double>(KernelAllocationCount() - blocksBefore) / loads;
  state.SetBytesProcessed(lines * 3 * width);
  state.counters["file_MB"] = picture.size() / 1e6;
  KernelDestroyBitmap(bitmap);
}
BENCHMARK(BM_LoadRaster24)->Unit(benchmark::kMillisecond);

void BM_UnpackRow(benchmark::State& state, bool flat) {
  const int width = 4000;
  std::mt19937 random(3);
  Bytes row = PhotoRow(width, 5, random);
  if (flat) std::fill(row.begin(), row.end(), 0x80);
  Bytes packed;
  Pack(row.data(), row.size(), packed);
  Bytes out(row.size());
  for (auto _ : state) {
    pict::UnpackBitsRow(packed, out, false);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK_CAPTURE(BM_UnpackRow, photographic, false);
BENCHMARK_CAPTURE(BM_UnpackRow, flat, true);

void BM_Interleave24(benchmark::State& state) {
  const int width = 4000;
  Bytes planes(3 * width, 9), line(3 * width);
  for (auto _ : state) {
    pict::InterleavePlanes24(planes.data(), width, width, line.data());
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_Interleave24);

void BM_MemcpyBaseline(benchmark::State& state) {
  Bytes from(3 * 4000, 1), to(3 * 4000);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_MemcpyBaseline);

}  // namespace

BENCHMARK_MAIN();
