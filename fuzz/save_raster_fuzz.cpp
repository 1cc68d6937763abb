// fltSave in raster mode with a host of fuzzed image size, depth, palette and
// pixels. The host's row buffer and palette block have exactly the sizes that
// the writer is promised, so a byte read or written past them is caught.
// A save that succeeds without faults is read back through fltInfo and the
// raster load, which must deliver the host's rows unchanged.
//
// Control bytes, then the pixel and palette bytes (used over and over):
//   0     fail the nth allocation (0: none)
//   1     make the nth write short (0: none)
//   2     depth: 1, 4, 8, 16, 24, 32, 2, 0 (bits 0-2)
//   3, 4  width, modulo 4096
//   5     height
//   6     bit 0: rows stored bottom line first (rowOrder 4); bit 1:
//         prepareBitmap fails with byte 7 (as a value below 1); bit 2:
//         getSaveRow fails at row byte 7; bit 3: colorCount from byte 8 (plus
//         256 with bit 4) instead of 2^depth; bit 5: the disk fills up after
//         64 x byte 9 bytes
//   7     failure value or row
//   8     colorCount
//   9     disk space
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "filter/host_requests.h"
#include "fuzz/fuzz_support.h"
#include "pict_read/raster_read.h"
#include "platform/kernel/kernel.h"

using namespace pict_fuzz;

namespace {

constexpr size_t kControlSize = 10;
constexpr int32_t kDepths[8] = {1, 4, 8, 16, 24, 32, 2, 0};
constexpr size_t kPaletteHeader = 8;

// The fake host of one save.
struct SaveHost {
  int32_t bitsPerPixel = 0;
  BitmapHandle source{};
  BitmapHandle prepared{};
  std::vector<uint8_t> rowBuffer;  // the first conversion word
  std::vector<uint8_t> palette;    // the second: 8 bytes, then colorCount entries
  std::span<const uint8_t> pixels;
  int32_t prepareResult = 1;
  int32_t failRow = -1;
  int32_t prepareCalls = 0;
  int32_t releaseCalls = 0;
  int64_t rowBytes = 0;  // what getSaveRow stores a row
  std::vector<std::vector<uint8_t>> rowsGiven;
};

SaveHost* gHost = nullptr;  // the callbacks carry no user pointer of their own

uint8_t PixelByte(const SaveHost& host, size_t index) {
  return host.pixels.empty() ? static_cast<uint8_t>(index * 37) : host.pixels[index % host.pixels.size()];
}

int32_t Prepare(BitmapHandle* source, BitmapHandle** prepared, int32_t bitsPerPixel, int32_t* saveFlags,
                uintptr_t* conversion1, int32_t one, uintptr_t, uintptr_t, uintptr_t* conversion2) {
  SaveHost& host = *gHost;
  Require(source == &host.source && one == 1 && saveFlags != nullptr, "prepareBitmap gets the request's values");
  Require(bitsPerPixel == host.bitsPerPixel, "prepareBitmap gets the requested depth");
  ++host.prepareCalls;
  *prepared = &host.prepared;
  *conversion1 = reinterpret_cast<uintptr_t>(host.rowBuffer.data());
  *conversion2 = reinterpret_cast<uintptr_t>(host.palette.data());
  return host.prepareResult;
}

int32_t Release(BitmapHandle* source, BitmapHandle** prepared, int32_t*, uintptr_t*, uintptr_t*) {
  SaveHost& host = *gHost;
  Require(source == &host.source && prepared != nullptr, "releaseBitmap gets the request's values");
  ++host.releaseCalls;
  return 1;
}

int32_t GetRow(BitmapHandle* source, BitmapHandle* prepared, uint8_t* destination, int32_t row, int32_t one, int32_t,
               uintptr_t, uintptr_t, uintptr_t conversion2) {
  SaveHost& host = *gHost;
  Require(source == &host.source && prepared == &host.prepared && one == 1, "getSaveRow gets the request's values");
  Require(conversion2 == reinterpret_cast<uintptr_t>(host.palette.data()), "getSaveRow gets the second word");
  Require(row >= 0 && row < host.source.height, "rows asked for lie inside the bitmap");
  Require(destination != nullptr, "a row to fill");
  if (row == host.failRow) return 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(host.rowBytes));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = PixelByte(host, static_cast<size_t>(row) * 131 + i);
  if (!bytes.empty()) std::memcpy(destination, bytes.data(), bytes.size());
  host.rowsGiven[static_cast<size_t>(row)] = std::move(bytes);
  return 1;
}

// What the reader gives back must be what the host gave.
struct ReadBack {
  const SaveHost* host;
  int32_t lines = 0;
};

int32_t CompareLine(FileInfo*, BitmapHandle*, const uint8_t* line, int32_t, int32_t row, int32_t, void* userData) {
  auto* readBack = static_cast<ReadBack*>(userData);
  const SaveHost& host = *readBack->host;
  Require(row == readBack->lines, "the picture's lines come back in order");
  const int32_t height = host.source.height;
  const int32_t sourceRow = host.source.rowOrder == 4 ? height - 1 - row : row;
  const std::vector<uint8_t>& given = host.rowsGiven[static_cast<size_t>(sourceRow)];
  Require(std::memcmp(line, given.data(), given.size()) == 0, "a saved row reads back unchanged");
  ++readBack->lines;
  return SUCCESS;
}

