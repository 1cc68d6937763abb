// Vector reading of a large drawing from an in-memory picture: the opcode
// stream alone, and the whole interpreter into a drawing of the vector
// library, in MB/s of picture and objects a second; memcpy of the same bytes
// as the baseline. Then a drawing that is a large 8-bit bit map with a line
// after it: the bit map's rows read into an image object.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/tools/bench_host.h"
#include "format/opcodes.h"
#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_reader.h"
#include "platform/kernel/kernel.h"

namespace {

class Writer {
 public:
  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void Op(uint32_t opcode) {
    if (bytes.size() % 2) U8(0);
    U16(opcode);
  }
  void Rect(int top, int left, int bottom, int right) {
    U16(top);
    U16(left);
    U16(bottom);
    U16(right);
  }
  std::vector<uint8_t> bytes;
};

// A version-2 picture of `groups` groups of five objects: a rectangle, an
// oval, a line, an eight-point polygon and a text, with colour changes.
std::vector<uint8_t> BigDrawing(int groups) {
  Writer w;
  w.bytes = bench::PictureStart(1000, 1000);
  for (int g = 0; g < groups; ++g) {
    const int x = (g % 100) * 10, y = (g / 100 % 100) * 10;
    w.Op(0x1A);
    w.U16(g * 7);
    w.U16(g * 13);
    w.U16(g * 17);
    w.Op(0x31);
    w.Rect(y, x, y + 8, x + 8);
    w.Op(0x50);
    w.Rect(y, x, y + 6, x + 9);
    w.Op(0x20);
    w.U16(y);
    w.U16(x);
    w.U16(y + 9);
    w.U16(x + 9);
    w.Op(0x71);
    w.U16(10 + 8 * 4);
    w.Rect(y, x, y + 9, x + 9);
    for (int k = 0; k < 8; ++k) {
      w.U16(y + k);
      w.U16(x + (k * 3) % 9);
    }
    w.Op(0x28);
    w.U16(y + 5);
    w.U16(x);
    w.U8(6);
    for (char c : std::string("label ")) w.U8(static_cast<uint8_t>(c));
  }
  w.Op(0x00FF);
  return w.bytes;
}

// A `side` by `side` 8-bit PackBitsRect of varied pixels (packed as
// literal groups of up to 128 bytes, two-byte counts) with a line after it.
std::vector<uint8_t> BitMapDrawing(int side) {
  Writer w;
  w.bytes = bench::PictureStart(side, side);
  w.Op(0x98);
  w.U16(0x8000 | side);
  w.Rect(0, 0, side, side);
  const uint16_t pixMap[] = {0, 0, 0, 0, 72, 0, 72, 0, 0, 8, 1, 8, 0, 0, 0, 0, 0, 0};
  for (uint16_t v : pixMap) w.U16(v);  // pmVersion to pmReserved
  w.U16(0);
  w.U16(0);
  w.U16(0);
  w.U16(255);  // ctSeed, ctFlags, ctSize
  for (int i = 0; i < 256; ++i) {
    w.U16(i);
    w.U16(i * 257);
    w.U16((255 - i) * 257);
    w.U16((i * 7 & 255) * 257);
  }
  w.Rect(0, 0, side, side);
  w.Rect(0, 0, side, side);
  w.U16(0);  // srcCopy
  uint32_t seed = 12345;
  for (int y = 0; y < side; ++y) {
    const int groups = (side + 127) / 128;
    w.U16(static_cast<uint32_t>(side + groups));
    for (int x = 0; x < side; x += 128) {
      const int n = side - x < 128 ? side - x : 128;
      w.U8(static_cast<uint32_t>(n - 1));
      for (int k = 0; k < n; ++k) {
        seed = seed * 1103515245u + 12345u;
        w.U8(seed >> 24);
      }
    }
  }
  w.Op(0x20);
  w.Rect(0, 0, side - 1, side - 1);
  w.Op(0x00FF);
  return w.bytes;
}

constexpr int kObjectsPerGroup = 5;

struct MemoryPicture {
  explicit MemoryPicture(const std::vector<uint8_t>& bytes) {
    (void)KernelRegisterMemoryFile(kName, bytes.data(), static_cast<int32_t>(bytes.size()));
    handle = KernelFileOpen(kName, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  }
  ~MemoryPicture() {
    KernelFileClose(handle);
    (void)KernelRegisterMemoryFile(kName, nullptr, 0);
  }
  static constexpr const char* kName = "bench:vector-read.pict";
  int32_t handle = -1;
};

// The library linked in, bound without loading it by name.
pict::VectorBinding LinkedLibrary() {
  pict::VectorBinding b;
  b.getSize = Qx_VecGetSize;
  b.free = Qx_VecFree;
  b.init = Qx_VecInit;
  b.empty = Qx_VecEmpty;
  b.setParallelogram = Qx_VecSetParallelogram;
  b.setOrigin = Qx_VecSetOrigin;
  b.setCamera = Qx_VecSetCamera;
  b.initObject = Qx_VecInitObject;
  b.addObject = Qx_VecAddObject;
  b.pointCopy = Qx_VecPointCopy;
  b.addLayer = Qx_VecAddLayer;
  b.setActiveLayer = Qx_VecSetActiveLayer;
  return b;
}

void BM_MemcpyBaseline(benchmark::State& state) {
  const std::vector<uint8_t> picture = BigDrawing(static_cast<int>(state.range(0)));
  std::vector<uint8_t> copy(picture.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), picture.data(), picture.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
}

void BM_OpcodeStream(benchmark::State& state) {
  const std::vector<uint8_t> picture = BigDrawing(static_cast<int>(state.range(0)));
  MemoryPicture file(picture);
  for (auto _ : state) {
    pict::OpcodeStream stream;
    pict::Status status = pict::OpenOpcodeStream(&stream, file.handle);
    if (status.ok()) status = pict::ReadOpcodeStreamHeader(&stream);
    while (status.ok() && stream.opcode != pict::kOpEndOfPicture) status = pict::NextOpcode(&stream);
    pict::ReleaseOpcodeStream(&stream);
    if (!status.ok()) state.SkipWithError("stream failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
}

void BM_ReadDrawing(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const std::vector<uint8_t> picture = BigDrawing(groups);
  MemoryPicture file(picture);
  for (auto _ : state) {
    pict::VectorReader reader;
    reader.binding = LinkedLibrary();
    reader.ownsDrawing = true;
    pict::ResetVectorReader(&reader);
    const pict::Status status = pict::RunVectorReader(&reader, file.handle);
    pict::ReleaseVectorReader(&reader);
    if (!status.ok()) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
  state.counters["objects/s"] =
      benchmark::Counter(static_cast<double>(groups) * kObjectsPerGroup, benchmark::Counter::kIsIterationInvariantRate);
}

// The bit-map drawing read from memory (argument 0) or from a file on disk
// (1), where every read of the file is a system call.
void BM_ReadBitMapDrawing(benchmark::State& state) {
  const std::vector<uint8_t> picture = BitMapDrawing(static_cast<int>(state.range(0)));
  const bool onDisk = state.range(1) != 0;
  const std::string path = "/tmp/pict-vector-read-bench-" + std::to_string(getpid()) + ".pict";
  if (onDisk) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(picture.data(), 1, picture.size(), out) != picture.size()) state.SkipWithError("no file");
    if (out) std::fclose(out);
  }
  MemoryPicture memory(picture);
  const int32_t handle =
      onDisk ? KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ) : memory.handle;
  for (auto _ : state) {
    pict::VectorReader reader;
    reader.binding = LinkedLibrary();
    reader.ownsDrawing = true;
    pict::ResetVectorReader(&reader);
    const pict::Status status = pict::RunVectorReader(&reader, handle);
    pict::ReleaseVectorReader(&reader);
    if (!status.ok()) state.SkipWithError("read failed");
  }
  if (onDisk) {
    KernelFileClose(handle);
    std::remove(path.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
}

BENCHMARK(BM_MemcpyBaseline)->Arg(20000);
BENCHMARK(BM_OpcodeStream)->Arg(20000);
BENCHMARK(BM_ReadDrawing)->Arg(20000);
BENCHMARK(BM_ReadBitMapDrawing)->Args({1000, 0})->Args({1000, 1});

}  // namespace

BENCHMARK_MAIN();
