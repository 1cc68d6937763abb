// fltLoad over an in-memory picture: the raster load with its fall-back to
// the rendered drawing, the raster load on its own, and the vector load into
// a drawing of the host. The line callback checks every promise that a line
// delivery makes and reads every byte of each line that the host is given.
//
// Control bytes, then the picture file:
//   0       fail the nth allocation (0: none)
//   1       make the nth read short (0: none)
//   2       bit 0: vector mode; bit 1: partialLoad; bit 2: a FileInfo made of
//           bytes 8 to 13 instead of the one that fltInfo reports; bit 3: the
//           raster load alone (LoadRaster); bit 4: the callback stops at the
//           row of byte 12, with -99 (bit 5 clear) or 0; bit 6: renderOption
//           1; bit 7: the made-up width is shifted left by 14 bits
//   3       readBufferSize: 0 is 31744, 1 to 15 that many bytes, else 128 times
//   4       firstLine, signed
//   5       lineCount
//   6       render size: width 3 x (low 4 bits), height 3 x (high 4 bits)
//   7       bits 0-2: depth of the host's bitmap (1, 4, 8, 16, 24, 32, 2, 0);
//           bits 3-7: LoadRequest.pageNumber
//   8, 9    made-up FileInfo.width
//   10, 11  made-up FileInfo.height
//   12      the row at which the callback stops
//   13      made-up FileInfo: bits 0-2 the depth (1, 4, 8, 16, 24, 32, 2, 15),
//           bits 3-7 pageCount
#include <cstring>

#include "filter/host_requests.h"
#include "fuzz/fuzz_support.h"
#include "pict_read/raster_read.h"
#include "platform/kernel/kernel.h"
#include "platform/vector/qxveclib.h"

using namespace pict_fuzz;

