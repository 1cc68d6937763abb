// PackBits on its own: the byte encoder on 24-bit rows split into planes (as
// the writer packs them), the 16-bit pixel encoder, and the decoder on both
// kinds of item, over 64 different rows of a 4000-pixel-wide photograph and
// flat drawing, beside a memcpy of the same bytes. MB/s count unpacked bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/tools/bench_host.h"
#include "format/packbits.h"
#include "pict_write/packbits_encode.h"

namespace {

using bench::Bytes;
using bench::ImageKind;

constexpr int32_t kWidth = 4000;
constexpr int32_t kRows = 64;

// Unpacked rows as the encoders take them: planes red, green, blue of each
// 24-bit row, or 16-bit pixels low byte first.
struct RowSet {
  size_t rowBytes = 0;
  std::vector<Bytes> rows;
};

const RowSet& PlaneRows(ImageKind kind) {
  static RowSet sets[2];
  RowSet& set = sets[kind == ImageKind::kFlat24];
  if (set.rows.empty()) {
    const bench::RgbImage image = bench::MakeImage(kind, kWidth, kRows, 11);
    set.rowBytes = 3 * kWidth;
    for (int32_t y = 0; y < kRows; ++y) {
      Bytes row(set.rowBytes);
      const uint8_t* rgb = &image.rgb[static_cast<size_t>(y) * kWidth * 3];
      for (int32_t x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) row[c * kWidth + x] = rgb[3 * x + c];
      set.rows.push_back(std::move(row));
    }
  }
  return set;
}

const RowSet& PixelRows(ImageKind kind) {
  static RowSet sets[2];
  RowSet& set = sets[kind == ImageKind::kFlat24];
  if (set.rows.empty()) {
    bench::DepthImage image;
    bench::ToDepth(bench::MakeImage(kind, kWidth, kRows, 11), 16, &image);
    set.rowBytes = static_cast<size_t>(image.rowBytes);
    for (int32_t y = 0; y < kRows; ++y)
      set.rows.emplace_back(image.rows.begin() + y * image.rowBytes, image.rows.begin() + (y + 1) * image.rowBytes);
  }
  return set;
}

ImageKind KindOf(const benchmark::State& state) { return state.range(0) ? ImageKind::kFlat24 : ImageKind::kPhoto24; }
void Label(benchmark::State& state) { state.SetLabel(state.range(0) ? "flat" : "photographic"); }

void BM_PackBitsRow(benchmark::State& state) {
  const RowSet& set = PlaneRows(KindOf(state));
  Bytes out(pict::PackBitsRowBound(set.rowBytes));
  size_t packedBytes = 0, i = 0;
  for (auto _ : state) {
    packedBytes += pict::PackBitsRow(set.rows[i++ % kRows], out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.rowBytes));
  state.counters["ratio"] = static_cast<double>(packedBytes) / static_cast<double>(state.iterations() * set.rowBytes);
  Label(state);
}
BENCHMARK(BM_PackBitsRow)->Arg(0)->Arg(1);

void BM_PackBitsPixelRow(benchmark::State& state) {
  const RowSet& set = PixelRows(KindOf(state));
  Bytes literal(set.rowBytes), out(pict::PackBitsPixelRowBound(set.rowBytes / 2));
  size_t packedBytes = 0, i = 0;
  for (auto _ : state) {
    packedBytes += pict::PackBitsPixelRow(set.rows[i++ % kRows], literal, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.rowBytes));
  state.counters["ratio"] = static_cast<double>(packedBytes) / static_cast<double>(state.iterations() * set.rowBytes);
  Label(state);
}
BENCHMARK(BM_PackBitsPixelRow)->Arg(0)->Arg(1);

// The rows packed by the filter's own encoder, then decoded.
template <bool kPixels>
void UnpackRows(benchmark::State& state) {
  const RowSet& set = kPixels ? PixelRows(KindOf(state)) : PlaneRows(KindOf(state));
  std::vector<Bytes> packed;
  Bytes literal(set.rowBytes);
  for (const Bytes& row : set.rows) {
    Bytes out(kPixels ? pict::PackBitsPixelRowBound(set.rowBytes / 2) : pict::PackBitsRowBound(set.rowBytes));
    out.resize(kPixels ? pict::PackBitsPixelRow(row, literal, out) : pict::PackBitsRow(row, out));
    packed.push_back(std::move(out));
  }
  Bytes row(set.rowBytes);
  size_t i = 0;
  for (auto _ : state) {
    pict::UnpackBitsRow(packed[i++ % kRows], row, kPixels);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.rowBytes));
  Label(state);
}
void BM_UnpackBitsRow(benchmark::State& state) { UnpackRows<false>(state); }
void BM_UnpackBitsRow16(benchmark::State& state) { UnpackRows<true>(state); }
BENCHMARK(BM_UnpackBitsRow)->Arg(0)->Arg(1);
BENCHMARK(BM_UnpackBitsRow16)->Arg(0)->Arg(1);

// The baseline: the same rows copied.
void BM_MemcpyRows(benchmark::State& state) {
  const RowSet& set = PlaneRows(ImageKind::kPhoto24);
  Bytes row(set.rowBytes);
  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(row.data(), set.rows[i++ % kRows].data(), set.rowBytes);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.rowBytes));
}
BENCHMARK(BM_MemcpyRows);

}  // namespace

BENCHMARK_MAIN();