void VerifyReadBack(const SaveHost& host, const char* path) {
  FileInfo info;
  std::memset(&info, 0, sizeof info);
  const int32_t handle = KernelFileOpen(path, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  Require(handle >= 0, "the saved picture opens");
  InfoRequest infoRequest;
  std::memset(&infoRequest, 0, sizeof infoRequest);
  infoRequest.fileHandle = handle;
  infoRequest.fileInfo = &info;
  infoRequest.mode = PICT_MODE_RASTER;
  infoRequest.pageNumber = 1;
  const int32_t infoResult = pict::GetRasterInfoForHost(&infoRequest).code;
  KernelFileClose(handle);
  Require(infoResult == SUCCESS, "the saved picture is a raster picture");
  Require(info.width == host.prepared.width && info.height == host.prepared.height, "its size is the image's");
  Require(info.bitsPerPixel == host.bitsPerPixel, "its depth is the saved depth");

  BitmapHandle bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  KernelInitBitmap(&bitmap, sizeof bitmap, info.width, 1, info.bitsPerPixel);
  ReadBack readBack{&host};
  LoadRequest load;
  std::memset(&load, 0, sizeof load);
  load.fileName = path;
  load.bitmap = &bitmap;
  load.lineCallback = CompareLine;
  load.userData = &readBack;
  load.readBufferSize = 4096;
  load.fileInfo = &info;
  load.mode = PICT_MODE_RASTER;
  load.pageNumber = 1;
  const int32_t loadResult = pict::LoadRasterForHost(&load).status.code;
  if (host.bitsPerPixel <= 8) {
    // The writer keeps at most the entries that the depth can index, and
    // writes a default palette of that size for a host that has none.
    const int32_t indexable = 1 << host.bitsPerPixel;
    const int32_t count = host.prepared.colorCount;
    const int32_t expected = count <= 0 ? indexable : std::min(count, indexable);
    RequireResult(bitmap.colorCount == expected, bitmap.colorCount, "the palette reads back with its entries");
  }
  KernelReleaseBitmap(&bitmap);
  Require(loadResult == SUCCESS && readBack.lines == host.source.height, "every saved row reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size, kControlSize);
  const LeakGuard leaks("fuzz_save_raster");
  const std::string path = ScratchFolder() + "/save_raster.pict";
  {
    SaveHost host;
    gHost = &host;
    const uint8_t flags = input.Control(6);
    host.bitsPerPixel = kDepths[input.Control(2) & 7];
    const int32_t width = input.Control16(3) % 4096;
    const int32_t height = input.Control(5);
    host.pixels = input.Payload();
    host.source.width = host.prepared.width = width;
    host.source.height = host.prepared.height = height;
    host.source.bitsPerPixel = host.prepared.bitsPerPixel = host.bitsPerPixel;
    host.source.rowOrder = (flags & 1) ? 4 : 1;
    if (flags & 2) host.prepareResult = -static_cast<int32_t>(input.Control(7));
    if (flags & 4) host.failRow = input.Control(7);

    const bool indexed = host.bitsPerPixel == 1 || host.bitsPerPixel == 4 || host.bitsPerPixel == 8;
    int32_t colorCount = indexed ? 1 << host.bitsPerPixel : 0;
    if (flags & 8) colorCount = input.Control(8) + ((flags & 0x10) ? 256 : 0);
    host.prepared.colorCount = colorCount;
    host.palette.resize(kPaletteHeader + static_cast<size_t>(colorCount) * 4);
    for (size_t i = 0; i < host.palette.size(); ++i) host.palette[i] = PixelByte(host, i * 7 + 3);

    // The host's row buffer: a row at 1 to 16 bits, the three planes of a row
    // at 24 bits, whichever the writer was promised.
    host.rowBytes = host.bitsPerPixel == 24 ? 3 * int64_t{width} : UnpackedRowBytes(host.bitsPerPixel, width);
    host.rowBuffer.resize(static_cast<size_t>(host.rowBytes > 0 ? host.rowBytes : 1));
    host.rowsGiven.resize(static_cast<size_t>(height));

    SaveRequest request;
    std::memset(&request, 0, sizeof request);
    request.fileName = path.c_str();
    request.bitmap = &host.source;
    request.bitsPerPixel = host.bitsPerPixel;
    request.prepareBitmap = Prepare;
    request.releaseBitmap = Release;
    request.getSaveRow = GetRow;
    request.mode = PICT_MODE_RASTER;

    const bool faults = input.Control(0) != 0 || input.Control(1) != 0 || (flags & 0x20) != 0;
    int32_t result;
    {
      const ArmedFaults armed(input.Control(0), input.Control(1), true);
      if (flags & 0x20) KernelSetDiskSpace(64 * input.Control(9));
      result = fltSave(&request);
      KernelSetDiskSpace(-1);
    }
    Require(host.releaseCalls == host.prepareCalls, "releaseBitmap follows every prepareBitmap once");
    const bool validDepth = indexed || host.bitsPerPixel == 16 || host.bitsPerPixel == 24;
    if (!validDepth) Require(result == ERROR_BITS_PER_PIXEL && host.prepareCalls == 0, "a depth is refused at once");
    RequireResult(IsEntryPointCode(result) || result == 0 || result == host.prepareResult, result,
                  "fltSave returns a code or a callback's result");
    const bool rowsServed = host.failRow < 0 || host.failRow >= height;
    const bool plainHost = host.prepareResult == 1 && rowsServed;
    if (result == SUCCESS && !faults && plainHost && width > 0 && height > 0) VerifyReadBack(host, path.c_str());
    gHost = nullptr;
  }
  leaks.Verify();
  return 0;
}