namespace {

constexpr size_t kControlSize = 14;
constexpr int32_t kHostDepths[8] = {1, 4, 8, 16, 24, 32, 2, 0};
constexpr int32_t kPictureDepths[8] = {1, 4, 8, 16, 24, 32, 2, 15};
constexpr int32_t kRenderStep = 3;
constexpr int32_t kMaxRenderHeight = 15 * kRenderStep;

// What the callback knows of the load that calls it.
struct LineWatch {
  const LoadRequest* request = nullptr;
  bool rasterOnly = false;   // LoadRaster alone: every line is a raster line
  bool renderPhase = false;  // the rendered drawing's lines have begun
  int32_t lastRow = -1;
  int64_t phaseLines = 0;  // lines of the current phase
  int64_t lines = 0;       // lines of both phases
  bool stopped = false;
  int32_t stopRow = -1;
  int32_t stopValue = 0;
  uint32_t checksum = 0;
};

int64_t RasterLineBytes(const FileInfo& info) { return UnpackedRowBytes(info.bitsPerPixel, info.width); }
int64_t RenderLineBytes(const LoadRequest& request) {
  return (static_cast<int64_t>(request.renderWidth) * 24 + 31) / 32 * 4;
}

void ReadLine(LineWatch* watch, const uint8_t* line, int64_t bytes) {
  uint32_t sum = watch->checksum;
  for (int64_t i = 0; i < bytes; ++i) sum = sum * 31 + line[i];
  watch->checksum = sum;
}

int32_t WatchLine(FileInfo* fileInfo, BitmapHandle* bitmap, const uint8_t* line, int32_t flags, int32_t row,
                  int32_t lineCount, void* userData) {
  auto* watch = static_cast<LineWatch*>(userData);
  const LoadRequest& request = *watch->request;
  const FileInfo& info = *request.fileInfo;
  Require(request.mode == PICT_MODE_RASTER, "a vector load delivers no lines");
  Require(fileInfo == request.fileInfo && bitmap == request.bitmap, "the callback gets the request's records");
  Require(lineCount == 1, "one line a call");
  Require(line != nullptr, "a line to read");
  Require((flags & 3) == 3 && (flags & ~15) == 0, "flags hold bits 1 and 2 and nothing above 8");
  Require(row >= 0, "rows count from 0");
  Require(((flags & 4) != 0) == (row == 0), "flag 4 marks row 0 only");

  // The rendered drawing's lines start at row 0 again after raster lines.
  if (!watch->rasterOnly && !watch->renderPhase && watch->phaseLines > 0 && row <= watch->lastRow) {
    watch->renderPhase = true;
    watch->phaseLines = 0;
  }
  if (watch->phaseLines > 0)
    Require(row == watch->lastRow + 1, "rows arrive one after another");
  else if (watch->renderPhase)
    Require(row == 0, "rendered rows start at 0");
  else
    Require(row == 0 || (request.partialLoad && row == request.firstLine), "lines start at 0 or at firstLine");

  const bool last = (flags & 8) != 0;
  const int64_t rasterBytes = RasterLineBytes(info);
  const int64_t renderBytes = RenderLineBytes(request);
  if (watch->rasterOnly) {
    Require(last == (row == info.height - 1), "flag 8 marks the image's last row");
    if (!request.partialLoad) Require(row < info.height, "rows stay inside the image");
    ReadLine(watch, line, rasterBytes);
  } else if (watch->renderPhase) {
    Require(last == (row == request.renderHeight - 1), "flag 8 marks the render bitmap's last row");
    Require(row < request.renderHeight, "rendered rows stay inside the render bitmap");
    ReadLine(watch, line, renderBytes);
  } else {
    // Raster lines or, when the raster attempt gave none, rendered ones.
    Require(last == (row == info.height - 1) || last == (row == request.renderHeight - 1), "flag 8 marks a last row");
    ReadLine(watch, line, rasterBytes < renderBytes ? rasterBytes : renderBytes);
  }
  watch->lastRow = row;
  ++watch->phaseLines;
  ++watch->lines;
  if (row == watch->stopRow) {
    watch->stopped = true;
    return watch->stopValue;
  }
  return SUCCESS;
}

int32_t ReadBufferSize(uint8_t selector) {
  if (selector == 0) return 31744;
  if (selector < 16) return selector;
  return selector * 128;
}

// fltInfo as a host calls it before a load, without faults.
bool InfoOf(const char* name, FileInfo* info) {
  const int32_t handle = KernelFileOpen(name, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  Require(handle >= 0, "the in-memory picture opens");
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = info;
  request.mode = PICT_MODE_RASTER;
  request.sizeMode = 1;
  request.pageNumber = 1;
  const int32_t result = fltInfo(&request);
  KernelFileClose(handle);
  return result == SUCCESS;
}

void RunLoad(const FuzzInput& input) {
  const MemoryPicture picture(input.Payload());
  const uint8_t flags = input.Control(2);

  FileInfo info;
  std::memset(&info, 0, sizeof info);
  if (flags & 4) {
    info.format = PICT_FORMAT_ID;
    info.width = input.Control16(8);
    if (flags & 0x80) info.width <<= 14;
    info.height = input.Control16(10);
    info.bitsPerPixel = kPictureDepths[input.Control(13) & 7];
    info.pageCount = input.Control(13) >> 3;
  } else if (!InfoOf(picture.name(), &info)) {
    return;  // a host loads only what fltInfo described
  }

  BitmapHandle bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  KernelInitBitmap(&bitmap, sizeof bitmap, info.width, 1, kHostDepths[input.Control(7) & 7]);
  bitmap.bitsPerPixel = kHostDepths[input.Control(7) & 7];  // also the depths that the kernel refuses
  bitmap.width = info.width;

  VectorHandle drawing;
  std::memset(&drawing, 0, sizeof drawing);
  Qx_VecInit(&drawing);

  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  LineWatch watch;
  watch.request = &request;
  watch.rasterOnly = (flags & 8) != 0;
  if (flags & 0x10) {
    watch.stopRow = input.Control(12);
    watch.stopValue = (flags & 0x20) ? 0 : -99;
  }
  request.fileName = picture.name();
  request.bitmap = &bitmap;
  request.lineCallback = WatchLine;
  request.userData = &watch;
  request.readBufferSize = ReadBufferSize(input.Control(3));
  request.partialLoad = (flags & 2) ? 1 : 0;
  request.firstLine = static_cast<int8_t>(input.Control(4));
  request.lineCount = input.Control(5);
  request.renderWidth = (input.Control(6) & 15) * kRenderStep;
  request.renderHeight = (input.Control(6) >> 4) * kRenderStep;
  request.fileInfo = &info;
  request.renderOption = (flags & 0x40) ? 1 : 0;
  request.vector = &drawing;
  request.mode = (flags & 1) ? PICT_MODE_VECTOR : PICT_MODE_RASTER;
  request.xResolution = 72;
  request.yResolution = 72;
  request.pageNumber = input.Control(7) >> 3;

  int32_t result;
  {
    const ArmedFaults faults(input.Control(0), input.Control(1));
    if (watch.rasterOnly && request.mode == PICT_MODE_RASTER)
      result = pict::LoadRasterForHost(&request).status.code;
    else
      result = fltLoad(&request);
  }
  // A callback's own result comes back unchanged; anything else is a code,
  // or for the raster load alone its answer that the picture is no bit map
  // or a drawing.
  const bool rasterAnswer = result == pict::END_OF_PICTURE || result == pict::PICTURE_IS_DRAWING;
  RequireResult(IsEntryPointCode(result) || IsVectorLibraryCode(result) ||
                    (watch.stopped && result == watch.stopValue) || (watch.rasterOnly && rasterAnswer),
                result, "fltLoad returns one of the filter's codes");
  Require(bitmap.colorCount >= 0 && bitmap.colorCount <= 256, "the palette holds at most 256 entries");
  // A picture cannot make the load deliver more lines than its bytes carry:
  // every packed row takes at least its count byte, every plain row its
  // bytes; rows of no bytes at all stop at the image's height.
  const int64_t rasterBytes = RasterLineBytes(info);
  if (rasterBytes > 0 && !request.partialLoad)
    Require(watch.lines <= static_cast<int64_t>(input.Payload().size()) + kMaxRenderHeight,
            "lines delivered stay within what the picture's bytes hold");
  KernelReleaseBitmap(&bitmap);
  Qx_VecFree(&drawing);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BindVectorLibraryOfThisBuild();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size, kControlSize);
  const LeakGuard leaks("fuzz_load");
  RunLoad(input);
  leaks.Verify();
  return 0;
}
